// STEP and BREP files come from other systems: whatever the bytes, an import must give bodies or
// a kernel error code with nothing created, and never crash, hang or grow without bound. One
// source, built once per file kind (FUZZ_IMPORT_EXTENSION).
#include "kernel/KernelImport.h"
#include "kernel/qb.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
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
  // The scratch file goes where $TMPDIR says (a memory file system keeps disk stalls of a shared
  // machine out of the per-input timeout).
  static const std::string kSuffix = FUZZ_IMPORT_EXTENSION;
  static const std::string kFolder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  std::string              path    = kFolder + "/vorn-fuzz-import-XXXXXX" + kSuffix;
  const int                fd      = ::mkstemps(path.data(), static_cast<int>(kSuffix.size()));
  if (fd < 0)
    std::abort();
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (!written)
    std::abort();
  const int          before = BodyCount();
  std::vector<tag_t> bodies;
  const int          code = Vorn::Kernel::ImportBodies(path, bodies);
  ::unlink(path.c_str());
  if (code != 0 && (!bodies.empty() || BodyCount() != before))
    std::abort(); // a failed import left bodies behind
  if (!bodies.empty())
    QB_ENTITY_delete(static_cast<int>(bodies.size()), bodies.data());
  return 0;
}
