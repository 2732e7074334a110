#pragma once
// The filter interface of the manufacturing core.
//
// A filter decides which objects of the object model (machining features, in-process features,
// operations, feature attributes) pass one test: the feature dialogs, the feature listing and the
// rule-based process use filters to narrow a selection. Filters are made by factories and held
// through Memory::SharedPtr; the objects they test belong to the object model and are only
// referred to.
//
// An inactive filter passes every object. A list evaluation answers the passing objects in input
// order.
//
// The diagnostics callback hears what an evaluation has to report: the filter's name, a severity
// (0 information, 1 warning, 2 error, as the diagnostics service counts them), the tag of the
// object concerned (0 when none) and the text. Filter.h says when it is called.

#include "sys/UString.h"

#include <functional>
#include <string>
#include <vector>

namespace Vorn::OM
{
class Object;
}

namespace Vorn::Mfg::Core
{
using FilterDiagnosticsFn =
    std::function<void(const UString& filter, int severity, int object, const UString& text)>;

class IFilter
{
public:
  virtual std::string              GetName() const                                   = 0;
  virtual void                     SetName(const std::string& name)                  = 0;
  virtual void                     SetActive(bool active)                            = 0;
  virtual bool                     IsActive() const                                  = 0;
  virtual bool                     Evaluate(OM::Object* object)                      = 0;
  virtual std::vector<OM::Object*> Evaluate(const std::vector<OM::Object*>& objects) = 0;
  // An empty function switches reporting off.
  virtual void SetDiagnostics(FilterDiagnosticsFn diagnostics) = 0;
  virtual ~IFilter()                                           = default;

protected:
  IFilter() = default;
};
} // namespace Vorn::Mfg::Core
