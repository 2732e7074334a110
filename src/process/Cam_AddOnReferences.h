#pragma once
// The add-on rule objects an operation's rule object refers to through one of its parameters.
// Operation classes of the knowledge declare only the add-ons they use, so a parameter the class
// lacks is no reference and no engine error: it is asked about before it is read.
#include "process/Cam_ProcessGeneration.h"

#include <string>

namespace Vorn::Cam
{
// Ids and class names (package and class) of the referenced objects, in order; false when the
// operation's class has no such parameter or it refers to nothing.
inline bool GetAddOnReferences(ProcessGeneration& rules, const std::string& operation,
                               const char* parameter, ProcessGeneration::StringList& ids,
                               ProcessGeneration::StringList& classNames)
{
  std::string type;
  bool        single = false;
  if (!rules.GetReferenceInfo(4, operation.c_str(), parameter, type, single))
    return false;
  return rules.GetReferences(operation.c_str(), parameter, ids, classNames);
}

// The rule engine names classes with their package ("base.EngageRetract_Linear"); add-on rules
// are known by the class alone.
inline std::string AddOnClassName(const std::string& className)
{
  const std::size_t dot = className.find('.');
  return dot == std::string::npos ? className : className.substr(dot + 1);
}

inline bool GetAddOnReference(ProcessGeneration& rules, const std::string& operation,
                              const char* parameter, std::string& id, std::string& className)
{
  ProcessGeneration::StringList ids, classNames;
  if (!GetAddOnReferences(rules, operation, parameter, ids, classNames))
    return false;
  id        = ids.front();
  className = classNames.front();
  return true;
}
} // namespace Vorn::Cam
