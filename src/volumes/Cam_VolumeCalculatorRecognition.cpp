// The knowledge engine on computed volumes: features found on the inferred body correct the
// in-process feature, and hole segments found on a hole's body become its sub-features.
#include "volumes/Cam_VolumeCalculatorInfer.h"

#include "cam/CamModuleRoot.h"
#include "engine/Cam_FbmEngine.h"
#include "engine/Cam_FbmEngineExchangers.h"
#include "fbm/QivClass.h"
#include "fbm/QivException.h"
#include "fbm/QivFbm.h"
#include "fbm/QivList.h"
#include "fbm/QivProperties.h"
#include "fbm/QivValues.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/vk.h"
#include "part/Part.h"
#include "part/Toler.h"
#include "process/Cam_AttributeValue.h"
#include "recognition/Cam_FeatureRecognizer.h"
#include "sys/Assert.h"

#include <cmath>
#include <list>

namespace Vorn::Cam
{
namespace
{
// A zero vector stands for "no direction given"; findFeaturesWithDirections turns it into a null
// pointer.
bool isZero(const Math::Vector3& v)
{
  return std::fabs(v[0]) <= 1e-12 && std::fabs(v[1]) <= 1e-12 && std::fabs(v[2]) <= 1e-12;
}

// May return null, and the searches and the export below then give empty results instead of
// failing.
FeatureRecognizer* recognizer()
{
  // Only a recogniser the session has already started searches; none is made for the search.
  CAM_module_root* root = PART_ask_cam_module_root();
  return root ? dynamic_cast<FeatureRecognizer*>(root->GetFeatureRecognizer(false)) : nullptr;
}

// The matrix holds one axis per row: row 0 is X, and row 2 reads elements 6, 7 and 8 as Z.
Math::Vector3 axisOf(const IFeature* feature, int row)
{
  const CSYS_s csys = CSYSUtils::GetFeatureCsys(feature);
  return Math::Vector3(csys.matrix[3 * row], csys.matrix[3 * row + 1], csys.matrix[3 * row + 2]);
}
} // namespace

// ---- VolumeCalculatorBase: the engine's search and export ----

std::vector<QivFbmFeature*>
VolumeCalculatorBase::findFeaturesWithDirections(const std::vector<tag_t>&   faces,
                                                 const std::vector<UString>& types,
                                                 const Math::Vector3& x, const Math::Vector3& z)
{
  FeatureRecognizer* engine = recognizer();
  if (!engine || faces.empty())
    return {};
  // The engine takes Z before X, the reverse of this method's own parameters. A null pointer
  // leaves that direction unconstrained. The features come back linked for the caller, who has to
  // purge them.
  return engine->FindFbmFeatureWithDirections(faces, types, isZero(z) ? nullptr : &z,
                                              isZero(x) ? nullptr : &x, AllowReverse());
}

std::vector<QivFbmFeature*>
VolumeCalculatorBase::findFeaturesInDirection(const std::vector<tag_t>& faces, const UString& type,
                                              const Math::Vector3& direction,
                                              const Math::Vector3& x)
{
  Cam::FbmEngine* engine = recognizer() ? FeatureRecognizer::GetRootFbmEngine() : nullptr;
  if (!engine || faces.empty())
    return {};
  // The engine reads the features from the tool's side (its access, against the direction), and
  // a feature lies in the direction when its Z axis runs along it.
  QivProperties properties;
  // For a search along (0,0,-1) the engine is given (0,0,1), the same reversed vector that the
  // match below uses.
  properties.set(4, new QivUVector3(QivXYZ{-direction[0], -direction[1], -direction[2]}));
  QivObjList<QivFbmFeature*> found;
  engine->findFeatures({type.utf8()}, faces, properties, found);
  std::vector<QivFbmFeature*> along;
  const Math::Vector3         against(-direction[0], -direction[1], -direction[2]);
  for (QivFbmFeature* feature : found)
    if (FeatureRecognizer::MatchesFbmFeatureDirections(feature, &against, &x))
    {
      // The extra link keeps a matching feature alive after the local list goes away. The caller
      // takes over that link and must purge it, as SplitIntoHoleSegments does.
      feature->link();
      along.push_back(feature);
    }
  return along;
}

// Returns the tags the exchanger reports as made; the result is empty without an engine, an
// exchanger or a feature.
std::vector<tag_t> VolumeCalculatorBase::exportSubFeatures(IFeature* feature,
                                                           const std::vector<QivFbmFeature*>& found)
{
  Cam::FbmEngine*     engine    = recognizer() ? FeatureRecognizer::GetRootFbmEngine() : nullptr;
  FbmObjectExchanger* exchanger = engine ? engine->getObjectExchanger() : nullptr;
  std::vector<tag_t>  made;
  if (!exchanger || !feature)
    return made;
  exchanger->exportSubFeatures(feature, std::list<QivFbmFeature*>(found.begin(), found.end()),
                               made);
  return made;
}

// Both values are written to the segment even when the feature lacks them, as false and 0.0. The
// explicit resets discard whatever a failed read may have left in the variables.
void VolumeCalculatorBase::copySegmentAttributes(IFeature* feature, IFeature* segment) const
{
  if (!feature || !segment)
    return;
  bool   through = false;
  double angle   = 0.0;
  if (!GetBoolAttributeValue(feature->GetAttributeByName("IS_THROUGH"), through))
    through = false;
  if (!GetAttributeValue(feature->GetAttributeByName("TIP_ANGLE"), angle))
    angle = 0.0;
  SetBoolAttributeValue(segment->GetAttributeByName("IS_THROUGH"), through);
  SetDoubleAttributeValue(segment->GetAttributeByName("TIP_ANGLE"), angle);
}

// Only the first feature is split, and its sub-features are added to it; the features vector
// itself is not changed. An empty vector is covered by the cast, since a null pointer casts to
// null.
void VolumeCalculatorBase::SplitIntoHoleSegments(std::vector<IFeature*>&   features,
                                                 const std::vector<tag_t>& bodies)
{
  IFeature* feature  = features.empty() ? nullptr : features.front();
  auto*     geometry = dynamic_cast<IGeometry*>(feature);
  if (!geometry)
    return;
  const Math::Vector3         x = axisOf(feature, 0);
  const Math::Vector3         z = axisOf(feature, 2);
  // The search negates its direction again, so for a hole with Z (0,0,1) it is called with
  // (0,0,-1) and the engine sees (0,0,1), the hole's own Z.
  const Math::Vector3         down(-z[0], -z[1], -z[2]);
  std::vector<QivFbmFeature*> found;
  for (const tag_t body : bodies)
    for (QivFbmFeature* segment :
         findFeaturesInDirection(getBodyFaces(body), UString("ZQHOLE-SEGMENT"), down, x))
      found.push_back(segment);
  // A hole that is one segment is not split.
  if (found.size() >= 2)
  {
    exportSubFeatures(feature, found);
    std::vector<IFeature*> segments;
    // The segments are read back from the feature as objects, because the export returns only
    // tags. The last one receives the through and tip values, and does so before the cut volumes
    // are created, so it already holds them by then.
    geometry->GetSubFeatures(segments);
    if (!segments.empty())
      copySegmentAttributes(feature, segments.back());
    for (IFeature* segment : segments)
      if (auto* sub = dynamic_cast<SubFeature*>(segment))
        sub->CreateCutVolume();
  }
  // Gives back the links taken by the search. It stands outside the size check because a single
  // found segment holds a link too.
  for (QivFbmFeature* segment : found)
    segment->purge();
}

// ---- VolumeCalculatorInfer: recognition on the result bodies ----

bool VolumeCalculatorInfer::RecognizeFeature(IInProcessFeature*      feature,
                                             const std::vector<int>& bodies)
{
  auto* asFeature = dynamic_cast<IFeature*>(feature);
  if (!asFeature || bodies.empty())
    return false;
  // Without a coordinate system the direction is a zero vector, which the search passes on as no
  // constraint, so features of any orientation can match.
  const Math::Vector3 z =
      asFeature->GetCoordinateSystem() ? axisOf(asFeature, 2) : Math::Vector3(0.0, 0.0, 0.0);
  return RecognizeFeaturesInBodies(asFeature, bodies, GetKnowledgeClassNames(feature), z, nullptr);
}

// Gathers the engine's features from all the bodies into one list, then applies them together. The
// main direction serves as Z and the optional second one as X, with a zero vector standing in when
// it is absent.
bool VolumeCalculatorInfer::RecognizeFeaturesInBodies(IFeature*                   feature,
                                                      const std::vector<int>&     bodies,
                                                      const std::vector<UString>& names,
                                                      const Math::Vector3&        mainDirection,
                                                      const Math::Vector3*        secondDirection)
{
  if (!feature || bodies.empty())
    return false;
  std::vector<QivFbmFeature*> found;
  bool                        everyBody = true;
  for (const int body : bodies)
  {
    for (QivFbmFeature* engineFeature : findFeaturesWithDirections(
             getBodyFaces(static_cast<tag_t>(body)), names,
             secondDirection ? *secondDirection : Math::Vector3(0, 0, 0), mainDirection))
    {
      engineFeature->link();
      found.push_back(engineFeature);
      // The search linked it for this caller; the list keeps its own link.
      engineFeature->purge();
    }
    everyBody = everyBody && !found.empty();
  }
  // Applying reads the engine features, so it has to come before the links are purged below.
  m_recognizedBodies = ApplyRecognizedFeatures(feature, found, bodies);
  for (QivFbmFeature* engineFeature : found)
    engineFeature->purge();
  return everyBody;
}

// Corrects the feature only when exactly one engine feature was found over all bodies: two bodies
// with one match each make two, and nothing is applied. The bodies are returned unchanged in every
// case.
std::vector<int> VolumeCalculatorInfer::ApplyRecognizedFeatures(
    IFeature* feature, const std::vector<QivFbmFeature*>& found, const std::vector<int>& bodies)
{
  if (found.empty())
    log("Feature was not recognized");
  else if (found.size() > 1)
    log("Implementation for multiple bodies for feature recognition is not available");
  else
  {
    ApplyRecognizedParameters(feature, found.front());
    ApplyRecognizedPosition(feature, found.front());
  }
  return bodies;
}

// Offers each member name of the engine class, including those that are not numbers, to
// ApplyRecognizedParameter, which skips what it cannot use. True means there was a feature to
// read, not that a value changed.
bool VolumeCalculatorInfer::ApplyRecognizedParameters(IFeature* feature, const QivFbmFeature* found)
{
  if (!found)
    return false;
  for (const auto& [name, member] : found->getClass()->getMembers(true))
    ApplyRecognizedParameter(feature, UString(name.c_str()), found);
  return true;
}

// True only when the attribute was really changed. A member that is not a double is passed over
// without a log line; a missing attribute or an engine exception is logged, so one bad member does
// not stop the others.
bool VolumeCalculatorInfer::ApplyRecognizedParameter(IFeature* feature, const UString& name,
                                                     const QivFbmFeature* found)
{
  if (!feature || !found)
    return false;
  const std::string className = found->getClass()->getName();
  try
  {
    const auto* number = dynamic_cast<const QivDouble*>(found->getMemberValue(name.utf8()));
    if (!number)
      return false;
    const double value     = number->getValue();
    IAttribute*  attribute = feature->GetAttributeByName(name);
    if (!attribute)
    {
      log("Missing parameter %s for type %s ", name.utf8(), className.c_str());
      return false;
    }
    double current = 0.0;
    // A difference up to 1e-10 counts as equal and leaves the attribute alone. If the current
    // value cannot be read, the recognised one is still offered to setInferredDouble.
    if (GetAttributeValue(attribute, current) && std::fabs(current - value) <= 1e-10)
    {
      log("Recognized %s : %s = %lf", className.c_str(), name.utf8(), value);
      return false;
    }
    if (setInferredDouble(feature, name, value))
    {
      log("Recognized %s : %s = %lf   (changed)", className.c_str(), name.utf8(), value);
      return true;
    }
    log("Recognized %s : %s = %lf", className.c_str(), name.utf8(), value);
    return false;
  }
  catch (const QivException&)
  {
    log("Parameter %s undefined", name.utf8());
    return false;
  }
}

// Moves the feature to the recognised origin and, unless its Z already opposes the engine's,
// replaces its axes too. True means the whole frame was replaced; false covers both an origin-only
// move and a failure.
bool VolumeCalculatorInfer::ApplyRecognizedPosition(IFeature* feature, const QivFbmFeature* found)
{
  const QivCSys* position = found ? found->getPosition() : nullptr;
  if (!feature || !position)
    return false;
  if (!feature->GetCoordinateSystem())
  {
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "Csys must be set");
    return false;
  }
  // The engine reads a feature's frame from its coordinate system, so its origin is already in
  // part units, like every length it answers.
  const std::string   className = found->getClass()->getName();
  const QivXYZ&       o         = position->getOrigin();
  const QivXYZ&       ex        = position->getXDirection();
  const QivXYZ&       ez        = position->getZDirection();
  const Math::Point3  origin(o.x, o.y, o.z);
  const Math::Vector3 z     = axisOf(feature, 2);
  CSYS_s              csys  = CSYSUtils::GetFeatureCsys(feature);
  bool                whole = false;
  // Opposite axes sum to zero: (0,0,1) and (0,0,-1) pass within 1e-6 for each component.
  if (std::fabs(z[0] + ez.x) <= 1e-6 && std::fabs(z[1] + ez.y) <= 1e-6 &&
      std::fabs(z[2] + ez.z) <= 1e-6)
    // Found from the other side: the axes stay the feature's.
    csys.origin = origin;
  else
  {
    // The feature's axis runs against the engine's.
    const Math::Vector3 x(ex.x, ex.y, ex.z);
    // This is X cross the engine's Z, the reverse of the engine's Y. For X (1,0,0) and Z (0,0,1)
    // it gives (0,-1,0), and a right-handed frame on those two has Z (0,0,-1). The new frame thus
    // opposes the engine's Z, the same relation the first branch tests for.
    const Math::Vector3 y(x[1] * ez.z - x[2] * ez.y, x[2] * ez.x - x[0] * ez.z,
                          x[0] * ez.y - x[1] * ez.x);
    csys  = CSYSUtils::MakeCsys(origin, x, y);
    whole = true;
  }
  // Until here csys is a local copy, so the feature sees the new origin and axes in one step.
  CSYSUtils::SetFeatureCsys(feature, csys);
  log("Recognized %s : postion = ( %lf, %lf, %lf )", className.c_str(), csys.origin[0],
      csys.origin[1], csys.origin[2]);
  return whole;
}
} // namespace Vorn::Cam
