#pragma once
// Vorn::Cam::VolumeCalculatorInferThread: the thread routines of the calculators of threaded holes
// and bosses. A thread's parameters come from the operation's tool (its pitch and thread form,
// and for tools that carry thread data the thread table entry named by standard and call-out),
// from the host's thread table and from the machining feature, in this order; mismatches between
// them are diagnostics of severity 2 on the in-process feature, and the operation's wall stock
// moves the thread diameters (inwards for a hole, outwards for a boss).

#include "volumes/Cam_VolumeCalculatorInfer.h"

namespace Vorn::Cam
{
class ThreadTable;

class VolumeCalculatorInferThread : public VolumeCalculatorInfer
{
public:
  // Thread forms of the host: 11 and 17 are tapered, 20 is user-defined (known by its name).
  static constexpr int kUserDefinedForm = 20;

  // Pitch and form from the tool (unless it cuts a partial profile), then the tool's checks.
  void inferToolThread();
  // The thread diameters from the table (tool with thread data) or the feature, moved by the
  // wall stock and checked against the feature's diameter.
  void applyThreadDiameters();
  // The table entry of the thread's standard and call-out (the tool's where the thread names
  // none); false without tool, table, standard or call-out, or when the table has no entry.
  bool GetThreadTableData(double& major, double& minor, double& pitch, double& tapDrill) const;

  // The operation's tool form (1187) and, for the user-defined form, its name (1126).
  bool GetToolForm(int& form, UString& userForm) const;
  // The operation's tool pitch (1185); true when above the length tolerance.
  bool GetToolPitch(double& pitch) const;
  bool IsToolFormPartialProfile() const;
  bool isTaperedForm(int form, const UString& userForm) const;
  // The hole table for an operation making threaded holes ("ZQHOLETHREAD" in 8101), else the boss
  // table.
  const ThreadTable* getOperationThreadTable() const;
  // "M10X1_5" -> "M10x1 5": every "_" a blank, every "X" an "x".
  static UString normaliseCallOut(const UString& callOut);

  bool getFeatureFormAndPitch(int& form, double& pitch) const;
  bool getTablePitch(double& pitch) const;
  void checkToolFormAndPitch() const;
  void checkFullProfile(int form, double pitch) const;
  void checkPartialProfile(int form, double pitch) const;
  void checkFeatureFormAndPitch(int form, double pitch) const;
  void checkTablePitch(double pitch) const;
  void checkPartialForm(int form) const;

protected:
  VolumeCalculatorInferThread() = default;

private:
  void inferThreadForm();
};
} // namespace Vorn::Cam
