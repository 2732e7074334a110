#include "LoadedLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vorn::App
{
namespace
{
bool writableByEveryUser(const std::string& path)
{
  struct stat info
  {
  };
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0;
}

std::string folderOf(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Why the library at path may not be loaded; empty when it may (or when it is missing, which
// dlopen then says).
std::string refusal(const std::string& path)
{
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved))
    return std::string();
  struct stat info
  {
  };
  if (::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
    return "not a regular file";
  if ((info.st_mode & S_IWOTH) != 0)
    return "writable by every user";
  for (const std::string& folder : {folderOf(path), folderOf(resolved)})
    if (writableByEveryUser(folder))
      return "the folder " + folder + " is writable by every user";
  return std::string();
}
} // namespace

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
  // The library runs as the user: it is taken only from a folder no other user can put a file
  // into, and only a file of its kind that no other user can change, as the host's own libraries
  // are (the rule engine's loader makes the same checks).
  if (const std::string why = refusal(path); !why.empty())
  {
    m_error = "cannot load library '" + path + "': refused: " + why;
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
