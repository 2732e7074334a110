#pragma once
// Where the host's installed kits are, and how a broken installation is reported.
//
// A kit is a folder of data that ships with the host (the knowledge engine's customisation base,
// its knowledge library, the feature data). The host setting <NAME>_KIT_DIR (the kit's name in
// capitals, "TELV_KIT_DIR" for the kit "telv") names a kit folder of the user's choice; without
// it the kit is the data folder beside the host's own program and libraries ("<prefix>/data/fbm"
// for "<prefix>/bin/camhost" and "<prefix>/lib/libhost_sys.so"), where the build and the
// installation put it.

#include <string>

namespace Vorn::System
{
// Host error code of a broken installation.
inline constexpr int kInstallErrorCode = 3;

struct SearchServices
{
  // The kit's folder; empty when none exists. A named folder that does not exist is not
  // replaced by the bundled one: the setting says where the kit is. mustExist false answers the
  // folder the kit would be in even when it is missing; userWritable is kept for callers that ask
  // for a kit the user may change, which this host does not distinguish.
  static std::string LocateKitDirectory(const char* name, bool userWritable, bool mustExist);
};

struct InstallUtils
{
  // Raises the host's install error (kInstallErrorCode) naming the kit that is missing.
  [[noreturn]] static void RaiseInstallError(const char* kit);
  // Raises the install error for a library of the host that cannot be used; `reason` names the
  // file and why ("PATH: why").
  [[noreturn]] static void RaiseLibraryInstallError(const std::string& reason);
  // Raises the install error for a kit whose own files are damaged; `reason` names the file, the
  // line and the fault.
  [[noreturn]] static void RaiseDamagedKitError(const char* kit, const std::string& reason);
};
} // namespace Vorn::System
