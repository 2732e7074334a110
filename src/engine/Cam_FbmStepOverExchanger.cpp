/*
 * Moves step-over settings between a host operation and an engine operation, one list member at a
 * time. Both directions walk the same member names, translate between engine class and host method
 * through the StepOver table, choose the host object that stores the values (the operation or its
 * drive method) and leave the transfer itself to the inherited parameter exchanger. The extra
 * parameter indices must be set for the class at hand before each transfer, since they are shared
 * state of the exchanger. Import builds a new list per member; export reads the class of the
 * list's first object and, for hole drilling, asks the cycle table first.
 */
#include "engine/Cam_FbmStepOverExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/Cam_FbmStepOverTable.h"
#include "engine/DBC.h"

#include "cam/CycleTable.h"
#include "cam/Opr.h"
#include "cam/StepOverParams.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "sys/Debug.h"

#include <algorithm>
#include <array>

namespace Vorn::Cam
{
namespace
{
constexpr const char* kDebugFlag = "Cam_RefactorCreateFeatureProcessStepCL";

// Gives null for a missing member, a member that is no list and an empty list alike, so the caller
// can take the first item without another check.
const QivObjListValue* firstList(const Vorn::Mfg::Core::FbmExchanger& x, const QivObject* op,
                                 const std::string& member)
{
  const auto* list = dynamic_cast<const QivObjListValue*>(x.getObjectMemberValue(op, member));
  return list && !list->items().empty() ? list : nullptr;
}
} // namespace

FbmStepOverExchanger::FbmStepOverExchanger(FbmEngine* engine) : FbmParamExchanger(engine) {}

FbmStepOverExchanger::~FbmStepOverExchanger() = default;

// Decides between one object per row and a single object for the whole method. The full class name
// is compared, as the prefix does not tell: "IndividualTurningThread" is in the list too. A class
// of several passes that is missing here would be exchanged as one object.
bool FbmStepOverExchanger::IsMultipleStepover(const std::string& className)
{
  static const std::array<const char*, 13> names = {
      "UserDefinedIncrHoleDrilling", "StockPerPassStepoverWireEDM",  "IndividualTurningFinish",
      "IndividualTurningThread",     "MultipleAxialCylinderMill",    "MultipleIncrHoleDrilling",
      "MultipleStepoverCavityMill",  "MultipleStepoverCylinderMill", "MultipleStepoverPlanarMill",
      "MultipleStepoverThreadMill",  "MultipleSurfaceContour",       "MultipleStepoverTurningRough",
      "MultipleStepoverWireEDM"};
  return std::any_of(names.begin(), names.end(),
                     [&](const char* name) { return className == name; });
}

void FbmStepOverExchanger::SetAdditionalParamIndices(const std::string& className) const
{
  // Cleared for every class, otherwise the indices of a surface contour member would still be
  // exchanged with the next member.
  m_additionalParamIndices.clear();
  if (className == "MultipleSurfaceContour")
  {
    // An empty name means that getParamAttrNames derives the attribute name from the host
    // parameter's own name.
    m_additionalParamIndices[275]  = "";
    m_additionalParamIndices[1690] = "";
  }
}

void FbmStepOverExchanger::getParamAttrNames(const PARAM* zqObject, AttrNames& names) const
{
  DBC_REQUIRE(zqObject != nullptr);
  FbmParamExchanger::getParamAttrNames(zqObject, names);
  if (!zqObject)
    return;
  // Added after the base class has filled the map, so an extra index replaces a base entry of the
  // same name.
  for (const auto& [index, name] : m_additionalParamIndices)
  {
    if (!name.empty())
      names[name] = index;
    else
      names[Vorn::Mfg::Core::FbmObjectModel::mapName2DbName(
          getParamNameByIndex(zqObject, index).str())] = index;
  }
}

bool FbmStepOverExchanger::ShouldProcess(const OPR* zqOperation)
{
  if (!dynamic_cast<const TROPR*>(zqOperation))
    return true;
  // One changed parameter of the three is enough to keep the whole operation out of the export,
  // not just the member it belongs to.
  for (int index : {2812, 2813, 2810})
    if (zqOperation->ask_param_status(index) > 1)
      return false;
  return true;
}

PARAM* FbmStepOverExchanger::GetImportParam(OPR* zqOperation, const QivClass* itemClass)
{
  // A surface-contouring operation keeps its step-over in its drive method.
  if (itemClass && itemClass->getSimpleName() == "StepoverSurfaceContour")
    if (auto* contour = dynamic_cast<SCOPR*>(zqOperation))
      if (PARAM* method = contour->ask_drive_method(false); method && method->HasIndex(270))
        return method;
  return zqOperation;
}

// Export holds a concrete step-over object, so the family is its direct superclass; GetImportParam
// gets the family class itself from the list's declaration.
PARAM* FbmStepOverExchanger::GetExportParam(OPR* zqOperation, const QivObject* stepOver) const
{
  const QivClass* super = stepOver->getClass()->getSuper();
  if (super && super->getSimpleName() == "StepoverSurfaceContour")
    if (auto* contour = dynamic_cast<SCOPR*>(zqOperation))
      if (PARAM* method = contour->ask_drive_method(false))
        return method;
  return zqOperation;
}

// Answers true where the question does not arise: no hole drilling operation, no cycle, or a cycle
// of another type. Otherwise the cycle has to accept the feature type ZQHOLE and have at least one
// depth increment, and a degression class also needs a real degression factor.
bool FbmStepOverExchanger::CheckCycleTable(const QivObject*   fbmOperation,
                                           const std::string& className) const
{
  FbmObjectModel*    model       = getCamEngine()->getObjectModel();
  const QivClass*    drilling    = model ? model->getFbmClass("HoleDrilling") : nullptr;
  const QivFbmClass* drillCycles = model ? model->getHoleDrillingCycleType() : nullptr;
  if (!drilling || !drillCycles || !fbmOperation->getClass()->inherits(drilling))
    return true;
  const QivObject* cycle = getObjectMemberValue(fbmOperation, fbmCycleMemberName);
  if (!cycle || !cycle->getClass()->inherits(drillCycles))
    return true;
  const int             type = cycle->getClass()->getPackageName() == "canned" ? 0 : 1;
  const IDrillingTable* cycleTable =
      CycleTableFactory::GetCycleTable(HoleDrilling::ThisClassId, type);
  DBC_REQUIRE(cycleTable != nullptr);
  if (!cycleTable)
    return false;
  // The engine names a cycle by the table's name in database form ("Drill Deep" is Drill_Deep).
  const std::string simple = cycle->getClass()->getSimpleName();
  // The class name stays in use when no cycle name of the table maps to it.
  UString           name   = UString::FromUtf8(simple);
  for (const UString& known : cycleTable->AskCycleNames())
    if (Vorn::Mfg::Core::FbmObjectModel::mapName2DbName(known.str()) == simple)
      name = known;
  const std::vector<UString> kinds = cycleTable->AskAcceptedFeatureTypes(name);
  if (std::find(kinds.begin(), kinds.end(), UString("ZQHOLE")) == kinds.end())
    return false;
  const auto* drillingTable = dynamic_cast<const IDrillingTable*>(cycleTable);
  DBC_REQUIRE(drillingTable != nullptr);
  int count = 0;
  if (!drillingTable || !drillingTable->AskDepthIncrementCount(name, &count) || count == 0)
    return false;
  if (className.find("Degression") == std::string::npos)
    return true;
  // The table gives one degression factor per cycle (each increment the previous one times it):
  // a factor of 1 means the cycle degresses neither way.
  double degression = 1.0;
  // With a factor of 0.8 increments run 10, 8, 6.4 and the class is accepted; 1.0, 0 and a failed
  // query are refused.
  return drillingTable->AskDegression(name, &degression) && degression > 0.0 && degression != 1.0;
}

void FbmStepOverExchanger::importStepOvers(OPR* zqOperation, QivObject* fbmOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(fbmOperation != nullptr);
  if (!zqOperation || !fbmOperation || RDEBUG_ask_flag(kDebugFlag, 1) == 0)
    return;
  FbmObjectModel* model = getCamEngine()->getObjectModel();
  for (const std::string& memberName : StepOver::MemberNames())
  {
    const QivClassMember* member = fbmOperation->getClass()->getMember(memberName);
    const auto*           listType =
        member ? dynamic_cast<const QivObjListClass*>(member->getType()) : nullptr;
    if (!listType || !listType->getItemClass())
      continue;
    // Chosen before the class name is looked up, because ToEngine reads the method from this
    // object, which may be the drive method.
    PARAM*                           source = GetImportParam(zqOperation, listType->getItemClass());
    const std::optional<std::string> className =
        StepOver::ToEngine(listType->getItemClass()->getSimpleName(), source);
    if (!className)
      continue;
    const QivFbmClass* fbmStepoverType = model ? model->getFbmClass(*className) : nullptr;
    DBC_REQUIRE(fbmStepoverType != nullptr);
    if (!fbmStepoverType)
      continue;
    // The list of the member's own class: the engine refuses elements outside its family.
    auto* list = new QivObjListValue(listType);
    SetAdditionalParamIndices(*className);
    // For several passes importParams appends the row objects to the list itself. A single object
    // is made, filled and appended here; if it cannot be made, the member receives an empty list,
    // which the export skips.
    if (IsMultipleStepover(*className))
      importParams(source, fbmStepoverType, list->items());
    else if (QivObject* stepOver = createObject(fbmStepoverType))
    {
      importParam(source, stepOver);
      // Named after the transfer, so the member name is the one that remains.
      if (auto* named = dynamic_cast<QivFbmObject*>(stepOver))
        named->setName(memberName);
      list->items().append(stepOver);
    }
    // A list the operation does not take still belongs to this method and is purged here.
    if (!setObjectMemberValue(fbmOperation, memberName, list))
      list->purge();
  }
}

void FbmStepOverExchanger::exportStepOvers(const QivObject* fbmOperation, OPR* zqOperation) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(zqOperation != nullptr);
  if (!fbmOperation || !zqOperation || !ShouldProcess(zqOperation))
    return;
  for (const std::string& memberName : StepOver::MemberNames())
  {
    const QivObjListValue* list = firstList(*this, fbmOperation, memberName);
    if (!list)
      continue;
    // The first object speaks for the whole list: its class selects the host method, the target
    // and the way the rows are exchanged.
    QivObject*        first     = list->items().getFirst();
    const std::string className = first->getClass()->getSimpleName();
    // This check and the table lookup come before the first write, so a refused member leaves the
    // host's method and values as they were.
    if (!CheckCycleTable(fbmOperation, className))
      continue;
    const std::optional<std::pair<int, int>> kind = StepOver::ToHost(className);
    if (!kind)
      continue;
    PARAM* target = GetExportParam(zqOperation, first);
    // The pair holds the index of the family's parameter and the integer value that selects the
    // method.
    target->set_int_value(kind->first, kind->second);
    // Import named the object after its member; the name is emptied before the transfer. This
    // changes the engine object although the operation is passed as const.
    if (auto* named = dynamic_cast<QivFbmObject*>(first))
      named->setName("");
    SetAdditionalParamIndices(className);
    if (IsMultipleStepover(className))
      exportParams(first->getClass(), list->items(), target);
    else
      exportParam(first, target);
  }
}
} // namespace Vorn::Cam
