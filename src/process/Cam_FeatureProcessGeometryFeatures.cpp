// Geometry features of created operations: the in-process feature that binds a machining feature
// to the operation (or feature-based group) machining it, as the rule engine's geometry-feature
// object describes it: through or blind, attribute values that differ from the feature's, its
// frame, and the face or edge it is linked to. Frames are in part units; a frame is kept relative
// to its feature so that the further features of a group get the same offset and tilt.
#include "process/Cam_FeatureProcessGeneration.h"

#include "process/Cam_AttributeValue.h"
#include "process/Cam_ProcessValueFunctions.h"

#include "cam/Opr.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/Cam_IFeatureSet.h"
#include "feature_sets/Cam_IFeatureSetMutator.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureLink.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "kernel/EntityInterrogator.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "sys/Assert.h"
#include "sys/Debug.h"
#include "sys/L10N.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
// Kind under which each rule engine query here asks for the geometry feature object: the parameter
// list, the integer, double and string values, the position and both orientations. They all
// describe one object, so they have to share this value.
constexpr int    kGeometryFeatureKind = 16;
// Index under which a target that is not itself a FeatureGeometry holds the tag of its feature
// set; CopyGeometryFeature reads it.
constexpr int    kFeatureSetIndex     = 7239;
// Lengths at or below this count as zero, so that makeCoordinateSystem does not divide by them.
constexpr double kDegenerate          = 1e-12;

using Math::Point3;
using Math::Vector3;

// Axes are expected to be unit length, mutually perpendicular and right-handed. The struct
// enforces none of this, so frames are built by makeCoordinateSystem or copied from one that was.
// mapToFeatureCoordinates depends on it: only with such axes are plain dot products the
// coordinates in the frame.
struct Frame
{
  Point3  origin;
  Vector3 x, y, z;
};

Vector3 cross(const Vector3& a, const Vector3& b)
{
  return Vector3(a.Y() * b.Z() - a.Z() * b.Y(), a.Z() * b.X() - a.X() * b.Z(),
                 a.X() * b.Y() - a.Y() * b.X());
}
double dot(const Vector3& a, const Vector3& b)
{
  return a.X() * b.X() + a.Y() * b.Y() + a.Z() * b.Z();
}
double length(const Vector3& a)
{
  return std::sqrt(dot(a, a));
}
Vector3 scaled(const Vector3& a, double f)
{
  return Vector3(a.X() * f, a.Y() * f, a.Z() * f);
}
Vector3 sum(const Vector3& a, const Vector3& b)
{
  return Vector3(a.X() + b.X(), a.Y() + b.Y(), a.Z() + b.Z());
}

// Y = Z x X; the rows come from Y and Z. With X along Z (no Y) the frame is built from Z alone,
// its X along the world axis least parallel to Z.
Frame makeCoordinateSystem(const Point3& origin, const Vector3& xAxis, const Vector3& zAxis)
{
  Frame   frame;
  frame.origin = origin;
  const double zLength = length(zAxis);
  // A Z axis of no length is replaced by the world Z instead of being divided by zero.
  Vector3      z       = zLength > kDegenerate ? scaled(zAxis, 1.0 / zLength) : Vector3(0, 0, 1);
  Vector3      y       = cross(z, xAxis);
  // The cross product vanishes when X is parallel to Z or has no length. For Z (0,0,1) and X
  // (0,0,5) it is (0,0,0); the world X is then used, giving Y (0,1,0) and X (1,0,0).
  if (length(y) <= kDegenerate)
  {
    // With |z.X| below 0.9 the cross product with the world X is at least about 0.43 long, so the
    // division below is sound. Otherwise Z is close to the world X and the world Y is nearly
    // perpendicular to it.
    const Vector3 world = std::abs(z.X()) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    y                   = cross(z, world);
  }
  y       = scaled(y, 1.0 / length(y));
  // X is computed anew, not copied, which drops the part of the given X that runs along Z. For Z
  // (0,0,1) and X (1,0,1), Y is (0,1,0) and X becomes (1,0,0). It needs no scaling because Y and Z
  // are perpendicular unit vectors.
  frame.x = cross(y, z);
  frame.y = y;
  frame.z = z;
  return frame;
}

Vector3 toVector(const Point3& p)
{
  return Vector3(p.X(), p.Y(), p.Z());
}

std::string nameOf(const PARAM* object)
{
  return object ? object->GetName().to_locale() : std::string();
}

// Every attribute of the object with its value, between two rules of dashes, at debug level 3.
void printAttributes(FeatureProcessDebug* debug, const ITypedObject* object)
{
  if (!object)
    return;
  const std::string rule(80, '-');
  FeatureProcessDebug::Print(debug, 3, "%s", rule.c_str());
  std::vector<IAttribute*> attributes;
  object->GetAttributes(attributes);
  for (const IAttribute* attribute : attributes)
  {
    if (!attribute)
      continue;
    const std::string name = attribute->GetName().to_locale();
    int               integer = 0;
    bool              logical = false;
    double            number  = 0.0;
    UString           text;
    Point3            point;
    Vector3           vector;
    // The readers are tried in turn and the first that accepts the attribute decides how it is
    // printed, so their order matters wherever more than one could accept it.
    if (GetIntegerAttributeValue(attribute, integer))
      FeatureProcessDebug::Print(debug, 3, "%s: %d", name.c_str(), integer);
    else if (GetBoolAttributeValue(attribute, logical))
      FeatureProcessDebug::Print(debug, 3, "%s: %d", name.c_str(), logical ? 1 : 0);
    else if (GetAttributeValue(attribute, number))
      FeatureProcessDebug::Print(debug, 3, "%s: %f", name.c_str(), number);
    else if (GetUStringAttributeValue(attribute, text))
      FeatureProcessDebug::Print(debug, 3, "%s: %s", name.c_str(), text.to_locale().c_str());
    else if (GetPoint3AttributeValue(attribute, point))
      FeatureProcessDebug::Print(debug, 3, "%s: ( %f, %f, %f )", name.c_str(), point.X(), point.Y(),
                                 point.Z());
    else if (GetVector3AttributeValue(attribute, vector))
      FeatureProcessDebug::Print(debug, 3, "%s: ( %f, %f, %f )", name.c_str(), vector.X(),
                                 vector.Y(), vector.Z());
    else
      FeatureProcessDebug::Print(debug, 3, "%s: N/A", name.c_str());
  }
  FeatureProcessDebug::Print(debug, 3, "%s", rule.c_str());
}

// What the user who debugs the process sees of a geometry feature once it is set.
void printGeometryFeature(FeatureProcessDebug* debug, const PARAM* target, const IFeature* feature)
{
  if (RDEBUG_ask_flag("Cam_FeatureProcess", 0) < 1)
    return;
  FeatureProcessDebug::Print(debug, 3, "Feature geometry attributes of %s",
                             target ? target->GetName().to_locale().c_str() : "");
  printAttributes(debug, dynamic_cast<const ITypedObject*>(feature));
}

// The link types a candidate of the feature is compared by.
int geometryTypeOf(tag_t entity)
{
  return IEntityInterrogator::GetGeometryTypeOfEntity(entity);
}
} // namespace

namespace
{
// Faces of the feature by how strongly they say what it is, then its edges.
std::vector<tag_t> linkCandidates(const IFeature* feature)
{
  std::vector<tag_t> faces, edges;
  // A feature that offers no IGeometry yields an empty list, and linkFeatureGeometry then inserts
  // no link.
  if (const auto* geometry = dynamic_cast<const IGeometry*>(feature))
  {
    geometry->GetFaces(faces);
    geometry->GetEdges(edges);
  }
  // Lower ranks come first, and the stable sort keeps faces of equal rank in the order GetFaces
  // gave them. The edges are appended after sorting, so an edge is reached only if no face was
  // taken.
  std::stable_sort(faces.begin(), faces.end(),
                   [](tag_t a, tag_t b) { return GetFaceTypeRank(a) < GetFaceTypeRank(b); });
  faces.insert(faces.end(), edges.begin(), edges.end());
  return faces;
}

// Links the in-process feature to at most one face or edge of the feature: the first candidate
// whose type fits. A null feature, or an in-process feature that takes no links, is left as it is.
void linkFeatureGeometry(IFeature* inProcess, const IFeature* feature, IFeature* reference)
{
  auto* link = dynamic_cast<IFeatureLink*>(inProcess);
  if (!link || !feature)
    return;
  // Zero stands for no particular type. It stays zero without a reference, as when
  // SetGeometryFeature calls, and the first candidate with a nonzero type is then taken.
  int wanted = 0;
  if (auto* referenceLink = dynamic_cast<IFeatureLink*>(reference))
    for (int i = 0; i < referenceLink->GetLinkCount() && wanted == 0; ++i)
      if (OM::TaggedObject* linked = referenceLink->GetLink(i))
        wanted = geometryTypeOf(linked->Tag());
  for (const tag_t candidate : linkCandidates(feature))
  {
    const int type = geometryTypeOf(candidate);
    if (wanted == 0 ? type != 0 : type == wanted)
    {
      if (auto* object = OM::TagToTypedPointer<OM::TaggedObject>(candidate))
        link->InsertLink(object);
      return;
    }
  }
}

// Only the origin, X and Y are handed over; Z is implied, being X cross Y in a right-handed frame.
// The call works on local copies, so the caller's frame stays unchanged.
bool setFeatureCoordinateSystem(IFeature* inProcess, const Frame& frame)
{
  Point3  origin = frame.origin;
  Vector3 x = frame.x, y = frame.y;
  return inProcess && inProcess->SetCoordinateSystem(origin, x, y);
}

// The feature must not be null; the callers check that beforehand. The axes are preset to world X
// and Z, which remain if a getter leaves its argument untouched, and makeCoordinateSystem then
// squares them up.
Frame featureFrame(const IFeature* feature)
{
  Point3  position;
  Vector3 x(1, 0, 0), z(0, 0, 1);
  feature->GetPosition(position);
  feature->GetAxisX(x);
  feature->GetAxisZ(z);
  return makeCoordinateSystem(position, x, z);
}

// The frame expressed in the feature's own frame: origin and rows relative to it.
bool mapToFeatureCoordinates(const IFeature* feature, const Frame& frame,
                             FeatureProcessGeneration::GeometryFeatureFrame& result)
{
  if (!feature)
    return false;
  const Frame   base   = featureFrame(feature);
  const Vector3 offset = sum(toVector(frame.origin), scaled(toVector(base.origin), -1.0));
  const Vector3 rows[3] = {frame.x, frame.y, frame.z};
  // Projecting on the base axes gives the coordinates in the feature's frame. With the base at
  // (10,0,0), its X along (0,1,0) and its Y along (-1,0,0), a frame origin of (10,5,0) has the
  // offset (0,5,0) and is kept as (5,0,0).
  result.origin[0]      = dot(offset, base.x);
  result.origin[1]      = dot(offset, base.y);
  result.origin[2]      = dot(offset, base.z);
  for (int r = 0; r < 3; ++r)
  {
    result.axes[r][0] = dot(rows[r], base.x);
    result.axes[r][1] = dot(rows[r], base.y);
    result.axes[r][2] = dot(rows[r], base.z);
  }
  return true;
}

// The in-process feature says whether its hole goes through as the operation machines it; one
// that does not carry the flag yet is given it.
void setThroughFlag(IFeature* inProcess, bool through)
{
  const UString name("IS_THROUGH");
  if (!inProcess->GetAttributeByName(name))
    if (auto* feature = dynamic_cast<Feature*>(inProcess))
      feature->AddAttributeBoolValue(name, false, through);
  // The attribute is looked up again because it may have been added just above.
  SetBoolOverrideValue(inProcess->GetAttributeByName(name), through);
}

// Picks, among the feature's in-process features, the one whose operation is the target. The cast
// brings both pointers to PARAM before they are compared. Something that is not a machining
// feature, null included, gives null quietly, while a machining feature without a match also
// raises the assertion.
IFeature* findInProcessFeature(IFeature* feature, const PARAM* target)
{
  auto* machining = dynamic_cast<IMachiningFeature*>(feature);
  if (!machining)
    return nullptr;
  std::vector<IInProcessFeature*> inProcess;
  machining->GetInProcessFeatures(inProcess);
  for (IInProcessFeature* candidate : inProcess)
    if (candidate && static_cast<const PARAM*>(candidate->GetOperation()) == target)
      return dynamic_cast<IFeature*>(candidate);
  static_cast<void>(ERROR_ASSERT_MSG(false, "pInprocessFeature != NULL"));
  return nullptr;
}
} // namespace

// Applies the rule's description to the in-process feature and records the resulting frame for
// CopyGeometryFeature. Each return of false comes before the first change, so a refused call
// leaves the in-process feature as it was.
bool FeatureProcessGeneration::SetGeometryFeature(OPR* operation, PARAM* target,
                                                  const std::string& operationId,
                                                  IFeature* feature)
{
  std::string object, className;
  // The second reference is asked for only if the first is not there; without either, the rules
  // describe no geometry feature for this operation.
  if (!m_processGeneration.GetFirstReference(operationId.c_str(), "ZQGeometryFeature", object,
                                             className) &&
      !m_processGeneration.GetFirstReference(operationId.c_str(), "ZQInProcessFeature", object,
                                             className))
    return false;
  // Without a rule's description the reference names the feature itself: nothing to copy.
  if (m_processGeneration.IsFeatureClassKnown(UString(className)))
    return false;
  IFeature* inProcess = findInProcessFeature(feature, target);
  auto*     ipf       = dynamic_cast<IInProcessFeature*>(inProcess);
  // A locked in-process feature is not touched again. The lock set further down has this effect on
  // a later call for the same feature and target.
  if (!ipf || inProcess->IsLocked())
    return false;
  ProcessGeneration::ParameterMap names;
  if (!m_processGeneration.ListParameters(kGeometryFeatureKind, object.c_str(), names))
    return false;
  std::string kind = className;
  std::string tail;
  ProcessGeneration::SplitClassName(kind, tail);
  // A class name without a second part is compared whole. Classes other than the four below leave
  // the through flag alone.
  const std::string cls = tail.empty() ? className : tail;
  if (cls == "HoleBlind" || cls == "HoleBlindThread")
    setThroughFlag(inProcess, false);
  else if (cls == "HoleThrough" || cls == "HoleThroughThread")
    setThroughFlag(inProcess, true);
  ipf->CreateCutVolume();
  const bool changed = SetFeatureGeometryAttributes(target, object, inProcess, names);
  linkFeatureGeometry(inProcess, feature, nullptr);

  Point3     origin;
  Vector3    z(0, 0, 1), x(1, 0, 0);
  const bool ruleOrigin = m_processGeneration.GetPosition(kGeometryFeatureKind, object.c_str(), origin);
  const bool ruleZ = m_processGeneration.GetOrientationD(kGeometryFeatureKind, object.c_str(), z);
  const bool ruleX = m_processGeneration.GetOrientationL(kGeometryFeatureKind, object.c_str(), x);
  // What the rules leave open is taken from the feature, separately for origin, Z and X, so a rule
  // may give only a position and keep the feature's axes. The feature cannot be null here, since
  // findInProcessFeature would have found nothing for it.
  if (!ruleOrigin)
    feature->GetPosition(origin);
  if (!ruleZ)
    feature->GetAxisZ(z);
  if (!ruleX)
    feature->GetAxisX(x);
  // Only an override that was set or a frame value from the rules counts as a definition by the
  // rules. The through flag and the link alone bring neither the warning nor the lock.
  if (changed || ruleOrigin || ruleZ || ruleX)
  {
    const char* warning = System::L10N::Localize(
        "Manufacturing: Create Feature Process -> Rule Based", "CamCreateFeatureProcessAddOnWarning",
        "Operation %s: Add-on's defining Hole or Boss features in the machining rules can be "
        "avoided in many cases. If possible use the Machining Area.",
        nullptr, nullptr);
    LogLine(1, warning, nameOf(operation).c_str());
    inProcess->Lock(true);
  }
  const Frame frame = makeCoordinateSystem(origin, x, z);
  setFeatureCoordinateSystem(inProcess, frame);
  GeometryFeatureFrame relative;
  // Kept by the target's tag, which is how CopyGeometryFeature finds it. If the rules gave no
  // origin or axis, the offset is zero and the axes are those of the feature itself.
  if (target && mapToFeatureCoordinates(feature, frame, relative))
    m_geometryFeatureFrames[target->Tag()] = relative;
  if (auto* omObject = dynamic_cast<OM::Object*>(inProcess))
    UPDATE_log_object_to_update(omObject);
  printGeometryFeature(&m_debug, target, inProcess);
  return true;
}

// Writes the rule's values over the attributes of the same name and returns true if at least one
// override was set. Names that the in-process feature lacks, or whose attribute cannot be
// overridden, are skipped.
bool FeatureProcessGeneration::SetFeatureGeometryAttributes(
    PARAM* target, const std::string& ruleId, IFeature* inProcess,
    const ProcessGeneration::ParameterMap& names)
{
  FeatureProcessDebug::Print(&m_debug, 4, "Set feature geometry attributes for %s",
                             nameOf(target).c_str());
  bool        set = false;
  const char* id  = ruleId.c_str();
  for (const auto& [name, ruleType] : names)
  {
    IAttribute* attribute = inProcess->GetAttributeByName(UString(name));
    if (!attribute || !dynamic_cast<IAttributeOverride*>(attribute))
      continue;
    const IValue::ValueType own   = attribute->GetValueType();
    // The attribute's own type wins over the rule's for integers and booleans: a boolean attribute
    // that the rule lists as type 2 is still read as an integer, and any nonzero value becomes
    // true.
    const int               type  = own == IValue::VT_INTEGER || own == IValue::VT_BOOL ? 1 : ruleType;
    bool                    done  = false;
    bool                    given = true;
    if (type == 1)
    {
      int value = 0;
      given     = m_processGeneration.GetIntegerParameter(kGeometryFeatureKind, id, name.c_str(), value);
      if (given)
        done = own == IValue::VT_BOOL ? SetBoolOverrideValue(attribute, value != 0)
                                      : SetIntegerOverrideValue(attribute, value);
    }
    else if (type == 2)
    {
      double value = 0.0;
      given = m_processGeneration.GetDoubleParameter(kGeometryFeatureKind, id, name.c_str(), value);
      if (given)
        done = SetDoubleOverrideValue(attribute, value);
    }
    else if (type == 3)
    {
      std::string value;
      if (m_processGeneration.GetStringParameter(kGeometryFeatureKind, id, name.c_str(), value))
        done = SetUStringOverrideValue(attribute, UString(value));
      given = true;
    }
    else
      given = false;
    if (!given)
      FeatureProcessDebug::Print(&m_debug, 4, "Overridden value of attribute %s is not set",
                                 name.c_str());
    set = set || done;
  }
  return set;
}

// Moves the geometry feature of the target's set onto another feature. SetGeometryFeature has to
// have run for the same target first if the rule's offset and tilt are to be carried over.
bool FeatureProcessGeneration::CopyGeometryFeature(PARAM* target, IFeature* feature)
{
  if (!target || !feature)
    return false;
  IFeatureSet* set = nullptr;
  if (auto* group = dynamic_cast<FeatureGeometry*>(target))
    set = group->GetFeatureSet();
  else
  {
    // Other targets hold the set only as a tag under the index, so its presence is checked before
    // it is read, and the cast gives null if the tag names something else.
    tag_t held = NULL_TAG;
    if (target->HasIndex(kFeatureSetIndex) && target->ask_eid_value(kFeatureSetIndex, &held))
      set = dynamic_cast<IFeatureSet*>(TAG_ask_pointer_of_tag(held));
  }
  auto* mutator = dynamic_cast<IFeatureSetMutator*>(set);
  if (!set || !mutator)
    return false;
  const std::vector<IFeature*> features = set->GetFeatures();
  if (features.empty() || !features.front())
    return false;
  IFeature* geometryFeature = features.front();
  if (auto* link = dynamic_cast<IFeatureLink*>(geometryFeature); link && link->GetLinkCount() > 0)
    link->RemoveAllLinks();
  const Frame base = featureFrame(feature);
  // Without a recorded frame the geometry feature is placed exactly on the feature's own frame.
  Frame       placed{base.origin, base.x, base.y, base.z};
  const auto  found = m_geometryFeatureFrames.find(target->Tag());
  if (found != m_geometryFeatureFrames.end())
  {
    const GeometryFeatureFrame& r = found->second;
    // Reverses mapToFeatureCoordinates: the kept numbers are multiplied by this feature's axes and
    // added up. A kept origin of (5,0,0) on a feature at (50,20,0) with world axes gives
    // (55,20,0).
    const auto along = [&](const double* c)
    { return sum(sum(scaled(base.x, c[0]), scaled(base.y, c[1])), scaled(base.z, c[2])); };
    const Vector3 origin = sum(toVector(base.origin), along(r.origin));
    placed = makeCoordinateSystem(Point3(origin.X(), origin.Y(), origin.Z()), along(r.axes[0]),
                                  along(r.axes[2]));
  }
  setFeatureCoordinateSystem(geometryFeature, placed);
  linkFeatureGeometry(geometryFeature, feature, geometryFeature);
  mutator->InsertFeature(geometryFeature);
  printGeometryFeature(&m_debug, target, geometryFeature);
  return true;
}
} // namespace Vorn::Cam
