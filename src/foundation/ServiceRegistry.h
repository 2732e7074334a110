#pragma once
// The entries that a later subsystem registers for the calls an earlier subsystem makes up the
// order (see the architecture's calls between subsystems): one set per service, empty until the
// later subsystem is loaded, replaced by each registration and emptied by Reset (library unload,
// tests).

namespace Vorn::Cam
{
template <class Entries> struct ServiceRegistry
{
  static Entries& Current()
  {
    static Entries registered;
    return registered;
  }
  static void Register(const Entries& entries) { Current() = entries; }
  static void Reset() { Current() = Entries{}; }
};
} // namespace Vorn::Cam
