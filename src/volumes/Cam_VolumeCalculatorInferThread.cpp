// Thread parameters of threaded holes and bosses from the tool, the thread table and the machining
// feature, with the checks of one against the other and the wall stock on the diameters.
#include "volumes/Cam_VolumeCalculatorInferThread.h"

#include "cam/Opr.h"
#include "cam/ThreadTable.h"
#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureBoss.h"
#include "foundation/Cam_IFeatureHole.h"
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/Cam_ThreadAdapter.h"
#include "foundation/schema/Schema.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Tolerance.h"

#include <cmath>

namespace Vorn::Cam
{
namespace
{
constexpr int kToolPitch       = 1185;
constexpr int kToolForm        = 1187;
constexpr int kToolUserForm    = 1126;
constexpr int kWallStock       = 265;
constexpr int kInProcessType   = 8101;
constexpr int kTaperedForms[2] = {11, 17};

template <class I> I* interfaceOf(IFeature* feature)
{
  return feature ? Schema::GetInterface<I>(feature->GetBaseOMObject()) : nullptr;
}

// Reads only the attribute's own level, so a value present on another level counts as missing.
// Without the attribute the caller's variable keeps what it held.
bool ownDouble(IFeature* feature, const char* name, double& value)
{
  const IAttribute* attribute = feature ? feature->GetAttributeByName(name) : nullptr;
  return attribute &&
         AttributeValue::ReadLevel<IValueDouble>(AttributeValue::OwnLevel(attribute), value);
}

// A text of the thread's attribute, else of the tool's attribute of that name.
bool threadText(const IAttribute* threadAttribute, const IAttribute* toolAttribute, UString& text)
{
  if (threadAttribute && GetUStringAttributeValue(threadAttribute, text))
    return true;
  return toolAttribute && GetUStringAttributeValue(toolAttribute, text);
}
} // namespace

// The user form name is emptied first and filled only for a user-defined form, so for the other
// forms callers compare and store an empty name.
bool VolumeCalculatorInferThread::GetToolForm(int& form, UString& userForm) const
{
  userForm = UString();
  if (!m_pOperation || !getIntegerParameter(m_pOperation, kToolForm, form))
    return false;
  if (form == kUserDefinedForm)
    getStringParameter(m_pOperation, kToolUserForm, userForm);
  return true;
}

// A pitch within the length tolerance of zero counts as no pitch, so callers that get true can
// rely on a usable positive value.
bool VolumeCalculatorInferThread::GetToolPitch(double& pitch) const
{
  pitch = 0.0;
  return m_pOperation && getDoubleParameter(m_pOperation, kToolPitch, pitch) &&
         pitch > EQ_ask_length_tolerance();
}

// Chooses the table by the operation's in-process feature type. Any text other than ZQHOLETHREAD,
// an empty one included, selects the boss table after the assertion. Callers test the returned
// pointer before using it.
const ThreadTable* VolumeCalculatorInferThread::getOperationThreadTable() const
{
  UString type;
  if (m_pOperation)
    getStringParameter(m_pOperation, kInProcessType, type);
  DBC_ASSERT(type == UString("ZQHOLETHREAD") || type == UString("ZQBOSSTHREAD"));
  return ThreadTableFactory::GetThreadTable(
      type == UString("ZQHOLETHREAD") ? ThreadTable::kHoleTable : ThreadTable::kBossTable);
}

bool VolumeCalculatorInferThread::IsToolFormPartialProfile() const
{
  int     form = 0;
  UString name;
  if (!GetToolForm(form, name))
    return false;
  const ThreadTable* table = getOperationThreadTable();
  DBC_ASSERT(table != nullptr, "table != nullptr");
  bool partial = false;
  // Both the lookup's success and the flag it fills are needed: a form unknown to the table is
  // treated as full profile.
  return table && table->IsPartialProfile(form, name, &partial) && partial;
}

// Only a user-defined form is looked up in the table, by its name; for the numbered forms the two
// entries of kTaperedForms decide.
bool VolumeCalculatorInferThread::isTaperedForm(int form, const UString& userForm) const
{
  if (form == kUserDefinedForm)
  {
    const ThreadTable* table = getOperationThreadTable();
    DBC_ASSERT(table != nullptr, "threadTable != nullptr");
    bool tapered = false;
    return table && table->IsTaperedForm(userForm, &tapered) && tapered;
  }
  return form == kTaperedForms[0] || form == kTaperedForms[1];
}

// Brings a call-out to one spelling for the table lookup: underscores become spaces and a capital
// X becomes small, so M10_X_1.5 turns into M10 x 1.5. Other letters keep their case.
UString VolumeCalculatorInferThread::normaliseCallOut(const UString& callOut)
{
  std::string text = callOut.utf8();
  for (char& c : text)
  {
    if (c == '_')
      c = ' ';
    else if (c == 'X')
      c = 'x';
  }
  return UString(text);
}

// The tool's form is what gets written. A different form on the machining feature is reported but
// does not stop the writing, and number and name are compared separately, so both can raise the
// diagnostic.
void VolumeCalculatorInferThread::inferThreadForm()
{
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  auto*     machining = inProcess ? dynamic_cast<IFeature*>(inProcess->GetFeature()) : nullptr;
  int       form      = 0;
  UString   name;
  if (!GetToolForm(form, name))
    return;
  int     featureForm = 0;
  UString featureName;
  if (machining &&
      GetIntegerAttributeOwnValue(machining->GetAttributeByName("ThreadForm"), featureForm) &&
      featureForm != form)
    addDiagnostic(feature, 2, 3935102);
  setInferredInteger(feature, "ThreadForm", form);
  if (machining &&
      GetUStringAttributeOwnValue(machining->GetAttributeByName("ThreadTableForm"), featureName) &&
      featureName != name)
    addDiagnostic(feature, 2, 3935102);
  setInferredString(feature, "ThreadTableForm", name);
  setInferredBool(feature, "ThreadTapered", isTaperedForm(form, name));
}

// A partial-profile tool does not fix the thread's form and pitch, so they are taken from the tool
// only for a full profile. The check comes last because it reads back the ThreadForm and
// ThreadPitch attributes written here.
void VolumeCalculatorInferThread::inferToolThread()
{
  if (!IsToolFormPartialProfile())
  {
    double pitch = 0.0;
    if (GetToolPitch(pitch))
      setInferredDouble(getFeature(), "ThreadPitch", pitch);
    inferThreadForm();
  }
  checkToolFormAndPitch();
}

void VolumeCalculatorInferThread::checkToolFormAndPitch() const
{
  IFeature* feature   = getFeature();
  double    toolPitch = 0.0, pitch = 0.0;
  int       form = 0;
  // The check needs the tool's pitch and the feature's form and pitch; if one is missing it ends
  // without a diagnostic.
  if (!feature || !GetToolPitch(toolPitch) ||
      !GetIntegerAttributeValue(feature->GetAttributeByName("ThreadForm"), form) ||
      !GetAttributeValue(feature->GetAttributeByName("ThreadPitch"), pitch))
    return;
  if (IsToolFormPartialProfile())
    checkPartialProfile(form, pitch);
  else
    checkFullProfile(form, pitch);
}

void VolumeCalculatorInferThread::checkFullProfile(int form, double pitch) const
{
  double     toolPitch = 0.0;
  const bool known     = GetToolPitch(toolPitch);
  DBC_ASSERT(known, "this->GetToolPitch(toolPitch)");
  // A full-profile tool cuts exactly its own pitch, so 1.5 against 1.25 is reported. The
  // comparisons after it are skipped then, which leaves one message for the one mismatch.
  if (std::fabs(toolPitch - pitch) > 1e-6)
  {
    addDiagnostic(getFeature(), 2, 3935129);
    return;
  }
  // The thread's data comes either from the machining feature or from the tool and its table, and
  // the pitch is compared with whichever is its source.
  if (!isThreadFromTool(m_pOperation))
    checkFeatureFormAndPitch(form, pitch);
  else
    checkTablePitch(pitch);
}

void VolumeCalculatorInferThread::checkFeatureFormAndPitch(int form, double pitch) const
{
  int    featureForm  = 0;
  double featurePitch = 0.0;
  if (!getFeatureFormAndPitch(featureForm, featurePitch))
    return;
  if (form != featureForm)
    addDiagnostic(getFeature(), 2, 3935128);
  if (std::fabs(featurePitch - pitch) > 1e-6)
    addDiagnostic(getFeature(), 2, 3935085);
}

// A table entry that cannot be found raises nothing here; only a pitch that is found and differs
// by more than 1e-6 is reported.
void VolumeCalculatorInferThread::checkTablePitch(double pitch) const
{
  double tablePitch = 0.0;
  if (getTablePitch(tablePitch) && std::fabs(pitch - tablePitch) > 1e-6)
    addDiagnostic(getFeature(), 2, 3935100);
}

// For a partial profile the tool's pitch is an upper limit, not an exact demand: with a tool pitch
// of 3, a thread pitch of 1.5 passes and 3.5 is reported.
void VolumeCalculatorInferThread::checkPartialProfile(int form, double pitch) const
{
  double largest = 0.0;
  if (!GetToolPitch(largest))
    return;
  checkPartialForm(form);
  if (pitch > largest + 1e-6)
    addDiagnostic(getFeature(), 2, 3935127);
}

// Asks the table which partial form belongs to the thread's form and expects the tool to have that
// one. A missing table or a failed lookup is reported in the same way as a mismatch.
void VolumeCalculatorInferThread::checkPartialForm(int form) const
{
  int        toolForm = 0;
  UString    toolName;
  const bool known = GetToolForm(toolForm, toolName);
  DBC_ASSERT(known, "this->GetToolForm(toolForm, toolUserDefinedForm)");
  IFeature*          feature = getFeature();
  const ThreadTable* table   = getOperationThreadTable();
  UString            tableForm;
  // The form name means something only for a user-defined form; in the other cases the table is
  // asked with an empty one.
  if (form != kUserDefinedForm || !feature ||
      !GetUStringAttributeOwnValue(feature->GetAttributeByName("ThreadTableForm"), tableForm))
    tableForm = UString();
  int partial = 0;
  if (!table || !table->AskPartialForm(form, tableForm, &partial) || partial != toolForm)
    addDiagnostic(feature, 2, 3935126);
}

// Takes the form number if the machining feature has one, else translates its THREAD_FORM text
// through the table. The pitch is sought under two names, THREAD_PITCH first. On false the form
// may already have been changed, so callers must not use it then.
bool VolumeCalculatorInferThread::getFeatureFormAndPitch(int& form, double& pitch) const
{
  auto*   inProcess = dynamic_cast<IInProcessFeature*>(getFeature());
  auto*   machining = inProcess ? dynamic_cast<IFeature*>(inProcess->GetFeature()) : nullptr;
  UString name;
  if (!machining)
    return false;
  if (!GetIntegerAttributeValue(machining->GetAttributeByName("ThreadForm"), form))
  {
    const ThreadTable* table = getOperationThreadTable();
    if (!GetUStringAttributeValue(machining->GetAttributeByName("THREAD_FORM"), name) || !table ||
        !table->AskFormNumber(name, &form))
      return false;
  }
  if (!getMachiningFeatureValue(inProcess, "THREAD_PITCH", pitch) &&
      !getMachiningFeatureValue(inProcess, "ThreadPitch", pitch))
    return false;
  return pitch > EQ_ask_length_tolerance();
}

bool VolumeCalculatorInferThread::getTablePitch(double& pitch) const
{
  double major = 0.0, minor = 0.0, tapDrill = 0.0;
  return GetThreadTableData(major, minor, pitch, tapDrill);
}

// Looks up the thread by standard and call-out, each taken from the feature's thread or, failing
// that, from the tool. The four results are written only when an entry is found, so callers'
// starting values survive a failure.
bool VolumeCalculatorInferThread::GetThreadTableData(double& major, double& minor, double& pitch,
                                                     double& tapDrill) const
{
  IFeature*       feature = getFeature();
  ThreadAdapter   adapter(feature);
  IFeatureThread* thread = adapter.GetThread();
  DBC_ASSERT(thread != nullptr, "pThreadSource != nullptr");
  tag_t tool = NULL_TAG;
  if (!thread || !m_pOperation || !m_pOperation->ask_eid_value(7455, &tool) || tool == NULL_TAG)
    return false;
  auto ofTool = [this](const char* name) { return getToolAttribute(m_pOperation, UString(name)); };
  UString standard, callOut;
  if (!threadText(thread->GetThreadTableStandard(), ofTool("ThreadTableStandard"), standard) ||
      !threadText(thread->GetThreadTableCallOut(), ofTool("ThreadTableCallOut"), callOut))
    return false;
  const ThreadTable* table = getOperationThreadTable();
  if (!table || standard.empty() || callOut.empty())
    return false;
  ThreadTableData data;
  bool            found = false;
  // A feature without the hole interface is looked up as a boss; the boss lookup takes no radial
  // engagement.
  if (!interfaceOf<IFeatureHole>(feature))
  {
    found = table->AskBossThreadData(standard, callOut, &data);
  }
  else
  {
    UString radial;
    threadText(thread->GetThreadTableRadialEngage(), ofTool("ThreadTableRadialEngage"), radial);
    // Engagements are asked for with the normalised call-out first and with the original spelling
    // only if that gives none.
    std::vector<UString> engagements =
        table->AskRadialEngagements(standard, normaliseCallOut(callOut));
    if (engagements.empty())
      engagements = table->AskRadialEngagements(standard, callOut);
    // An engagement that the table does not list is replaced by the first listed one: with 0.5 and
    // 0.75 on offer, 0.6 becomes 0.5. If the table lists none, the text is passed on as it is.
    if (!engagements.empty() &&
        std::find(engagements.begin(), engagements.end(), radial) == engagements.end())
      radial = engagements.front();
    found = table->AskHoleThreadData(standard, callOut, radial, &data);
  }
  if (found)
  {
    pitch    = data.pitch;
    tapDrill = data.tapDrill;
    major    = data.major;
    minor    = data.minor;
  }
  return found;
}

// Gets the major and minor diameters from the feature's own values or, for a thread defined by the
// tool, from the table. It then shifts both by the wall stock and checks them against Diameter_1.
void VolumeCalculatorInferThread::applyThreadDiameters()
{
  IFeature* feature = getFeature();
  if (!feature || !m_pOperation)
    return;
  double stock = 0.0;
  // A stock that cannot be read counts as zero, and the diameters then stay unshifted.
  if (!getDoubleParameter(m_pOperation, kWallStock, stock))
    stock = 0.0;
  double major = 0.0, minor = 0.0, pitch = 0.0, tapDrill = 0.0;
  if (!isThreadFromTool(m_pOperation))
  {
    ownDouble(feature, "ThreadMajorDiameter", major);
    ownDouble(feature, "ThreadMinorDiameter", minor);
  }
  else
  {
    const bool found = GetThreadTableData(major, minor, pitch, tapDrill);
    DBC_ASSERT(found,
               "this->GetThreadTableData(dMajorDiameter, dMinorDiameter, dPitch, dTapDrillSize)");
  }
  const double tol = EQ_ask_number_tolerance();
  // Both diameters are needed; if either is missing, nothing has been written yet and the feature
  // stays as it was.
  if (major <= tol || minor <= tol)
    return;
  double diameter = 0.0;
  if (!ownDouble(feature, "Diameter_1", diameter))
  {
    diameter = tapDrill;
    setInferredDouble(feature, "Diameter_1", tapDrill);
  }
  const bool   boss = interfaceOf<IFeatureBoss>(feature) != nullptr;
  const double sign = boss ? 1.0 : -1.0;
  // Applies to holes only, where the stock makes the diameters smaller: twice the stock must stay
  // below the minor diameter, or the shifted one would drop to zero or less.
  if (!boss && !checkValue(feature, isLessTol, 2.0 * stock, minor, 3935041))
    return;
  // The stock lies on both sides, hence the factor two. With a stock of 0.2, diameters of 10 and
  // 8.5 become 9.6 and 8.1 in a hole and 10.4 and 8.9 on a boss.
  major += 2.0 * sign * stock;
  setInferredDouble(feature, "ThreadMajorDiameter", major);
  minor += 2.0 * sign * stock;
  setInferredDouble(feature, "ThreadMinorDiameter", minor);
  // The comparison uses the shifted diameters: a boss must be no thinner than the thread's minor
  // diameter, and a hole no wider than its major one.
  if (boss)
    checkValue(feature, isGreaterOrNearTol, diameter, minor, 3935103);
  else
    checkValue(feature, isGreaterOrNearTol, major, diameter, 3935104);
}
} // namespace Vorn::Cam
