/*
 * Loads a shared library from the directory that holds this code and finds one entry in it. The
 * name is mapped to its file name, the path is resolved and checked step by step, and only then is
 * the library opened or its cached handle reused. A refusal returns null and puts the cause in
 * reason; path names the file tried, once it is known.
 */
#include "sys/Loader.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace fs = std::filesystem;

namespace Vorn::System::SearchServices
{

std::string LocateBinDirectory()
{
  Dl_info info{};
  // Asks the dynamic linker which file contains this very function; that file's directory is the
  // library directory.
  if (!::dladdr(reinterpret_cast<void*>(&LocateBinDirectory), &info) || !info.dli_fname)
    return std::string();
  std::error_code error;
  const fs::path  self = fs::canonical(info.dli_fname, error);
  return error ? std::string() : self.parent_path().string();
}

} // namespace Vorn::System::SearchServices

namespace
{

bool WorldWritable(const fs::path& path)
{
  struct stat info
  {
  };
  // A path that cannot be examined counts as writable, so it is refused.
  return ::stat(path.c_str(), &info) != 0 || (info.st_mode & S_IWOTH) != 0;
}

std::string FileName(const std::string& name)
{
  return ldr_library_file(name.c_str());
}

} // namespace

std::string ldr_library_file(const char* library)
{
  const std::string name = library ? library : "";
  const std::string dll  = ".dll";
  // The suffix test is case-sensitive and needs something before it: "foo.dll" becomes
  // "libfoo.so", while ".dll" stays unchanged.
  if (name.size() > dll.size() && name.compare(name.size() - dll.size(), dll.size(), dll) == 0)
    return "lib" + name.substr(0, name.size() - dll.size()) + ".so";
  return name;
}

void* ldr_load(const char* library, const char* symbol, std::string& path, std::string& reason)
{
  path.clear();
  reason.clear();
  const std::string name   = library ? library : "";
  const auto        refuse = [&](const std::string& why) -> void*
  {
    // Reads path when called, so early messages begin with the given name and later ones with the
    // full file path.
    reason = (path.empty() ? name : path) + ": " + why;
    return nullptr;
  };
  if (name.empty() || !symbol || !*symbol)
    return refuse("no library or entry named");
  const std::string dir = Vorn::System::SearchServices::LocateBinDirectory();
  if (dir.empty())
    return refuse("the host's library directory is not known");

  const fs::path  given(name);
  const fs::path  file = given.has_parent_path() ? given.parent_path() / FileName(given.filename())
                                                 : fs::path(dir) / FileName(name);
  std::error_code error;
  path = file.string();
  if (given.has_parent_path() && fs::weakly_canonical(file.parent_path(), error) != fs::path(dir))
    return refuse("refused: not in the host's library directory " + dir);
  // Does not follow links, so a dangling link passes here and is refused below with the system's
  // own message.
  const fs::file_status own = fs::symlink_status(file, error);
  if (!fs::exists(own))
    return refuse("no such file");
  // The checks below and dlopen use this resolved path, so a link cannot stand for one file when
  // checked and another when opened. A link to a file in the same directory is accepted.
  const fs::path target = fs::canonical(file, error);
  if (error)
    return refuse("refused: " + error.message());
  if (target.parent_path() != fs::path(dir))
    return refuse("refused: a link out of the host's library directory " + dir);
  if (!fs::is_regular_file(target, error))
    return refuse("refused: not a regular file");
  if (WorldWritable(target))
    return refuse("refused: writable by every user");
  if (WorldWritable(dir))
    return refuse("refused: the host's library directory is writable by every user");

  // A library stays loaded for the life of the process; opening it again is the same handle.
  static std::mutex                   guard;
  static std::map<std::string, void*> opened;
  std::lock_guard<std::mutex>         lock(guard);
  // Adds a null entry for a new path, which a failed open must erase again. The resolved key lets
  // different links to one file share a handle.
  void*&                              handle = opened[target.string()];
  if (!handle)
  {
    ::dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    handle = ::dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
      // Saved at once, because reading dlerror also clears it.
      const char* why = ::dlerror();
      opened.erase(target.string());
      return refuse(why ? why : "cannot be opened");
    }
  }
  ::dlerror();
  void* entry = ::dlsym(handle, symbol);
  // The library stays open and cached, so a later request for another entry reuses it.
  if (!entry)
    return refuse(std::string("no entry ") + symbol);
  return entry;
}
