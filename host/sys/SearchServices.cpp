/*
 * Finds a kit's folder from an environment setting or, failing that, from the place where this
 * library was loaded, and raises the errors for a broken installation. Lookup itself reports
 * failure as an empty string, leaving it to the caller to raise one of those errors.
 */
#include "sys/SearchServices.h"

#include "sys/Error.h"

#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace Vorn::System
{
namespace
{
// The folder of this library, resolved through links; empty when it cannot be told.
fs::path libraryFolder()
{
  // dladdr tells which loaded file contains the given function, here one of this library's own.
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&SearchServices::LocateKitDirectory), &info) ||
      !info.dli_fname)
    return {};
  std::error_code error;
  const fs::path  self = fs::canonical(info.dli_fname, error);
  return error ? fs::path() : self.parent_path();
}

bool isFolder(const fs::path& path)
{
  std::error_code error;
  return fs::is_directory(path, error);
}
} // namespace

std::string SearchServices::LocateKitDirectory(const char* name, bool /*userWritable*/,
                                               bool        mustExist)
{
  if (!name || !*name)
    return std::string();
  std::string setting;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (const char* c = name; *c; ++c)
    setting += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  setting += "_KIT_DIR";

  fs::path kit;
  // A setting that is present but empty counts as not set. The fallback path does not contain the
  // kit's name, so kits without a setting share one folder.
  if (const char* named = std::getenv(setting.c_str()); named && *named)
    kit = named;
  else if (const fs::path lib = libraryFolder(); !lib.empty())
    kit = lib.parent_path() / "data" / "fbm";
  if (kit.empty() || (mustExist && !isFolder(kit)))
    return std::string();
  std::error_code error;
  // weakly_canonical also accepts a path whose last parts do not exist, which mustExist false
  // allows. If it fails, the unresolved path is returned.
  const fs::path  resolved = fs::weakly_canonical(kit, error);
  return (error ? kit : resolved).string();
}

void InstallUtils::RaiseInstallError(const char* kit)
{
  ERROR_raise(__FILE__, __LINE__, kInstallErrorCode,
              "The installation is incomplete: the kit \"%s\" was not found", kit ? kit : "");
}

void InstallUtils::RaiseDamagedKitError(const char* kit, const std::string& reason)
{
  ERROR_raise(__FILE__, __LINE__, kInstallErrorCode,
              "The installation is damaged: the kit \"%s\": %s", kit ? kit : "", reason.c_str());
}

void InstallUtils::RaiseLibraryInstallError(const std::string& reason)
{
  ERROR_raise(__FILE__, __LINE__, kInstallErrorCode,
              "The installation is incomplete: the library %s", reason.c_str());
}
} // namespace Vorn::System
