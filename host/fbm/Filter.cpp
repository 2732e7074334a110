/*
 * Puts the active check and the reporting around the test that a derived class supplies. Both
 * Evaluate forms look at the flag first; the one-object form then goes through EvaluateReported,
 * and the list form reaches it once per object through the default DoEvaluation. Diagnostics leave
 * through Report.
 */
#include "fbm/Filter.h"

#include "om/Object.h"
#include "sys/Error.h"

#include <exception>
#include <utility>

namespace Vorn::Mfg::Core
{
Filter::Filter(std::string name, bool active) : m_name(std::move(name)), m_active(active) {}
Filter::~Filter() = default;

std::string Filter::GetName() const
{
  return m_name;
}
void Filter::SetName(const std::string& name)
{
  m_name = name;
}
void Filter::SetActive(bool active)
{
  m_active = active;
}
bool Filter::IsActive() const
{
  return m_active;
}
void Filter::SetDiagnostics(FilterDiagnosticsFn diagnostics)
{
  m_diagnostics = std::move(diagnostics);
}

bool Filter::Evaluate(OM::Object* object)
{
  return m_active ? EvaluateReported(object) : true;
}

std::vector<OM::Object*> Filter::Evaluate(const std::vector<OM::Object*>& objects)
{
  return m_active ? DoEvaluation(objects) : objects;
}

std::vector<OM::Object*> Filter::DoEvaluation(const std::vector<OM::Object*>& objects)
{
  // An exception from one object's test ends the loop, so the caller gets no partial list.
  std::vector<OM::Object*> passed;
  for (OM::Object* object : objects)
    if (EvaluateReported(object))
      passed.push_back(object);
  return passed;
}

bool Filter::EvaluateReported(OM::Object* object)
{
  bool passes = false;
  try
  {
    passes = DoEvaluation(object);
  }
  catch (const Error::Exception& error)
  {
    // Reported before the rethrow, so the callback hears of the error first; a callback that
    // throws here replaces the original exception.
    Report(2, object, UString::Format("error %d: %s", error.code(), error.message().c_str()));
    throw;
  }
  catch (const std::exception& error)
  {
    Report(2, object, UString::Format("error: %s", error.what()));
    throw;
  }
  if (!passes)
    Report(0, object, UString("did not pass"));
  return passes;
}

void Filter::Report(int severity, const OM::Object* object, const UString& text) const
{
  if (m_diagnostics)
    m_diagnostics(UString(m_name), severity, object ? static_cast<int>(object->Tag()) : 0, text);
}
} // namespace Vorn::Mfg::Core
