#include "sys/Syss.h"

#include <cerrno>
#include <string>

std::FILE* SYSS_fopen(const char* path, const char* mode)
{
  if (!path || !mode)
  {
    errno = EINVAL;
    return nullptr;
  }
  // Files opened by the host are not inherited by the programs it starts.
  const std::string cloexecMode = std::string(mode) + "e";
  return std::fopen(path, cloexecMode.c_str());
}
