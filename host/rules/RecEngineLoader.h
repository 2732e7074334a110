#pragma once
// Opening the rule engine as the engine core does at start-up: the library through the host's
// loader (the host's library directory only), then one new engine from its entry.

#include "rules/IRecAPI.h"
#include "sys/Loader.h"

#include <string>

namespace Vorn::Rules
{

// The engine library's name as the host asks for it.
inline constexpr const char* EngineLibrary = "recengine.dll";

// A new engine of that library; null with `reason` ("PATH: why") when there is none.
inline IRecAPI* LoadRuleEngine(const char* library, std::string& reason)
{
  std::string path;
  void*       entry = ldr_load(library, "REC_API_get_interface", path, reason);
  if (!entry)
    return nullptr;
  IRecAPI* engine = reinterpret_cast<RecApiGetInterfaceFn>(entry)();
  if (!engine)
    reason = path + ": REC_API_get_interface answered no rule engine";
  return engine;
}

} // namespace Vorn::Rules
