/*
 * Carries the move sets of an operation between the host's Ncm objects and the engine operation's
 * members, in both directions. A set's index and a move's index pick the names in two tables, and
 * joined they give the member that holds the move. Each direction walks the sets, exchanges the
 * set object with its clearance when the operation's class has a member for it, and then handles
 * the set's moves one by one. On export the engine object's class settles the host move type
 * before parameters follow. On import the host move type picks the engine class before the object
 * is created and filled.
 */
#include "engine/Cam_FbmNcmExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/Ncm.h"
#include "cam/Opr.h"
#include "fbm/FbmEngine.h"
#include "fbm/QivFbm.h"
#include "fbm/QivUcString.h"
#include "fbm/QivValues.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <array>

namespace Vorn::Cam
{
namespace
{
using Vorn::Mfg::Core::E_UndefinedClass;
using Vorn::Mfg::Core::E_UndefinedClassType;
using Vorn::Mfg::Core::E_UndefinedEnumTypeValue;

// The order must match the array AskNcms returns, because one index addresses both. A swapped
// entry would exchange a set with another set's member.
constexpr std::array<const char*, kNcmSetCount> kSetMembers = {
    "NcmDefault", "NcmInitial", "NcmFinal", "NcmCheck", "NcmLocal", "NcmReposition"};
// Indexed by the same move number that goes to ask_move_data, so the order here is tied to the
// host's move numbering.
constexpr std::array<const char*, kNcmMoveCount> kMoveSuffixes = {
    "Engage", "EngageClosed", "Retract", "Approach", "DepData", "Traverse"};

// The move data of the set at that move, when it is of the move's class.
NcmData* moveData(const Ncm* zqNcm, int move)
{
  NcmData* data = zqNcm ? zqNcm->ask_move_data(move) : nullptr;
  // The comparisons rely on ascending move numbers: engage and retract kinds up to kNcmRetract,
  // then approach and departure, then traverse. A missing set leaves data null, and the casts pass
  // null on.
  if (move <= kNcmRetract)
    return dynamic_cast<EngRetData*>(data);
  if (move <= kNcmDeparture)
    return dynamic_cast<AppDepData*>(data);
  return dynamic_cast<TravData*>(data);
}

// Set index 4 and move index 2 give "NcmLocal" + "Retract" = "NcmLocalRetract". Neither index is
// checked here, so callers must keep both within the tables.
std::string memberName(int setIndex, int move)
{
  return std::string(kSetMembers[setIndex]) + kMoveSuffixes[move];
}

// The knowledge may declare such a member as an integer or as an enumeration, and both are read
// alike. An empty result stays distinct from 0, which is a valid clearance option.
std::optional<int> intOf(const QivObject* value)
{
  if (const auto* v = dynamic_cast<const QivInteger*>(value))
    return static_cast<int>(v->getValue());
  if (const auto* v = dynamic_cast<const QivEnumObject*>(value))
    return v->getValue();
  return std::nullopt;
}

// A set or a move as the operation's member holds it: the object itself or, where the knowledge
// declares the member as a list (so that rules can refer to it), the list's first object.
const QivObject* memberObject(const QivObject* value)
{
  // An empty list counts as no value, and objects after the first are not looked at.
  if (const auto* list = dynamic_cast<const QivObjListValue*>(value))
    return list->items().empty() ? nullptr : list->items().getFirst();
  return value;
}

// Separates types that describe a motion from those that have none or borrow it from another move.
// The export skips the parameters for the latter.
bool isMotionOfItsOwn(int moveType)
{
  return moveType != PARAM_move_type_inherit && moveType != PARAM_move_type_none &&
         moveType != PARAM_move_type_use_engage && moveType != PARAM_move_type_use_closed_engage;
}
} // namespace

FbmNcmExchanger::FbmNcmExchanger(FbmEngine* engine) : FbmParamExchanger(engine) {}

FbmNcmExchanger::~FbmNcmExchanger() = default;

const char* FbmNcmExchanger::setMemberName(int setIndex)
{
  return setIndex >= 0 && setIndex < kNcmSetCount ? kSetMembers[setIndex] : "";
}

const char* FbmNcmExchanger::moveSuffix(int moveIndex)
{
  return moveIndex >= 0 && moveIndex < kNcmMoveCount ? kMoveSuffixes[moveIndex] : "";
}

bool FbmNcmExchanger::_getMoveTypeName(const QivUcString& className, QivUcString& moveTypeName)
{
  const std::string& name  = className.str();
  const std::size_t  under = name.find('_');
  // The explicit npos test is needed because npos + 1 wraps to 0 and would pass the length test. A
  // name that ends in its first "_" has no move type either, and the output stays untouched in
  // both cases.
  if (under == std::string::npos || under + 1 >= name.size())
    return false;
  // Cutting at the first "_" keeps later ones: "EngageRetract_Use_Retract" gives "Use_Retract".
  moveTypeName = QivUcString(name.substr(under + 1));
  return true;
}

bool FbmNcmExchanger::_hasMoveTypeName(const QivUcString& className,
                                       const QivUcString& moveTypeName)
{
  // The whole move type: "Retract" is not the move type of "..._Use_Retract".
  QivUcString own;
  return _getMoveTypeName(className, own) && own.str() == moveTypeName.str();
}

bool FbmNcmExchanger::_inheritsMove(const std::string& className, int setIndex)
{
  // These match on the whole class name and in every set. A "_Use_Retract" class that is not
  // listed goes through the enumeration like an ordinary move type.
  for (const char* name : {"ChamferEngageRetract_Use_Retract", "CylinderEngageRetract_Use_Retract",
                           "GrooveRadEngageRetract_Use_Retract", "TMEngageRetract_Use_Retract"})
    if (className == name)
      return true;
  // In the default set the "_Default" classes do not count as inheriting, so there their name is
  // looked up as a move type.
  return setIndex != kNcmDefault &&
         (className == "EngageRetract_Default" || className == "SCEngageRetract_Default");
}

// Takes the text after the first "_" and looks it up in the model's enumeration. The result is -1,
// with a warning, when the name has no such part, the enumeration is absent or the name is not in
// it.
int FbmNcmExchanger::_mapNcmClass2MoveType(const QivClass* ncmClass) const
{
  DBC_REQUIRE(ncmClass != nullptr);
  if (!ncmClass)
    return -1;
  QivUcString name;
  if (!_getMoveTypeName(ncmClass->getSimpleName(), name))
  {
    getEngine()->logWarning(E_UndefinedClass, ncmClass->getSimpleName().c_str(), "-1");
    return -1;
  }
  const QivEnumType*       moveTypes = getModel()->getEnumType(fbmNcmMoveTypesEnumName);
  const std::optional<int> value     = moveTypes ? moveTypes->name2Value(name.str()) : std::nullopt;
  if (!value)
  {
    getEngine()->logWarning(E_UndefinedClass, ncmClass->getSimpleName().c_str(), name.utf8());
    return -1;
  }
  return *value;
}

// The reverse lookup: the number becomes a name in the enumeration, and the subclass whose suffix
// equals that name is chosen.
const QivClass* FbmNcmExchanger::_mapMoveType2NcmClass(int moveType, const QivClass* ncmBase) const
{
  DBC_REQUIRE(ncmBase != nullptr);
  if (!ncmBase)
    return nullptr;
  const QivEnumType*               moveTypes = getModel()->getEnumType(fbmNcmMoveTypesEnumName);
  const std::optional<std::string> name =
      moveTypes ? moveTypes->value2Name(moveType) : std::nullopt;
  // An unnamed type falls back to the base class, so the import can still create an object for the
  // move.
  if (!name)
    return ncmBase;
  // The first match wins, and only classes that getSubClasses returns are considered. The suffix
  // must match in full.
  for (const QivClass* sub : ncmBase->getSubClasses())
    if (_hasMoveTypeName(sub->getSimpleName(), QivUcString(*name)))
      return sub;
  return ncmBase;
}

// Returns the move type the host move now has from the class, or -1 when no type was taken from
// it.
int FbmNcmExchanger::_setMoveType(const QivObject* fbmNcmData, NcmData* zqNcmData,
                                  bool inherit) const
{
  if (!fbmNcmData || !zqNcmData)
    return -1;
  if (inherit)
  {
    if (!zqNcmData->is_inherited(kParamMoveType))
      zqNcmData->inherit_value(kParamMoveType);
    return -1;
  }
  const std::string& simple = fbmNcmData->getClass()->getSimpleName();
  QivUcString        name;
  // These names are stopped before the lookup, so even an enumeration value for them would not
  // reach the host.
  if (_getMoveTypeName(simple, name) &&
      (name.str() == "Linear_With_Height" || name.str() == "Minimum_Clearance"))
  {
    // Move types the host's move data cannot take.
    getEngine()->logWarning(E_UndefinedClass, simple.c_str(), name.utf8());
    return -1;
  }
  const int current  = zqNcmData->ask_int_value(kParamMoveType);
  const int moveType = _mapNcmClass2MoveType(fbmNcmData->getClass());
  if (moveType == -1)
    return -1;
  // An equal type is not written again, which also leaves the inherited state of the parameter as
  // it is.
  if (moveType == current)
    return moveType;
  // The real type has to be the last of the two writes, otherwise the move would end as an
  // inheriting one.
  if (zqNcmData->is_inherited(kParamMoveType))
    zqNcmData->set_int_value(kParamMoveType, PARAM_move_type_inherit);
  zqNcmData->set_int_value(kParamMoveType, moveType);
  return moveType;
}

// ---------------------------------------------------------------------------------------------
// Export

void FbmNcmExchanger::exportNcms(const QivFbmOperation* fbmOperation, OPR* zqOperation) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(zqOperation != nullptr);
  if (!fbmOperation || !zqOperation)
    return;
  const std::array<Ncm*, kNcmSetCount> sets = AskNcms(zqOperation);
  exportNcms(fbmOperation, sets.data(), kNcmSetCount);
}

// The position in the array is the set's index. A caller that wants only some sets must keep the
// others' places and fill them with null; entries past kNcmSetCount are ignored.
void FbmNcmExchanger::exportNcms(const QivFbmOperation* fbmOperation, Ncm* const* zqNCMs,
                                 int zqNcmCnt) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(zqNCMs != nullptr);
  DBC_REQUIRE(zqNcmCnt > 0);
  if (!fbmOperation || !zqNCMs)
    return;
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  for (int i = 0; i < zqNcmCnt && i < kNcmSetCount; ++i)
  {
    Ncm* set = zqNCMs[i];
    if (!set)
      continue;
    // Tested inside the loop, so the error is logged only for sets that are present. Without the
    // class neither the set nor its moves are exported.
    if (!model->getFbmClass(fbmNcmClassName))
    {
      getEngine()->logError(E_UndefinedClassType, fbmNcmClassName, "NCM Type");
      continue;
    }
    if (fbmOperation->getClass()->getMember(kSetMembers[i]))
      if (const QivObject* fbmNcm =
              memberObject(getObjectMemberValue(fbmOperation, kSetMembers[i])))
      {
        exportParam(const_cast<QivObject*>(fbmNcm), set);
        // The clearance follows the general parameters, so the option decides whatever they may
        // have written for it.
        _exportClearanceOption(fbmNcm, set);
      }
    // The moves have members of their own, so they are exported even when the operation's class
    // has no member for the set object.
    exportNcm(fbmOperation, set, i);
  }
}

void FbmNcmExchanger::exportNcm(const QivFbmOperation* fbmOperation, Ncm* zqNcm, int setIndex) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(zqNcm != nullptr);
  if (!fbmOperation || !zqNcm || setIndex < 0 || setIndex >= kNcmSetCount)
    return;
  // A move is left alone when the host set has no data of the fitting class, when the operation's
  // class lacks the member or when the member is empty.
  for (int k = 0; k < kNcmMoveCount; ++k)
  {
    NcmData* data = moveData(zqNcm, k);
    if (!data)
      continue;
    const std::string member = memberName(setIndex, k);
    if (!fbmOperation->getClass()->getMember(member))
      continue;
    const QivObject* fbmData = memberObject(getObjectMemberValue(fbmOperation, member));
    if (!fbmData)
      continue;
    if (dynamic_cast<EngRetData*>(data))
    {
      // The engine names a move that takes its source's motion by its class.
      const bool inherit  = _inheritsMove(fbmData->getClass()->getSimpleName(), setIndex);
      // The type is written before any parameter, because its result decides whether parameters
      // follow. A class that maps to the type "none" gets that type and nothing more.
      const int  moveType = _setMoveType(fbmData, data, inherit);
      if (!isMotionOfItsOwn(moveType))
        continue;
    }
    exportParam(const_cast<QivObject*>(fbmData), data);
  }
}

void FbmNcmExchanger::_exportClearanceOption(const QivObject* fbmNcm, Ncm* zqNcm) const
{
  if (!fbmNcm || !zqNcm || !fbmNcm->getClass()->getMember(fbmNcmClearanceOptionMemberName))
    return;
  const std::optional<int> option =
      intOf(getObjectMemberValue(fbmNcm, fbmNcmClearanceOptionMemberName));
  // Without a readable option the host's clearance stays as it is.
  if (!option)
    return;
  switch (*option)
  {
  case 0:
    zqNcm->inherit_value(kParamClearance);
    break;
  case 1:
    // A null tag set as the set's own value means no clearance geometry. This differs from option
    // 0, where the value comes from the source, and the import tells the two apart in the same
    // way.
    zqNcm->set_clearance(1, NULL_TAG);
    break;
  case 2:
  {
    // The distance stays 0.0 when the member is absent or holds no double, and the plane is then
    // created at that distance.
    double distance = 0.0;
    if (fbmNcm->getClass()->getMember(fbmNcmClearanceDistanceMemberName))
      if (const auto* d = dynamic_cast<const QivDouble*>(
              getObjectMemberValue(fbmNcm, fbmNcmClearanceDistanceMemberName)))
        distance = d->getValue();
    if (ClrgeomAutoPlane* plane =
            ClrgeomAutoPlaneFactory::Create(CONTEXT_ask_work_part(), distance))
      zqNcm->set_clearance(1, plane->Tag());
    break;
  }
  default:
    getEngine()->logError(E_UndefinedEnumTypeValue, fbmNcmClassName, "Clearance Option Type");
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// Import

void FbmNcmExchanger::importNcms(const OPR* zqOperation, QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(fbmOperation != nullptr);
  if (!zqOperation || !fbmOperation)
    return;
  const std::array<Ncm*, kNcmSetCount>       sets      = AskNcms(zqOperation);
  // The six entries are written out. If kNcmSetCount grew, the extra places would be null and
  // those sets would be skipped without a message.
  const std::array<const Ncm*, kNcmSetCount> constSets = {sets[0], sets[1], sets[2],
                                                          sets[3], sets[4], sets[5]};
  importNcms(constSets.data(), kNcmSetCount, fbmOperation);
}

void FbmNcmExchanger::importNcms(const Ncm* const* zqNCMs, int zqNcmCnt,
                                 QivFbmOperation* fbmOperation) const
{
  if (!zqNCMs || !fbmOperation)
    return;
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  for (int i = 0; i < zqNcmCnt && i < kNcmSetCount; ++i)
  {
    const Ncm* set = zqNCMs[i];
    if (!set)
      continue;
    const QivFbmClass* ncmType = model->getFbmClass(fbmNcmClassName);
    if (!ncmType)
    {
      getEngine()->logError(E_UndefinedClassType, fbmNcmClassName, "NCM Type");
      continue;
    }
    if (fbmOperation->getClass()->getMember(kSetMembers[i]))
    {
      // Each import builds a new set object and fills it before it goes into the operation's
      // member.
      auto* fbmNcm = dynamic_cast<QivFbmObject*>(createObject(ncmType));
      DBC_ASSERT(fbmNcm != nullptr);
      if (fbmNcm)
      {
        importParam(set, fbmNcm);
        _importClearanceOption(set, fbmNcm);
        // The name is given after the parameter import, so the member's name is the one that
        // stands.
        fbmNcm->setName(kSetMembers[i]);
        setObjectMemberValue(fbmOperation, kSetMembers[i], fbmNcm);
      }
    }
    importNcm(set, i, fbmOperation);
  }
}

void FbmNcmExchanger::importNcm(const Ncm* zqNcm, int setIndex, QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE(zqNcm != nullptr);
  DBC_REQUIRE(fbmOperation != nullptr);
  if (!zqNcm || !fbmOperation || setIndex < 0 || setIndex >= kNcmSetCount)
    return;
  for (int k = 0; k < kNcmMoveCount; ++k)
  {
    const NcmData* data = moveData(zqNcm, k);
    // A move the set inherits is its source's, not this operation's.
    if (!data || data->is_inherited(kParamMoveType))
      continue;
    const std::string     name   = memberName(setIndex, k);
    const QivClassMember* member = fbmOperation->getClass()->getMember(name);
    // The member's declared type is the base from which the move's class is chosen, so a member
    // without a type cannot be filled.
    if (!member || !member->getType())
      continue;
    // For a type named "Use_Retract", a declared type with the subclass
    // "EngageRetract_Use_Retract" yields that subclass. Without such a subclass the declared type
    // itself is created.
    const QivClass* fbmNcmDataType =
        _mapMoveType2NcmClass(data->ask_int_value(kParamMoveType), member->getType());
    DBC_ASSERT(fbmNcmDataType != nullptr);
    auto* fbmNcmData =
        fbmNcmDataType ? dynamic_cast<QivFbmObject*>(createObject(fbmNcmDataType)) : nullptr;
    DBC_ASSERT(fbmNcmData != nullptr);
    if (!fbmNcmData)
      continue;
    importParam(data, fbmNcmData);
    fbmNcmData->setName(name);
    setObjectMemberValue(fbmOperation, name, fbmNcmData);
  }
}

void FbmNcmExchanger::_importClearanceOption(const Ncm* zqNcm, QivObject* fbmNcm) const
{
  if (!zqNcm || !fbmNcm)
    return;
  // Option 0 is kept when the clearance is inherited; the distance counts only with option 2.
  int    option   = 0;
  double distance = 0.0;
  if (!zqNcm->is_inherited(kParamClearance))
  {
    const tag_t geometry = zqNcm->ask_clearance(1);
    if (geometry == NULL_TAG)
      option = 1;
    else if (const auto* plane = OM::TagToTypedPointer<ClrgeomAutoPlane>(geometry))
    {
      option   = 2;
      distance = plane->ask_distance();
    }
    else
    {
      // Other clearance geometry has no option number, so the import stops here before it writes
      // the option or the distance.
      getEngine()->logError(E_UndefinedEnumTypeValue, fbmNcmClassName, "Clearance Option Type");
      return;
    }
  }
  if (const QivClassMember* m = fbmNcm->getClass()->getMember(fbmNcmClearanceOptionMemberName))
  {
    QivObject* value = nullptr;
    // An enumeration that lacks the number gives no value, and the member is then left unset.
    if (const auto* enumType = dynamic_cast<const QivEnumType*>(m->getType()))
      value = enumType->value2Name(option) ? enumType->createEnumObject(option) : nullptr;
    else if (m->getType()->inherits(QivIntegerClass::getInstance()))
      value = new QivInteger(option);
    if (value)
      setObjectMemberValue(fbmNcm, fbmNcmClearanceOptionMemberName, value);
  }
  // The value is created with the member's declared type, so a type derived from double is kept.
  if (option == 2)
    if (const QivClassMember* m = fbmNcm->getClass()->getMember(fbmNcmClearanceDistanceMemberName);
        m && m->getType() && m->getType()->inherits(QivDoubleClass::getInstance()))
      setObjectMemberValue(fbmNcm, fbmNcmClearanceDistanceMemberName,
                           new QivDouble(distance, m->getType()));
}
} // namespace Vorn::Cam
