/*
 * Carries the cut level settings of an operation between the rule engine's operation object and
 * the host's PMOP. The engine side holds them in one member, either as a list of a base object
 * plus range objects or as a single object whose class stands for the cut depth method. Plain
 * values go through the inherited exportParam and importParam first, and the ranges follow through
 * the host's level calls. The range type decides how ranges travel: 0 moves none, 1 moves them
 * level by level, 2 moves one range to or from the bottom level. Range depths count from the top
 * level against the level normal.
 */
#include "engine/Cam_FbmCutLevelExchanger.h"

#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineModel.h"
#include "engine/DBC.h"

#include "cam/CutLevels.h"
#include "cam/Ncgrp.h"
#include "cam/Opr.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_IFeature.h"
#include "sys/Debug.h"
#include "sys/L10N.h"
#include "sys/Point3.h"
#include "sys/Tolerance.h"
#include "sys/Vector3.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace Vorn::Cam
{
namespace
{
// Import goes on only while this flag reads 1; export does not ask it.
constexpr const char* kDebugFlag      = "Cam_RefactorCreateFeatureProcessStepCL";
constexpr const char* kMessageContext = "Manufacturing: Create Feature Process -> Rule Based";
constexpr int         kGeometryParent = 2;
// Start value for the search for the highest feature, low enough that the first feature found
// replaces it.
constexpr double      kLowest         = -1e19;

// Gives none for a null object, a class without the member or a value that is no number, so
// callers can treat all three as "not given". An integer value is widened to double.
std::optional<double> doubleOf(const Vorn::Mfg::Core::FbmExchanger& x, const QivObject* o,
                               const char* member)
{
  if (!o || !o->getClass()->getMember(member))
    return std::nullopt;
  if (const auto* v = dynamic_cast<const QivDouble*>(x.getObjectMemberValue(o, member)))
    return v->getValue();
  if (const auto* v = dynamic_cast<const QivInteger*>(x.getObjectMemberValue(o, member)))
    return static_cast<double>(v->getValue());
  return std::nullopt;
}

// Takes an enumeration value as well as an integer, since a rule class may declare a type choice
// either way. The enumeration yields its number.
std::optional<int> intOf(const Vorn::Mfg::Core::FbmExchanger& x, const QivObject* o,
                         const char* member)
{
  if (!o || !o->getClass()->getMember(member))
    return std::nullopt;
  const QivObject* value = x.getObjectMemberValue(o, member);
  if (const auto* v = dynamic_cast<const QivInteger*>(value))
    return static_cast<int>(v->getValue());
  if (const auto* v = dynamic_cast<const QivEnumObject*>(value))
    return v->getValue();
  return std::nullopt;
}

// A value of the member's type holding the number; null for a type that holds none.
QivObject* numberOf(const QivClass* type, double value)
{
  if (type->inherits(QivDoubleClass::getInstance()))
    return new QivDouble(value, type);
  // An integer member gets the nearest whole number, halves going away from zero: 2.5 is stored as
  // 3 and -2.5 as -3.
  if (type->inherits(QivIntegerClass::getInstance()))
    return new QivInteger(std::lround(value));
  return nullptr;
}

// Does nothing when the class lacks the member or the member's type holds no number, so import can
// offer a value without knowing how the class was declared.
void setNumber(const Vorn::Mfg::Core::FbmExchanger& x, QivObject* o, const char* member,
               double value)
{
  const QivClassMember* m = o->getClass()->getMember(member);
  if (!m || !m->getType())
    return;
  if (QivObject* v = numberOf(m->getType(), value))
    x.setObjectMemberValue(o, member, v);
}

// With the level normal as one argument this is the height of a point along the normal, which is
// how features are ranked and depths are measured here.
double dot(const double a[3], const double b[3])
{
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The localised text of a message, asked once and kept.
const char* skipMessage()
{
  // Callers format this text with the operation name, so a translation has to keep exactly one %s.
  static const char* text = System::L10N::Localize(
      kMessageContext, "CAMFeatureProcessCutRangeObjectSkipMsg",
      "All Cut Range Object were skipped in the operation %s because the Range Type is set to "
      "Automatic.",
      nullptr, nullptr);
  return text;
}
const char* noTeachingMessage()
{
  static const char* text = System::L10N::Localize(
      kMessageContext, "CAMFeatureProcessCutRangeObjectNoTeachingMsg",
      "No Cut Range Objects were teached for the operation %s because the Range Type is set to "
      "Automatic.",
      nullptr, nullptr);
  return text;
}

// The features of the operation's feature geometry group (its geometry parent, or that one's
// parent), in the group's order.
std::vector<IFeature*> operationFeatures(const OPR* zqOperation)
{
  std::vector<IFeature*> features;
  const PARAM*           parent = zqOperation->ask_nth_parent(kGeometryParent);
  if (parent && !dynamic_cast<const NCGEOM_featr*>(parent))
    parent = parent->ask_parent();
  // The cast also fails for a null parent, so an operation without a feature geometry group yields
  // an empty list.
  if (dynamic_cast<const NCGEOM_featr*>(parent))
    FeatureGeometryGroups::GetFeatures(parent, features);
  return features;
}
} // namespace

FbmCutLevelExchanger::FbmCutLevelExchanger(FbmEngine* engine) : FbmParamExchanger(engine) {}

FbmCutLevelExchanger::~FbmCutLevelExchanger() = default;

// Reads the method number, 0 to 4, from a string the class itself carries: its class value first,
// the member's default value if there is none. The result is -1 when no valid number is found.
// Export uses it to set the method, import to find the class that matches the operation's method.
int FbmCutLevelExchanger::cutLevelMethod(const QivClass* cls)
{
  if (!cls)
    return -1;
  const QivObject* value = cls->getClassValue(fbmCutLevelClassMember);
  if (!value)
    if (const QivClassMember* member = cls->getMember(fbmCutLevelClassMember))
      value = member->getDefaultValue();
  const auto* text = dynamic_cast<const QivString*>(value);
  if (!text)
    return -1;
  const std::string digits = text->getValue().str();
  char*             end    = nullptr;
  const long        method = std::strtol(digits.c_str(), &end, 10);
  // The whole text must be a number: "3" gives 3, while "3a" and "7" give -1. The empty text needs
  // its own test, because strtol returns 0 for it with end on the terminator, which would pass as
  // method 0.
  if (digits.empty() || *end != '\0' || method < 0 || method > 4)
    return -1;
  return static_cast<int>(method);
}

// ---------------------------------------------------------------------------------------------
// Export

void FbmCutLevelExchanger::exportCutLevels(const QivFbmOperation* fbmOperation,
                                           OPR*                   zqOperation) const
{
  DBC_REQUIRE(fbmOperation != nullptr);
  DBC_REQUIRE(zqOperation != nullptr);
  auto* pmop = dynamic_cast<PMOP*>(zqOperation);
  if (!fbmOperation || !pmop || !fbmOperation->getClass()->getMember(fbmCutLevelMemberName))
    return;
  const QivObject* value = getObjectMemberValue(fbmOperation, fbmCutLevelMemberName);
  if (const auto* list = dynamic_cast<const QivObjListValue*>(value))
  {
    QivObject*                    base = nullptr;
    std::vector<const QivObject*> ranges;
    for (QivObject* item : list->items())
    {
      const std::string& simple = item->getClass()->getSimpleName();
      // The first base object counts and later ones are ignored, as are objects of other classes.
      // Ranges keep their order in the list, which matters to writeOneRange because it takes the
      // first.
      if (simple == fbmCutLevelZLevelBaseClassName && !base)
        base = item;
      else if (simple == fbmCutLevelZLevelRangeClassName)
        ranges.push_back(item);
    }
    if (!base)
      return;
    // The engine's name of the base object is no parameter of the operation.
    if (auto* named = dynamic_cast<QivFbmObject*>(base))
      named->setName("");
    // The parameters go before the ranges: exportRanges may set the subdivision type back to 0,
    // and a later parameter export could overwrite that. It also reads the global depth per cut
    // from the operation.
    exportParam(base, pmop);
    exportRanges(base, ranges, pmop);
    return;
  }
  if (!value)
    return;
  const int method = cutLevelMethod(value->getClass());
  if (method < 0)
    return;
  PMOP_set_cdepty(pmop, method);
  // The name is cleared on the engine object itself, not on a copy, hence the const_cast. It stays
  // empty after the export.
  auto* single = const_cast<QivObject*>(value);
  if (auto* named = dynamic_cast<QivFbmObject*>(single))
    named->setName("");
  exportParam(single, pmop);
}

// Both range writers start here. Returns the operation's levels, brought up to date, and fills
// normal; on failure it logs, returns null and leaves normal as the caller set it.
CLV_s* FbmCutLevelExchanger::prepareLevels(PMOP* zqOperation, double normal[3]) const
{
  CLV_s* levels = PMOP_ask_cut_levels(zqOperation);
  if (levels)
  {
    PMOP_read_cut_level_records(zqOperation);
    PMOP_update_cut_levels(zqOperation);
  }
  // Levels without a top give the writers nothing to measure from.
  if (!levels || CLV__ask_num_levels(levels) == 0)
  {
    logMessage(UString::Format("Failed to retrieve the Cut Levels object from the operation %s.",
                               zqOperation->GetName().utf8())
                   .str());
    return nullptr;
  }
  CLV__ask_normal(levels, normal);
  return levels;
}

void FbmCutLevelExchanger::exportRanges(const QivObject*                     base,
                                        const std::vector<const QivObject*>& ranges,
                                        PMOP*                                zqOperation) const
{
  // Remembered so that an operation that came in without a feature also leaves without one,
  // whatever the steps in between set.
  const bool               hadFeature = PMOP_ask_feature(zqOperation) != NULL_TAG;
  const std::optional<int> rangeType  = intOf(*this, base, fbmCutLevelRangeTypeMemberName);
  bool                     written    = false;
  // An empty optional equals none of the numbers, so a base without a range type writes no ranges
  // and logs nothing.
  if (rangeType == 0)
  {
    if (!ranges.empty())
      logMessage(UString::Format(skipMessage(), zqOperation->GetName().utf8()).str());
  }
  else if (rangeType == 1)
  {
    // Subdivision type 2 is kept for a PMOP_zl only. Other operations fall back to 0 with a
    // warning, and their ranges are still written.
    if (intOf(*this, base, fbmCutRangeSubdivideTypeMemberName) == 2 &&
        !dynamic_cast<PMOP_zl*>(zqOperation))
    {
      PMOP_set_clv_range_subdiv_type(zqOperation, 0);
      logMessage(
          UString::Format(
              "Warning : The clv Range subdiv type couldn't be 'Optimized' in the operation %s!",
              zqOperation->GetName().utf8())
              .str());
    }
    written = writeRangesOneByOne(base, ranges, zqOperation);
  }
  else if (rangeType == 2)
    written = writeOneRange(base, ranges, zqOperation);
  // The level edits reach the operation's records here, so a writer that found no levels causes no
  // write.
  if (written)
    PMOP_write_cut_level_records(zqOperation);
  if (!hadFeature)
    PMOP_set_feature(zqOperation, NULL_TAG);
}

// Rebuilds the levels from the ranges: the top is placed relative to the highest feature, then
// each range with a depth adds a level below it. With normal (0,0,1), features at z 10 and 25 and
// a top offset of 2, the top goes to z 27.
bool FbmCutLevelExchanger::writeRangesOneByOne(const QivObject*                     base,
                                               const std::vector<const QivObject*>& ranges,
                                               PMOP* zqOperation) const
{
  double normal[3] = {0.0, 0.0, 1.0};
  CLV_s* levels    = prepareLevels(zqOperation, normal);
  if (!levels)
    return false;
  const int top         = CLV__ask_top_level(levels);
  double    topPoint[3] = {0.0, 0.0, 0.0};
  double    highest     = kLowest;
  bool      found       = false;
  for (IFeature* feature : operationFeatures(zqOperation))
  {
    Math::Point3  position;
    Math::Vector3 axis;
    // A feature must give both a position and a Z axis to count here, although only the position
    // enters the height.
    if (!feature || !feature->GetPosition(position) || !feature->GetAxisZ(axis))
      continue;
    const double p[3] = {position[0], position[1], position[2]};
    if (dot(p, normal) > highest)
    {
      highest = dot(p, normal);
      for (int k = 0; k < 3; ++k)
        topPoint[k] = p[k];
      found = true;
    }
  }
  // Without a usable feature the offset is measured from the present top level.
  if (!found)
    CLV__ask_level_point(levels, top, topPoint);
  double newTop[3];
  if (const std::optional<double> topZc = doubleOf(*this, base, fbmTopZcMemberName))
  {
    for (int k = 0; k < 3; ++k)
      newTop[k] = topPoint[k] + normal[k] * *topZc;
    CLV__edit_level(levels, top, CamHost::kClvLevelGiven, newTop, 0.0);
  }
  else
    CLV__ask_level_point(levels, top, newTop);
  // The old bottom level makes way for the given ranges; an empty list keeps it.
  if (!ranges.empty())
  {
    CLV__remove_level(levels, CLV__ask_bottom_level(levels));
    for (const QivObject* range : ranges)
    {
      // A range without a depth adds no level. One without a depth per cut takes the operation's
      // global value.
      const std::optional<double> depth = doubleOf(*this, range, fbmRangeDepthMemberName);
      if (!depth)
        continue;
      const double perCut = doubleOf(*this, range, fbmDepthPerCutMemberName)
                                .value_or(PMOP_ask_global_depth_per_cut(zqOperation));
      double point[3];
      // Each depth counts from the new top, not from the range before: under a top at z 27, depths
      // 5 and 12 give levels at z 22 and z 15.
      for (int k = 0; k < 3; ++k)
        point[k] = newTop[k] - normal[k] * *depth;
      CLV__add_level(levels, CamHost::kClvLevelGiven, point, perCut);
    }
  }
  return true;
}

// Moves the existing top and bottom levels instead of adding or removing any. The top changes only
// if the base gives an offset, the bottom only if the first range gives a usable depth.
bool FbmCutLevelExchanger::writeOneRange(const QivObject*                     base,
                                         const std::vector<const QivObject*>& ranges,
                                         PMOP*                                zqOperation) const
{
  double normal[3] = {0.0, 0.0, 1.0};
  CLV_s* levels    = prepareLevels(zqOperation, normal);
  if (!levels)
    return false;
  const int top = CLV__ask_top_level(levels);
  if (const std::optional<double> topZc = doubleOf(*this, base, fbmTopZcMemberName))
  {
    double highest = kLowest;
    for (IFeature* feature : operationFeatures(zqOperation))
    {
      Math::Point3 position;
      if (!feature || !feature->GetPosition(position))
        continue;
      const double p[3] = {position[0], position[1], position[2]};
      // The top is edited each time a higher feature turns up, so the last edit belongs to the
      // highest one. Features at z 10, 25 and 18 with offset 2 set the top to 12, then 27, and the
      // third is passed over. If no feature gives a position, the top stays.
      if (dot(p, normal) <= highest)
        continue;
      highest         = dot(p, normal);
      double point[3] = {p[0] + normal[0] * *topZc, p[1] + normal[1] * *topZc,
                         p[2] + normal[2] * *topZc};
      CLV__edit_level(levels, top, CamHost::kClvLevelGiven, point,
                      CLV__ask_level_depth_per_cut(levels, top));
    }
  }
  // Ranges after the first are not used. With no range the pointer is null, doubleOf gives none
  // and the bottom stays as it is.
  const QivObject*            range = ranges.empty() ? nullptr : ranges.front();
  const std::optional<double> depth = doubleOf(*this, range, fbmRangeDepthMemberName);
  // A depth of zero within the length tolerance would put the bottom on the top, so it is ignored
  // together with the range's depth per cut.
  if (depth && std::fabs(*depth) > EQ_ask_length_tolerance())
  {
    const int bottom = CLV__ask_bottom_level(levels);
    double    topPoint[3];
    // Read again after the edits above, so that the depth counts from the moved top.
    CLV__ask_level_point(levels, top, topPoint);
    double point[3];
    for (int k = 0; k < 3; ++k)
      point[k] = topPoint[k] - normal[k] * *depth;
    CLV__edit_level(levels, bottom, CamHost::kClvLevelGiven, point,
                    CLV__ask_level_depth_per_cut(levels, bottom));
    // The edit above kept the level's own depth per cut; a value given by the range replaces it.
    if (const std::optional<double> perCut = doubleOf(*this, range, fbmDepthPerCutMemberName))
      CLV__set_level_depth_per_cut(levels, bottom, *perCut);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Import

void FbmCutLevelExchanger::importCutLevels(const OPR*       zqOperation,
                                           QivFbmOperation* fbmOperation) const
{
  DBC_REQUIRE(zqOperation != nullptr);
  DBC_REQUIRE(fbmOperation != nullptr);
  // The levels are read, not changed, but the host brings them up to date in the operation.
  auto* pmop = dynamic_cast<PMOP*>(const_cast<OPR*>(zqOperation));
  // When the method leaves here or at the checks below, the engine operation's member keeps its
  // value.
  if (!pmop || !fbmOperation || RDEBUG_ask_flag(kDebugFlag, 1) != 1)
    return;
  const QivClassMember* member = fbmOperation->getClass()->getMember(fbmCutLevelMemberName, true);
  if (!member || !member->getType())
    return;
  const FbmObjectModel* model = getCamEngine()->getObjectModel();
  QivObject*            value = nullptr;
  if (const auto* listType = dynamic_cast<const QivObjListClass*>(member->getType()))
  {
    const QivClass* baseType          = model->getFbmClass(fbmCutLevelZLevelBaseClassName);
    QivObject*      fbmCutLevelObject = baseType ? createObject(baseType) : nullptr;
    DBC_ASSERT(fbmCutLevelObject != nullptr);
    if (!fbmCutLevelObject)
      return;
    auto* list = new QivObjListValue(listType);
    // importRanges comes after importParam, so the top value it reads from the levels is the one
    // that stays in the base.
    importParam(pmop, fbmCutLevelObject);
    importRanges(pmop, list->items(), fbmCutLevelObject);
    if (auto* named = dynamic_cast<QivFbmObject*>(fbmCutLevelObject))
      named->setName(fbmCutLevelMemberName);
    // The base goes in behind its ranges. Export finds it by class name, so its place in the list
    // does not matter.
    list->items().append(fbmCutLevelObject);
    value = list;
  }
  else
  {
    const int       method = PMOP_ask_cdepty(pmop);
    const QivClass* chosen = nullptr;
    // The first subclass that names the operation's method is taken. If none does, the member is
    // left unset by this import.
    for (const QivClass* sub : member->getType()->getSubClasses())
      if (cutLevelMethod(sub) == method)
      {
        chosen = sub;
        break;
      }
    if (!chosen)
      return;
    QivObject* fbmCutLevelObject = createObject(chosen);
    DBC_ASSERT(fbmCutLevelObject != nullptr);
    if (!fbmCutLevelObject)
      return;
    importParam(pmop, fbmCutLevelObject);
    if (auto* named = dynamic_cast<QivFbmObject*>(fbmCutLevelObject))
      named->setName(fbmCutLevelMemberName);
    value = fbmCutLevelObject;
  }
  setObjectMemberValue(fbmOperation, fbmCutLevelMemberName, value);
}

// Appends range objects to the list and sets the top value in the base. An operation without
// levels adds nothing, and range type 0 only logs a message; in both cases the base keeps what
// importParam gave it.
void FbmCutLevelExchanger::importRanges(const PMOP* zqOperation, QivObjList<QivObject*>& list,
                                        QivObject* base) const
{
  auto*  pmop   = const_cast<PMOP*>(zqOperation);
  CLV_s* levels = PMOP_ask_cut_levels(pmop);
  if (!levels || CLV__ask_num_levels(levels) == 0)
    return;
  // Asked from the operation, whereas export takes the range type from the base object.
  const int rangeType = PMOP_ask_clv_range_type(zqOperation);
  if (rangeType == 0)
  {
    logMessage(UString::Format(noTeachingMessage(), zqOperation->GetName().utf8()).str());
    return;
  }
  const int top = CLV__ask_top_level(levels);
  if (base->getClass()->getMember(fbmTopZcMemberName))
    setNumber(*this, base, fbmTopZcMemberName, CLV__ask_level_z(levels, top));
  double normal[3];
  CLV__ask_normal(levels, normal);
  double topPoint[3];
  CLV__ask_level_point(levels, top, topPoint);
  const QivClass* rangeClass =
      getCamEngine()->getObjectModel()->getFbmClass(fbmCutLevelZLevelRangeClassName);
  const auto range = [&](int level)
  {
    QivObject* fbmCutLevelRangeObject = rangeClass ? createObject(rangeClass) : nullptr;
    DBC_ASSERT(fbmCutLevelRangeObject != nullptr);
    if (!fbmCutLevelRangeObject)
      return;
    double point[3];
    CLV__ask_level_point(levels, level, point);
    const double d[3] = {point[0] - topPoint[0], point[1] - topPoint[1], point[2] - topPoint[2]};
    setNumber(*this, fbmCutLevelRangeObject, fbmDepthPerCutMemberName,
              CLV__ask_level_depth_per_cut(levels, level));
    // The level lies against the normal from the top, so the sign is turned to give a positive
    // depth, the reverse of the export: top at z 27 and level at z 22 give -5 along the normal and
    // a depth of 5.
    setNumber(*this, fbmCutLevelRangeObject, fbmRangeDepthMemberName, -dot(normal, d));
    list.append(fbmCutLevelRangeObject);
  };
  // Type 2 yields one range, measured from the top to the bottom level. Type 1 yields one for each
  // level after the top: with top 0 and three levels, those are levels 1 and 2. Each depth is
  // again the full distance from the top.
  if (rangeType == 2)
    range(CLV__ask_bottom_level(levels));
  else if (rangeType == 1)
    for (int level = top + 1; level < CLV__ask_num_levels(levels); ++level)
      range(level);
}
} // namespace Vorn::Cam
