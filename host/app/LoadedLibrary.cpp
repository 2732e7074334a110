#include "LoadedLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace Vorn::App
{
std::string LoadedLibrary::DefaultPath()
{
  char          buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0)
    return std::string();
  std::string       self(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = self.rfind('/');
  if (slash == std::string::npos)
    return std::string();
  std::string libDir = self.substr(0, slash) + "/../lib";
  char        resolved[PATH_MAX];
  if (realpath(libDir.c_str(), resolved))
    libDir = resolved;
  return libDir + "/libmachining_features.so";
}

bool LoadedLibrary::Open(const std::string& path)
{
  Close();
  m_error.clear();
  if (path.empty())
  {
    m_error = "no library path (the program's own location could not be read; use --library)";
    return false;
  }
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    const char* why = dlerror();
    m_error         = "cannot load library '" + path + "': " + (why ? why : "unknown reason");
    return false;
  }
  if (!dlsym(handle, "MF_library_registrations"))
  {
    m_error = "'" + path +
              "' is not the machining-features library "
              "(it does not export MF_library_registrations)";
    dlclose(handle);
    return false;
  }
  m_handle = handle;
  m_path   = path;
  return true;
}

void LoadedLibrary::Close()
{
  if (m_handle)
    dlclose(m_handle);
  m_handle = nullptr;
}

void* LoadedLibrary::Symbol(const char* name) const
{
  return m_handle && name ? dlsym(m_handle, name) : nullptr;
}
} // namespace Vorn::App
