#pragma once
// Vorn::Cam::ThreadTable: the host's thread tables, which the cut-volume calculators of threaded
// holes and bosses ask for pitch, tap-drill size and diameters of a thread named by its standard
// and call-out ("Metric Coarse", "M8x1.25").
//
// Two tables are served (ThreadTableFactory::GetThreadTable): type 1 for hole (internal) threads,
// type 0 for boss (external) threads. They share one file, data/cam/thread_tables.xml, read on
// first use: <Form number name tapered partial> host thread forms, <PartialForm form partial> the
// partial-profile form that machines a form, <UserForm name tapered partial partialForm> the
// properties of user-defined forms (form 20, known by name), and <Standard name units form>
// holding <Thread callOut major pitch> with <Engagement radial tapDrill> rows. Minor diameters
// follow from major diameter D and pitch P: internal D - 1.0825 P, external D - 1.2269 P. Values
// are in the standard's units. A damaged file raises kErrorThreadTable with file, line and reason.
//
// Queries answer false (outputs untouched) for a standard, call-out, engagement or form the table
// does not hold; nothing is guessed.

#include "sys/UString.h"

#include <memory>
#include <string>
#include <vector>

namespace Vorn::Cam
{
struct ThreadTableData
{
  double pitch    = 0.0;
  double tapDrill = 0.0;
  double major    = 0.0;
  double minor    = 0.0;
};

class ThreadTable
{
public:
  static constexpr int kBossTable       = 0;
  static constexpr int kHoleTable       = 1;
  static constexpr int kUserDefinedForm = 20;

  // Reads a thread table file for a table type; raises kErrorThreadTable.
  static std::unique_ptr<ThreadTable> Load(const std::string& path, int type);
  ~ThreadTable();

  int AskType() const { return m_type; }

  std::vector<UString> AskStandards() const;
  std::vector<UString> AskCallOuts(const UString& standard) const;
  // The units of a standard: "mm" or "inch"; empty for an unknown standard.
  UString AskUnits(const UString& standard) const;
  // Radial engagements listed for the thread, in table order; empty when none.
  std::vector<UString> AskRadialEngagements(const UString& standard, const UString& callOut) const;
  bool                 AskBossThreadData(const UString& standard, const UString& callOut,
                                         ThreadTableData* data) const;
  bool AskHoleThreadData(const UString& standard, const UString& callOut, const UString& radial,
                         ThreadTableData* data) const;

  bool AskFormNumber(const UString& formName, int* form) const;
  // Of a user-defined form, by its name.
  bool IsTaperedForm(const UString& userFormName, bool* tapered) const;
  // Of a form by number, or of a user-defined form (number 20) by name.
  bool IsPartialProfile(int form, const UString& userFormName, bool* partial) const;
  // The partial-profile form that machines a form: by the table form name of a user-defined form
  // when one is given, else by number.
  bool AskPartialForm(int form, const UString& userFormName, int* partialForm) const;

  struct Data; // the parsed file

private:
  ThreadTable();
  std::shared_ptr<const Data> m_data;
  int                         m_type = kHoleTable;
};

class ThreadTableFactory
{
public:
  // The table of the type (ThreadTable::kBossTable or kHoleTable) from the bundled file; null for
  // another type. Raises kErrorThreadTable when the bundled file cannot be read.
  static const ThreadTable* GetThreadTable(int type);
};
} // namespace Vorn::Cam
