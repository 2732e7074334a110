#pragma once
// Base of the manufacturing core's filters: the name, the active flag and the diagnostics
// callback, and the evaluation frame around the test that each filter class supplies.
//
// Evaluate(object) answers true at once for an inactive filter; otherwise it runs
// DoEvaluation(object). Evaluate(list) answers a copy of the list for an inactive filter;
// otherwise DoEvaluation(list), whose default keeps, in input order, the objects that
// DoEvaluation(object) passes. A class that decides on the list as a whole (the nearest tool paths
// to a reference) overrides the list form.
//
// What the base reports through the diagnostics callback, for the one-object test run by either
// Evaluate (a class that overrides the list form reports for itself):
//   - severity 0, "did not pass", for each object an active filter rejects;
//   - severity 2 with the error's code and text for an exception raised by the test; the exception
//     is then passed on unchanged, so a failed host service still reaches the caller and no
//     object is silently dropped or kept.
// Nothing is reported while no callback is set.
//
// A class that overrides only one DoEvaluation form declares "using Filter::DoEvaluation;" so the
// other stays visible.

#include "fbm/IFilter.h"

#include <string>
#include <vector>

namespace Vorn::Mfg::Core
{
class Filter : public IFilter
{
public:
  std::string              GetName() const override;
  void                     SetName(const std::string& name) override;
  void                     SetActive(bool active) override;
  bool                     IsActive() const override;
  bool                     Evaluate(OM::Object* object) override;
  std::vector<OM::Object*> Evaluate(const std::vector<OM::Object*>& objects) override;
  void                     SetDiagnostics(FilterDiagnosticsFn diagnostics) override;
  ~Filter() override;

protected:
  explicit Filter(std::string name, bool active = true);
  Filter(const Filter&)            = default;
  Filter& operator=(const Filter&) = default;

  virtual bool                     DoEvaluation(OM::Object* object) = 0;
  virtual std::vector<OM::Object*> DoEvaluation(const std::vector<OM::Object*>& objects);

  // The one-object test with the reporting described above.
  bool EvaluateReported(OM::Object* object);
  // Hands one diagnostic to the callback, when one is set.
  void Report(int severity, const OM::Object* object, const UString& text) const;

private:
  std::string         m_name;
  bool                m_active = true;
  FilterDiagnosticsFn m_diagnostics;
};
} // namespace Vorn::Mfg::Core
