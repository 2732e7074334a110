// Values the calculators infer and write back into a feature: always as the attribute's own value,
// so that what the user typed as an override stays in force; thread data from the machining
// feature's thread, thread diameters from a nominal diameter, and the through flag.
#include "volumes/Cam_VolumeCalculatorBase.h"

#include "cam/AttributeSet.h"

#include "cam/Opr.h"
#include "cam/ThreadTable.h"
#include "engine/Cam_FilterFactory.h"
#include "engine/DBC.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BossAdapter.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_FeatureAdapter.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_IChamferHole.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureHole.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/Cam_ThreadAdapter.h"
#include "foundation/schema/Schema.h"
#include "kernel/vk.h"
#include "ncfeat/NCFEAT.h"
#include "part/Csystem.h"
#include "part/Toler.h"
#include "process/Cam_AttributeValue.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace Vorn::Cam
{
namespace
{
constexpr double kThreadFactor    = 0.05;
constexpr int    kCylinderSurface = 4002;
constexpr int    kConeSurface     = 4003;

// A null feature yields a null attribute, so the setters below need just one test to cover both a
// missing feature and a missing attribute.
IAttribute* attributeOf(IFeature* feature, const UString& name)
{
  return feature ? feature->GetAttributeByName(name) : nullptr;
}

// Reads the override level alone, so that an inferred value is compared with what the user typed
// and not with the attribute's own value, which is about to be replaced.
template <class V, class T> bool overrideOf(const IAttribute* attribute, T& value)
{
  return AttributeValue::ReadLevel<V>(AttributeValue::OverrideLevel(attribute), value);
}

bool isBoss(IFeature* feature)
{
  BossAdapter adapter(feature);
  return adapter.GetBoss() != nullptr;
}
} // namespace

// Finds the attribute by name and writes its own value. A differing override is only logged: the
// write still happens and the result does not show the difference. False means that the feature or
// attribute is missing or that the write failed.
bool VolumeCalculatorBase::setInferredDouble(IFeature* feature, const UString& name,
                                             double value) const
{
  IAttribute* attribute = attributeOf(feature, name);
  if (!attribute)
    return false;
  double user = 0.0;
  // The absolute tolerance keeps rounding noise out of the log: an override of 10.0 against an
  // inferred 10.5 is logged, a difference of 1e-12 is not.
  if (overrideOf<IValueDouble>(attribute, user) && std::fabs(user - value) > 1e-10)
    log("Inferred parameter %s value is different than user defined value.", name.utf8());
  return SetDoubleAttributeValue(attribute, value);
}

// Works like setInferredDouble but compares exactly, as integers carry no rounding noise; the bool
// and string variants do the same.
bool VolumeCalculatorBase::setInferredInteger(IFeature* feature, const UString& name,
                                              int value) const
{
  IAttribute* attribute = attributeOf(feature, name);
  if (!attribute)
    return false;
  int user = 0;
  if (overrideOf<IValueInteger>(attribute, user) && user != value)
    log("Inferred parameter %s value is different than user defined value.", name.utf8());
  return SetIntegerAttributeValue(attribute, value);
}

bool VolumeCalculatorBase::setInferredBool(IFeature* feature, const UString& name, bool value) const
{
  IAttribute* attribute = attributeOf(feature, name);
  if (!attribute)
    return false;
  bool user = false;
  if (overrideOf<IValueBool>(attribute, user) && user != value)
    log("Inferred parameter %s value is different than user defined value.", name.utf8());
  return SetBoolAttributeValue(attribute, value);
}

bool VolumeCalculatorBase::setInferredString(IFeature* feature, const UString& name,
                                             const UString& value) const
{
  IAttribute* attribute = attributeOf(feature, name);
  if (!attribute)
    return false;
  UString user;
  if (overrideOf<IValueUString>(attribute, user) && user != value)
    log("Inferred parameter %s value is different than user defined value.", name.utf8());
  return SetUStringAttributeValue(attribute, value);
}

// Fills a gap in the target and never replaces a value. Both attributes must hold the same value
// type, as nothing is converted here. False therefore covers a null side, differing types, a
// target that is already set and a failed read or write; asOverride must be false.
bool VolumeCalculatorBase::copyAttributeValue(IAttribute* target, const IAttribute* source,
                                              bool asOverride)
{
  DBC_ASSERT(!asOverride);
  if (!target || !source || target->GetValueType() != source->GetValueType())
    return false;
  // An own value that is set wins over the source. A caller that wants the source to win has to
  // clear the target first, as inferFeatureParameters does through clearThreadOwnValues.
  const IValue* own = target->GetValue();
  if (own && own->IsSet())
    return false;
  switch (source->GetValueType())
  {
  case IValue::VT_INTEGER:
  {
    int v = 0;
    return GetIntegerAttributeValue(source, v) && SetIntegerAttributeValue(target, v);
  }
  case IValue::VT_DOUBLE:
  {
    double v = 0.0;
    return GetAttributeValue(source, v) && SetDoubleAttributeValue(target, v);
  }
  case IValue::VT_USTRING:
  {
    UString v;
    return GetUStringAttributeValue(source, v) && SetUStringAttributeValue(target, v);
  }
  case IValue::VT_BOOL:
  {
    bool v = false;
    return GetBoolAttributeValue(source, v) && SetBoolAttributeValue(target, v);
  }
  // Points and vectors are not copied, so a target of these types stays as it was.
  case IValue::VT_POINT3:
  case IValue::VT_VECTOR3:
    return false;
  }
  return false;
}

// Estimates both thread diameters from one nominal diameter. On a boss the nominal value is the
// minor diameter and the major one lies 10 percent above it: 10 gives 11 and 10. In a hole the two
// lie 5 percent to either side: 10 gives 10.5 and 9.5.
void VolumeCalculatorBase::inferDiametersFromThread(IFeature* feature, double diameter) const
{
  if (isBoss(feature))
  {
    setInferredDouble(feature, "ThreadMajorDiameter", (2.0 * kThreadFactor + 1.0) * diameter);
    setInferredDouble(feature, "ThreadMinorDiameter", diameter);
    return;
  }
  setInferredDouble(feature, "ThreadMajorDiameter", (1.0 + kThreadFactor) * diameter);
  setInferredDouble(feature, "ThreadMinorDiameter", (1.0 - kThreadFactor) * diameter);
}

// Tells whether the step that the operation machines is the one carrying the thread, by comparing
// the machining feature's THREAD_DIAMETER_NR with the operation's geometry role.
// inferThreadFromFeature takes nothing from the machining feature when this is false.
bool VolumeCalculatorBase::isThreadedStep(IInProcessFeature* feature) const
{
  auto*       machining = feature ? dynamic_cast<IFeature*>(feature->GetFeature()) : nullptr;
  IAttribute* number    = attributeOf(machining, "THREAD_DIAMETER_NR");
  // Without a thread number no step can be ruled out, so the thread applies to whichever step is
  // machined.
  if (!number)
    return true;
  // The number may be stored as a double or as an integer. When neither can be read, wanted stays
  // 0.
  double wanted = 0.0;
  if (!GetAttributeValue(number, wanted))
  {
    int asInteger = 0;
    if (GetIntegerAttributeValue(number, asInteger))
      wanted = asInteger;
  }
  UString role;
  if (!getOperationGeometryRole(feature, role))
    return false;
  const std::string text = role.str();
  const char        last = text.back();
  // The final digit of the role is the step's number: a role ending in 2 matches a
  // THREAD_DIAMETER_NR of 2.
  if (last >= '0' && last <= '9' && std::fabs((last - '0') - wanted) <= 1e-10)
    return true;
  // The bottom role has no digit. It stands for the last step, so it matches when the thread
  // number equals the number of steps, for example 3 on a feature with three steps.
  int steps = 0;
  return text == "FACES_BOTTOM" &&
         FeatureAdapters::GetNumberOfSteps(feature->GetFeature(), steps) &&
         std::fabs(steps - wanted) <= 1e-10;
}

// Copies the machining feature's thread into the in-process feature, attribute by attribute. True
// means that both features have a thread and the step is the threaded one, not that each value was
// found; inferFeatureParameters then skips its fallback, so attributes missing on the machining
// feature stay unset.
bool VolumeCalculatorBase::inferThreadFromFeature(IInProcessFeature* feature,
                                                  IFeature*          machiningFeature,
                                                  double&            tapDrillSize) const
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature || !machiningFeature || !isThreadedStep(feature))
    return false;
  ThreadAdapter   ownAdapter(asFeature), machiningAdapter(machiningFeature);
  IFeatureThread* own   = ownAdapter.GetThread();
  IFeatureThread* given = machiningAdapter.GetThread();
  if (!own || !given)
    return false;
  GetAttributeValue(given->GetTapDrillSize(), tapDrillSize);
  copyAttributeValue(own->GetThreadPitch(), given->GetThreadPitch(), false);
  copyAttributeValue(own->GetThreadLength(), given->GetThreadLength(), false);
  copyAttributeValue(own->GetThreadMajorDiameter(), given->GetThreadMajorDiameter(), false);
  copyAttributeValue(own->GetThreadMinorDiameter(), given->GetThreadMinorDiameter(), false);
  copyAttributeValue(own->GetThreadTableForm(), given->GetThreadTableForm(), false);
  copyAttributeValue(own->GetThreadNrOfStarts(), given->GetThreadNrOfStarts(), false);
  copyAttributeValue(own->GetThreadTapered(), given->GetThreadTapered(), false);
  copyAttributeValue(own->GetThreadTableCallOut(), given->GetThreadTableCallOut(), false);
  copyAttributeValue(own->GetThreadTableRadialEngage(), given->GetThreadTableRadialEngage(), false);
  copyAttributeValue(own->GetThreadTableStandard(), given->GetThreadTableStandard(), false);
  // The copy fails when the two sides store the hand with different types, because
  // copyAttributeValue does not convert. The block below then translates the value into the bool
  // that the in-process feature keeps.
  if (!copyAttributeValue(own->GetThreadRightHanded(), given->GetThreadRightHanded(), false))
  {
    // The machining feature may keep the hand as text or as the host's hand code.
    bool              right = true;
    // Only the texts "Left" and "false" or the code 4 make the thread left-handed. Any other
    // value, or one that cannot be read, leaves it right-handed.
    const IAttribute* hand  = given->GetThreadRightHanded();
    UString           text;
    int               code = 0;
    if (GetUStringAttributeValue(hand, text))
    {
      if (text == UString("Left") || text == UString("false"))
        right = false;
    }
    else if (GetIntegerAttributeValue(hand, code) && code == 4)
      right = false;
    setInferredBool(asFeature, "ThreadRightHanded", right);
  }
  // The form is text on the machining feature but a number on the in-process one, so it goes
  // through the thread table instead of copyAttributeValue. A name the table does not know leaves
  // the own form untouched.
  IAttribute* ownForm   = own->GetThreadForm();
  IAttribute* givenForm = given->GetThreadForm();
  UString     formName;
  int         number = 0;
  if (ownForm && givenForm && GetUStringAttributeValue(givenForm, formName) &&
      lookUpThread(asFeature, formName, number))
    SetIntegerAttributeValue(ownForm, number);
  return true;
}

// The result tells only whether IS_THROUGH gave the answer. Without that attribute, through may
// still be filled from the hole adapter or the feature record while the result stays false, so a
// caller must look at through itself. A boss or a null feature leaves through unchanged.
bool VolumeCalculatorBase::isThrough(IFeature* feature, bool& through) const
{
  if (!feature || isBoss(feature))
    return false;
  if (IAttribute* attribute = feature->GetAttributeByName("IS_THROUGH"))
  {
    bool flag = false;
    int  code = 0;
    if (GetBoolAttributeValue(attribute, flag))
    {
      through = flag;
      return true;
    }
    // When the flag is held as an integer, only code 1 means through.
    if (GetIntegerAttributeValue(attribute, code))
    {
      through = code == 1;
      return true;
    }
    return false;
  }
  auto*                        inProcess = dynamic_cast<IInProcessFeature*>(getFeature());
  std::unique_ptr<HoleAdapter> adapter   = createHoleAdapter(inProcess);
  if (IFeatureHole* hole = adapter ? adapter->GetHole() : nullptr)
    through = hole->IsThrough();
  else if (auto* record = inProcess ? dynamic_cast<NCFEAT*>(inProcess->GetFeature()) : nullptr)
    through = record->IsThrough();
  return false;
}

// Ignores the result of the other overload on purpose, since that can be false although through
// was filled. Starting from false makes a null feature, a boss or an unreadable attribute count as
// not through.
bool VolumeCalculatorBase::isThrough(IFeature* feature) const
{
  bool through = false;
  isThrough(feature, through);
  return through;
}

void VolumeCalculatorBase::setThrough(IFeature* feature, bool through)
{
  SetBoolAttributeValue(attributeOf(feature, "IS_THROUGH"), through);
}

// Empties only the attribute's own value; an override is left alone, which makes this the
// counterpart of removeOverrideValue.
void VolumeCalculatorBase::clearOwnValue(IAttribute* attribute)
{
  if (IValue* own = attribute ? attribute->GetValue() : nullptr)
    own->Clear();
}

// Reaches the attributes through ITypedObject; a feature that does not implement it, or a null
// one, is left unchanged.
void VolumeCalculatorBase::clearAllOwnValues(IFeature* feature)
{
  auto* typed = dynamic_cast<ITypedObject*>(feature);
  if (!typed)
    return;
  std::vector<IAttribute*> attributes;
  typed->GetAttributes(attributes);
  for (IAttribute* attribute : attributes)
    clearOwnValue(attribute);
}

// Prepares a thread for copyAttributeValue, which skips targets that are already set. The tap
// drill size is not in this list, so its own value survives the call. An attribute added to the
// copies in inferThreadFromFeature belongs here too, or its old value would block the new one.
void VolumeCalculatorBase::clearThreadOwnValues(IFeatureThread* thread)
{
  if (!thread)
    return;
  for (IAttribute* attribute :
       {thread->GetThreadPitch(), thread->GetThreadForm(), thread->GetThreadLength(),
        thread->GetThreadMajorDiameter(), thread->GetThreadMinorDiameter(),
        thread->GetThreadRightHanded(), thread->GetThreadTapered(), thread->GetThreadNrOfStarts(),
        thread->GetThreadTableForm(), thread->GetThreadTableCallOut(),
        thread->GetThreadTableStandard(), thread->GetThreadTableRadialEngage()})
    clearOwnValue(attribute);
}

// Chooses by the hole interface of the underlying object. Whatever lacks it, a null feature
// included, gets the boss table.
const ThreadTable* VolumeCalculatorBase::getThreadTable(IFeature* feature)
{
  const bool hole =
      feature && Schema::GetInterface<IFeatureHole>(feature->GetBaseOMObject()) != nullptr;
  return ThreadTableFactory::GetThreadTable(hole ? ThreadTable::kHoleTable
                                                 : ThreadTable::kBossTable);
}

// Follows the operation's entry 7455 to the tool's object. Null stands for no operation, no entry,
// a null tag or an object that is not an ITypedObject; getToolAttribute tries another interface in
// that last case.
ITypedObject* VolumeCalculatorBase::getToolAttributes(const OPR* operation)
{
  tag_t set = NULL_TAG;
  if (!operation || !operation->ask_eid_value(7455, &set) || set == NULL_TAG)
    return nullptr;
  return dynamic_cast<ITypedObject*>(OM_ask_object_of_tag(set));
}

// The tool's data can sit in a typed object or in an attribute set. The typed object is asked
// first and its answer is final: if it lacks the name, the set is not tried.
const IAttribute* VolumeCalculatorBase::getToolAttribute(const OPR* operation, const UString& name)
{
  if (const ITypedObject* tool = getToolAttributes(operation))
    return tool->GetAttribute(name);
  tag_t set = NULL_TAG;
  if (!operation || !operation->ask_eid_value(7455, &set) || set == NULL_TAG)
    return nullptr;
  const auto* attributes = dynamic_cast<const IAttributeSet*>(OM_ask_object_of_tag(set));
  return attributes ? attributes->AskAttribute(name) : nullptr;
}

// In mode 1 the tool defines the thread, and inferFeatureParameters then keeps the thread's own
// values apart from tap drill size and length.
bool VolumeCalculatorBase::isThreadFromTool(const OPR* operation)
{
  int mode = 0;
  return GetIntegerAttributeValue(getToolAttribute(operation, UString("FeatureDefinitionMode")),
                                  mode) &&
         mode == 1;
}

// Unlike copyAttributeValue this replaces an own value that is already set, and it goes through
// the setInferred methods so that a differing override is logged. False also covers the case where
// target and source are already equal and nothing needs writing.
bool VolumeCalculatorBase::inferParameterFromAttribute(IFeature* feature, IAttribute* target,
                                                       const IAttribute* source) const
{
  if (!feature || !target || !source || target->GetValueType() != source->GetValueType() ||
      target->IsEqual(source))
    return false;
  // The value is written by name and not through the target pointer, so target has to be an
  // attribute of this feature.
  const UString name = target->GetName();
  switch (source->GetValueType())
  {
  case IValue::VT_INTEGER:
  {
    int v = 0;
    return GetIntegerAttributeValue(source, v) && setInferredInteger(feature, name, v);
  }
  case IValue::VT_DOUBLE:
  {
    double v = 0.0;
    return GetAttributeValue(source, v) && setInferredDouble(feature, name, v);
  }
  case IValue::VT_USTRING:
  {
    UString v;
    return GetUStringAttributeValue(source, v) && setInferredString(feature, name, v);
  }
  case IValue::VT_BOOL:
  {
    bool v = false;
    return GetBoolAttributeValue(source, v) && setInferredBool(feature, name, v);
  }
  default:
    return false;
  }
}

// The same name is looked up on the tool and on the feature; if either lacks it, nothing is
// written and the result is false.
bool VolumeCalculatorBase::inferFromToolAttributes(IFeature* feature, OPR* operation,
                                                   const UString& name) const
{
  const IAttribute* source = getToolAttribute(operation, name);
  return source && feature &&
         inferParameterFromAttribute(feature, feature->GetAttributeByName(name), source);
}

// Fills the feature's unset attributes from the tool's attributes of the same name. True means
// that the feature has a thread and the operation has a tool, even when no value was copied.
bool VolumeCalculatorBase::inferThreadFromTool(IFeature* feature, OPR* operation) const
{
  ThreadAdapter adapter(feature);
  tag_t         tool = NULL_TAG;
  if (!adapter.GetThread() || !operation || !operation->ask_eid_value(7455, &tool) ||
      tool == NULL_TAG)
    return false;
  for (const char* name : {"Diameter_1", "Depth", "Height", "ThreadPitch", "FeatureDefinitionMode",
                           "ThreadForm", "ThreadTableForm", "ThreadRightHanded", "ThreadTapered"})
    copyAttributeValue(feature->GetAttributeByName(name),
                       getToolAttribute(operation, UString(name)), false);
  return true;
}

// Drops what the user typed and leaves the own value in place. Attributes without override support
// are skipped.
void VolumeCalculatorBase::removeOverrideValue(IAttribute* attribute)
{
  auto* overridable = attribute ? dynamic_cast<IAttributeOverride*>(attribute) : nullptr;
  if (IValue* value = overridable ? overridable->GetOverrideValue() : nullptr)
    value->Clear();
}

// Applies only to an in-process feature that takes its depth from the model; in other cases the
// typed diameters stay in force.
void VolumeCalculatorBase::removeDiameterOverrides() const
{
  auto* inProcess = dynamic_cast<IInProcessFeature*>(getFeature());
  if (!inProcess || !usesModelDepth(inProcess))
    return;
  for (const char* name : {"Diameter_1", "START_DIAMETER"})
    removeOverrideValue(getFeature()->GetAttributeByName(name));
}

bool VolumeCalculatorBase::hasFilteredAttributes(IFeature* feature)
{
  const auto* asFeature = dynamic_cast<const Feature*>(feature);
  if (!asFeature)
    return false;
  std::vector<IAttribute*> attributes;
  asFeature->GetFilteredAttributes(
      attributes,
      Fbm::FilterFactory::MakeFilter(Fbm::FilterFactory::FILTER_FEATURE_ATTRIBUTE, "", true));
  return !attributes.empty();
}

// Works out the cone that a tool of the given full angle cuts at the rim of a cylindrical hole:
// inner is the hole's diameter, outer the diameter at the top. Outputs are written only for a
// cylindrical face.
bool VolumeCalculatorBase::inferCylinderParameters(tag_t face, IFeature* feature, OPR* operation,
                                                   double diameter, double angle, double& depth,
                                                   double& outer, double& inner) const
{
  if (getFaceType(face) != kCylinderSurface)
    return false;
  double toolAngle = 0.0;
  getToolTipAngle(feature, operation, true, toolAngle); // reports an invalid angle only
  // Dividing by 360 halves the full angle and turns degrees into radians. With diameter 10, depth
  // 2 and 90 degrees, t is 1 and outer becomes 10 + 2 * 2 * 1 = 14.
  const double t = std::tan(angle * std::numbers::pi / 360.0);
  outer          = diameter + 2.0 * depth * t;
  inner          = diameter;
  if (dynamic_cast<const HoleDrilling*>(operation))
  {
    double tool = 0.0;
    // A drilling tool cannot cut wider than itself, so outer is limited to its diameter and depth
    // becomes that of a full cone of this width. A tool of 12 at 90 degrees gives outer 12 and
    // depth 12 / 2 / 1 = 6.
    if (getToolEffectiveDiameter(feature, operation, tool) && outer > tool + 1e-10)
    {
      outer = tool;
      depth = tool / 2.0 / t;
    }
    // A drilled cone ends in a point unless the tool reports a tip diameter; for a chamfer hole
    // inner stays 0.
    inner          = 0.0;
    double     tip = 0.0;
    const bool chamfer =
        feature && Schema::GetInterface<IChamferHole>(feature->GetBaseOMObject()) != nullptr;
    if (!chamfer && getToolTipDiameter(feature, operation, tip))
      inner = tip;
  }
  return false;
}

// Measures a conical face: its height along the feature's axis, its full angle, its largest
// circular edge as top, and the bottom diameter that follows from these. Some outputs may already
// be written when it returns false, so they count only on true.
bool VolumeCalculatorBase::inferConeParameters(tag_t face, IFeature* feature, OPR* operation,
                                               double& depth, double& top, double& bottom,
                                               double& angle, bool& flag) const
{
  if (!feature || getFaceType(face) != kConeSurface)
    return false;
  Math::Vector3 z(0.0, 0.0, 1.0);
  if (!feature->GetAxisZ(z))
    z = Math::Vector3(0.0, 0.0, 1.0);
  // The cone's height along the feature's axis.
  Math::Point3 origin, high, low;
  feature->GetPosition(origin);
  // The extent is measured in kernel units: the origin is multiplied by the scale factor on the
  // way in and the height divided by it on the way out. Both have to change together.
  const double s        = vksfac();
  double       range[2] = {0.0, 0.0};
  getFacesExtent({face}, Math::Point3(origin[0] * s, origin[1] * s, origin[2] * s), z, range, high,
                 low);
  depth              = std::fabs(range[1] - range[0]) / s;
  const tag_t kernel = getPrototypes({face}).front();
  double      half = 0.0, axis[3] = {0.0, 0.0, 0.0};
  int         type = 0;
  if (VK_face_ask_data(kernel, &type, nullptr, axis, nullptr, nullptr, &half, nullptr) != 0)
    return false;
  // The kernel gives the half angle in radians; the factor is 2 * 180 / pi and yields the full
  // angle in degrees, so pi / 4 becomes 90.
  angle      = half * 114.59155902616465;
  // True when the face's axis points along the feature's axis rather than against it; axes at
  // right angles count as false.
  flag       = axis[0] * z[0] + axis[1] * z[1] + axis[2] * z[2] > 1e-6;
  top        = 0.0;
  bool found = false;
  // The widest circular edge is the top of the cone. A cone with no measurable circular edge has
  // no usable top and fails below.
  for (const tag_t edge : getFaceEdges(face))
  {
    double diameter = 0.0;
    if (getCircularEdgeDiameter(edge, diameter) && diameter > top + 1e-10)
    {
      top   = diameter;
      found = true;
    }
  }
  if (!found)
    return false;
  // The cone narrows by twice the depth times the tangent of the half angle: top 20, depth 5 and
  // 90 degrees give 20 - 2 * 5 * 1 = 10.
  bottom = top - 2.0 * depth * std::tan(angle * std::numbers::pi / 360.0);
  // When drilling a chamfer hole the tool's tip sets the bottom instead of the face, with 0 for a
  // tool that reports no tip diameter.
  if (Schema::GetInterface<IChamferHole>(feature->GetBaseOMObject()) &&
      dynamic_cast<const HoleDrilling*>(operation))
  {
    double tip = 0.0;
    bottom     = getToolTipDiameter(feature, operation, tip) ? tip : 0.0;
  }
  return true;
}

// Reads size, depth, position and axes independently and keeps whatever could be read, but returns
// true only when all four are there. Position and axes that cannot be read keep the caller's
// values, so the caller must initialise them.
bool VolumeCalculatorBase::getHoleDataFromInterrogator(const IEntityInterrogator* interrogator,
                                                       tag_t, double& diameter, double& depth,
                                                       Math::Point3& position, Math::Vector3& x,
                                                       Math::Vector3& y, Math::Vector3& z)
{
  if (!interrogator)
    return false;
  EntityThread thread;
  double       p[3], ax[3], az[3];
  const bool   measured = interrogator->GetDepth(depth);
  // Thread data goes first, and its diameter is used; the plain diameter is asked only when the
  // entity has no thread.
  bool         sized    = interrogator->GetThreadData(thread);
  if (sized)
    diameter = thread.diameter;
  else
    sized = interrogator->GetDiameter(diameter);
  const bool placed = interrogator->GetPosition(p);
  const bool turned = interrogator->GetAxisX(ax) && interrogator->GetAxisZ(az);
  if (placed)
    position = Math::Point3(p[0], p[1], p[2]);
  if (turned)
  {
    x = Math::Vector3(ax[0], ax[1], ax[2]);
    z = Math::Vector3(az[0], az[1], az[2]);
    // y is the cross product of z and x, which keeps the frame right-handed: z (0,0,1) and x
    // (1,0,0) give y (0,1,0).
    y = Math::Vector3(az[1] * ax[2] - az[2] * ax[1], az[2] * ax[0] - az[0] * ax[2],
                      az[0] * ax[1] - az[1] * ax[0]);
  }
  return measured && sized && placed && turned;
}

// Takes the thread from the measured entity when that carries one. Otherwise, for an in-process
// feature only, it fills from the tool and then estimates from diameter and depth. True means that
// the entity or the tool was used, not a mere estimate.
bool VolumeCalculatorBase::inferThreadParameters(IFeature* feature, OPR* operation,
                                                 const IEntityInterrogator* interrogator) const
{
  if (!feature)
    return false;
  EntityThread thread;
  auto*        inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (interrogator && interrogator->GetThreadData(thread))
  {
    setInferredDouble(feature, "Diameter_1", thread.diameter);
    setInferredDouble(feature, "ThreadMajorDiameter", thread.majorDiameter);
    setInferredDouble(feature, "ThreadMinorDiameter", thread.minorDiameter);
    setInferredDouble(feature, "ThreadPitch", thread.pitch);
    setInferredDouble(feature, "ThreadLength", thread.length);
    setInferredBool(feature, "ThreadRightHanded", thread.rightHanded);
    setInferredBool(feature, "ThreadTapered", thread.tapered);
    setInferredInteger(feature, "ThreadNrOfStarts", thread.starts);
    setInferredString(feature, "ThreadTableCallOut", thread.callOut);
    // ThreadForm holds text on a feature that is not in-process and the table's number on one that
    // is. A form missing from the table is not written.
    int form = 0;
    if (!inProcess)
      setInferredString(feature, "ThreadForm", thread.form);
    else if (lookUpThread(feature, thread.form, form))
      setInferredInteger(feature, "ThreadForm", form);
    return true;
  }
  if (!inProcess)
    return false;
  // The tool goes first because its copy fills only unset attributes, while the setInferred calls
  // further down overwrite.
  const bool                   fromTool = inferThreadFromTool(feature, operation);
  std::unique_ptr<HoleAdapter> adapter  = createHoleAdapter(inProcess);
  IFeatureHole*                hole     = adapter ? adapter->GetHole() : nullptr;
  double                       diameter = 0.0, depth = 0.0;
  if (hole)
  {
    GetAttributeValue(hole->GetDiameter(), diameter);
    hole->GetDepthValue(depth);
  }
  // The interrogator is asked only when the hole gave no diameter; a failed query is reset to 0 so
  // that the test before inferDiametersFromThread rejects it.
  if (diameter < 1e-10 && interrogator && !interrogator->GetDiameter(diameter))
    diameter = 0.0;
  // A drilled hole gets the size of its drill, so the tool's diameter replaces the one found so
  // far. A drill of 8 leads to thread diameters of 8.4 and 7.6 in a hole.
  double tool = 0.0;
  if (dynamic_cast<const HoleDrilling*>(operation) && getToolDiameter(feature, operation, tool))
    diameter = tool;
  if (diameter > 1e-10)
    inferDiametersFromThread(feature, diameter);
  if (depth < 1e-10 && interrogator && !interrogator->GetDepth(depth))
    depth = 0.0;
  if (depth > 1e-10)
    setInferredDouble(feature, "ThreadLength", depth);
  setInferredBool(feature, "ThreadRightHanded", true);
  return fromTool;
}

// First settles diameter, depth and frame, then the thread. The result speaks only of the first
// part: it is false when the entity had to be measured and an answer was missing, while a thread
// that cannot be inferred does not change it.
bool VolumeCalculatorBase::inferFeatureParameters(tag_t entity, OPR* operation, tag_t referenceCsys,
                                                  double& diameter, double& depth, CSYS_s& csys)
{
  IFeature* feature   = getFeature();
  auto*     inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (!feature)
    return false;
  // The hole the operation machines gives the frame when it is known.
  const bool framed = inProcess && getFeatureCsys(inProcess, diameter, depth, csys);

  auto*       machining = inProcess ? dynamic_cast<IFeature*>(inProcess->GetFeature()) : nullptr;
  tag_t       reference = referenceCsys;
  const auto* machiningCsys = machining ? machining->GetCoordinateSystem() : nullptr;
  // For an in-process feature the machining feature's coordinate system replaces the caller's
  // reference, and without one there is no reference at all.
  if (inProcess)
    reference = machiningCsys ? machiningCsys->Tag() : NULL_TAG;
  else if (int axis = 0; operation && operation->ask_int_value(280, &axis) && axis == 29)
    reference = NULL_TAG; // a tool axis of any direction has no side to be seen from
  const IEntityInterrogator* interrogator = getEntityInterrogator(entity, reference);

  bool answered = true;
  if (!framed && interrogator)
  {
    std::vector<tag_t> faces;
    if (auto* geometry = dynamic_cast<IGeometry*>(feature))
      geometry->GetFaces(faces);
    // Only the one entity is measured, so a feature with several faces gets a diagnostic and the
    // work goes on.
    if (faces.size() > 1)
      addDiagnostic(feature, 1, 3935050);
    Math::Point3  position;
    Math::Vector3 x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0), z(0.0, 0.0, 1.0);
    answered =
        getHoleDataFromInterrogator(interrogator, entity, diameter, depth, position, x, y, z);
    // The y axis is built again from z and x and scaled to length 1. When the two are almost
    // parallel the length is near 0, and the division is skipped.
    Math::Vector3 ay(z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2],
                     z[0] * x[1] - z[1] * x[0]);
    const double  length = std::sqrt(ay[0] * ay[0] + ay[1] * ay[1] + ay[2] * ay[2]);
    if (length > 1e-12)
      ay = Math::Vector3(ay[0] / length, ay[1] / length, ay[2] / length);
    csys = CSYSUtils::MakeCsys(position, x, ay);
    // A machining feature is aligned to the operation's coordinate system. An in-process feature
    // whose sense differs from the default has its frame shifted by the hole's depth, so depth
    // must be known before this step.
    if (dynamic_cast<IMachiningFeature*>(feature))
      alignFeatureToMcs(operation, csys);
    else if (inProcess && inProcess->GetSenseStatus() != inProcess->GetDefaultSense())
      csys = CSYSUtils::OffsetCsys(csys, depth);
  }

  if (inProcess)
  {
    ThreadAdapter   ownAdapter(feature);
    IFeatureThread* own = ownAdapter.GetThread();
    if (!own)
      return answered;
    ThreadAdapter   machiningAdapter(machining);
    IFeatureThread* given = machining ? machiningAdapter.GetThread() : nullptr;
    // With a thread defined by the tool, only tap drill size and length are renewed from the
    // machining feature. They are cleared first because copyAttributeValue would keep old values,
    // and they stay empty when the machining feature has no thread.
    if (isThreadFromTool(operation))
    {
      clearOwnValue(own->GetTapDrillSize());
      clearOwnValue(own->GetThreadLength());
      if (given)
      {
        copyAttributeValue(own->GetTapDrillSize(), given->GetTapDrillSize(), false);
        copyAttributeValue(own->GetThreadLength(), given->GetThreadLength(), false);
      }
      return answered;
    }
    // Clearing has to come before the copy: values left from an earlier run would count as set and
    // block the machining feature's new ones. Overrides are not touched.
    clearThreadOwnValues(own);
    double tapDrillSize = 0.0;
    if (inferThreadFromFeature(inProcess, machining, tapDrillSize))
      return answered;
  }
  // Reached by features that are not in-process and by those whose machining feature gave no
  // thread for this step.
  inferThreadParameters(feature, operation, interrogator);
  return answered;
}

// Translates a form's name into its number in the table that fits the feature, hole or boss. False
// when the table is absent or does not know the name.
bool VolumeCalculatorBase::lookUpThread(IFeature* feature, const UString& text, int& number)
{
  const ThreadTable* table = getThreadTable(feature);
  DBC_ASSERT(table != nullptr);
  return table && table->AskFormNumber(text, &number);
}
} // namespace Vorn::Cam
