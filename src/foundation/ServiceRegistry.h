#pragma once
// The entries that a later subsystem registers for the calls an earlier subsystem makes up the
// order (see the architecture's calls between subsystems): one set per service, empty until the
// later subsystem is loaded, replaced by each registration and emptied by Reset (library unload,
// tests).

#include <utility>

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

  // The answer of a registered yes-or-no entry; false while it is not registered.
  template <class Entry, class... Args> static bool Ask(Entry Entries::*entry, Args&&... args)
  {
    const Entry& answer = Current().*entry;
    return answer && answer(std::forward<Args>(args)...);
  }
};
} // namespace Vorn::Cam
