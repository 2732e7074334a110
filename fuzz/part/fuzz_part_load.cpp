// The part-file loader takes files from anywhere: whatever the bytes, it must either load a part
// or raise a host error, and a failed load must leave the session's objects and kernel bodies as
// they were. The kernel's body section is registered, so damaged body records are read too. The
// bytes are also opened through the reference set "BODIES" (a component shown through its bodies)
// and then read whole: a failed read of the rest is an acknowledged error and keeps the part.
#include "kernel/KernelBodies.h"
#include "kernel/qb.h"
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
int BodyCount()
{
  int          n   = 0;
  QB_ENTITY_t* all = nullptr;
  QB_SESSION_ask_entities(QB_CLASS_body, &n, &all);
  QB_MEMORY_free(all);
  return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const int registered =
      (Vorn::OmTest::RegisterTestFamily(), Vorn::Kernel::RegisterBodiesSection(), 0);
  (void)registered;
  const std::size_t before = Vorn::OM::ObjectCount();
  const int         bodies = BodyCount();
  // Once whole, once through the reference set "BODIES" and then the rest on demand.
  for (const bool throughSet : {false, true})
  {
    try
    {
      const tag_t part = Vorn::PartFile::LoadFromBytes(
          std::string(reinterpret_cast<const char*>(data), size), "fuzz.prt",
          throughSet ? Vorn::PartFile::LoadOptions(false, "BODIES")
                     : Vorn::PartFile::LoadOptions());
      if (throughSet)
        PART_ensure_parts_fully_loaded({part});
      // The next input starts from the same kernel session.
      std::vector<tag_t> loaded = Vorn::Kernel::AskPartBodies(part);
      if (!loaded.empty())
        QB_ENTITY_delete(static_cast<int>(loaded.size()), loaded.data());
    }
    catch (const Vorn::Error::Exception& e)
    {
      e.Acknowledge();
      if (Vorn::OM::ObjectCount() != before || BodyCount() != bodies)
        std::abort(); // a failed load left objects or bodies behind
    }
    Vorn::OM::ResetSessionForTesting();
  }
  return 0;
}
