// The part-file loader takes files from anywhere: whatever the bytes, it must either load a part
// or raise a host error, and a failed load must leave the session's objects as they were.
#include "om/ObjectStore.h"
#include "om/OmTestFamily.h"
#include "part/PartFile.h"
#include "sys/Error.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const int registered = Vorn::OmTest::RegisterTestFamily();
  (void)registered;
  const std::size_t before = Vorn::OM::ObjectCount();
  try
  {
    Vorn::PartFile::LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size),
                                  "fuzz.prt");
  }
  catch (const Vorn::Error::Exception&)
  {
    if (Vorn::OM::ObjectCount() != before)
      std::abort(); // a failed load left objects behind
  }
  Vorn::OM::ResetSessionForTesting();
  return 0;
}
