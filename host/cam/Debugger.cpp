/*
 * Lookup goes through find and adds no entry; registering null erases the name, so the shared map
 * holds no null pointers and a null answer means unregistered.
 */
#include "cam/Debugger.h"

#include <map>

namespace Vorn::Cam
{
namespace
{
std::map<std::string, IDebugObject*>& registry()
{
  static std::map<std::string, IDebugObject*> debuggers;
  return debuggers;
}
} // namespace

IDebugObject* GetDebugger(const std::string& name)
{
  const auto found = registry().find(name);
  return found == registry().end() ? nullptr : found->second;
}

void SetDebugger(const std::string& name, IDebugObject* debugger)
{
  if (debugger == nullptr)
    registry().erase(name);
  else
    registry()[name] = debugger;
}
} // namespace Vorn::Cam
