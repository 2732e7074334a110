// Feature-definition files are site data, edited by hand: any bytes must give a set of definitions
// or the failed-parse error, and leave nothing behind either way.
#include "om/ObjectStore.h"
#include "part/Part.h"
#include "recognition/FTR_DEF_set.h"
#include "sys/Error.h"
#include "sys/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
  // A fresh session for every input: the undo journal keeps what each parse rolled back.
  Vorn::OM::ResetSessionForTesting();
  const tag_t              part = PART_create_part("fuzz_ftr_def", PART_millimetres);
  static const std::string path =
      "/tmp/fuzz_feature_definitions_" + std::to_string(::getpid()) + ".def";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    std::abort();
  std::fwrite(bytes, 1, size, file);
  std::fclose(file);
  try
  {
    Vorn::FTR_DEF_set* set = Vorn::FTR_DEF_setFactory::object(path.c_str(), "fuzz", part);
    OM_delete_object(set);
  }
  catch (const Vorn::Error::Exception&)
  {
  }
  Vorn::System::Log::ClearAll();
  return 0;
}
