/*
 * Works out the parameters and cut volume of an in-process feature from its operation's tool,
 * stock values and IPW. SetFeature must come first, as it stores the operation the rest reads.
 * doCreateFeatureBodies then drops stale bodies, has attributes measured and written, and rebuilds
 * the volume from them through parametric calculators, more than once when the tool or filtered
 * attributes call for it. Depths come from rays whose distances RayCast merges and
 * MeasureParameterToIPW turns into a longer value and a moved frame. The faceted IPW and the local
 * blank bodies are cached until DeleteTemporaryEntities. The hole calculator at the end fits a
 * depth to the tool's point.
 */
#include "volumes/Cam_VolumeCalculatorInfer.h"

#include "cam/Cutter.h"
#include "cam/Ipw3DGrid.h"
#include "cam/Opr.h"
#include "cam/StepOverParams.h"
#include "foundation/Cam_AttributeValues.h"
#include "foundation/Cam_BossAdapter.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_ChamferHole.h"
#include "foundation/Cam_HoleAdapter.h"
#include "foundation/Cam_ICenterHole.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IFeatureHole.h"
#include "foundation/Cam_IFeatureThread.h"
#include "foundation/Cam_IGeometry.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_ITypedObject.h"
#include "foundation/Cam_McsDirection.h"
#include "foundation/Cam_SubFeature.h"
#include "kernel/EntityInterrogator.h"
#include "kernel/Facet.h"
#include "kernel/QBPlus.h"
#include "ncfeat/NCFEAT.h"
#include "ncfeat/NCFEAT_tagged.h"
#include "om/ObjectStore.h"
#include "part/Csystem.h"
#include "part/Toler.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Assert.h"
#include "sys/Environment.h"
#include "sys/Memory.h"
#include "sys/Tolerance.h"
#include "volumes/Cam_ToolKind.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"
#include "volumes/Cam_VolumeCalculatorParametric.h"
#include "volumes/Cam_VolumeFactory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vorn::Cam
{
namespace
{
constexpr double kNumberTol    = 1e-10;
// Both stock numbers are parameter indices handed to getDoubleParameter. Wall stock counts per
// side, so a diameter changes by twice its value.
constexpr int    kWallStock    = 265;
constexpr int    kFloorStock   = 264;
constexpr double kRepeatFacing = -1e-6;

// Facing is the dot product of a facet's normal with the ray direction. A negative value means the
// ray runs against the normal and enters the body; values within 1e-10 of zero are neither entry
// nor exit.
bool isEntry(double facing)
{
  return facing <= -1e-10;
}

bool isExit(double facing)
{
  return facing >= 1e-10;
}

bool isBoss(IFeature* feature)
{
  BossAdapter adapter(feature, UString(), false);
  return adapter.GetBoss() != nullptr;
}

IFeature* asFeature(IInProcessFeature* feature)
{
  return dynamic_cast<IFeature*>(feature);
}

double distanceBetween(const Math::Point3& a, const Math::Point3& b)
{
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
    sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum);
}

// The third row of the frame's matrix is its z axis; elements 0 to 2 and 3 to 5 are x and y, as
// InferDepthFromIPW reads them.
Math::Vector3 featureAxis(const IFeature* feature)
{
  const CSYS_s csys = CSYSUtils::GetFeatureCsys(feature);
  return Math::Vector3(csys.matrix[6], csys.matrix[7], csys.matrix[8]);
}

Math::Point3 moved(const Math::Point3& p, const Math::Vector3& d, double distance)
{
  return Math::Point3(p[0] + distance * d[0], p[1] + distance * d[1], p[2] + distance * d[2]);
}

bool fitToolSwitchedOff()
{
  // Static, so the variable is looked up on the first call and the same object is asked
  // afterwards.
  static const System::EnvironmentVariable variable("TELV_CAM_3DIPW_DISABLE_FIT_TOOL");
  return variable.IsEnabled();
}

bool readEffective(IFeature* feature, const char* name, double& value)
{
  return feature && GetAttributeValue(feature->GetAttributeByName(name), value);
}
} // namespace

// ---- RayCast ----

std::optional<double> RayCast::Add(bool hit, double distance, bool partHit, double partDistance)
{
  // The part distance is recorded before the ray itself is judged, so a ray that meets the part
  // but no stock still bounds the whole cast in Distance.
  if (partHit)
  {
    m_partHit      = true;
    m_bestPartDist = std::min(m_bestPartDist, partDistance);
  }
  if (!hit || distance <= -1e-10)
    return std::nullopt;
  m_anyHit = true;
  // A ray stops at the part when that is nearer than the stock's end. The second sign test is
  // needed because the part distance may itself be negative.
  if (partHit)
    distance = std::min(distance, partDistance);
  if (distance <= -1e-10)
    return std::nullopt;
  // A stored distance of about zero counts as not yet set, so the next counted ray replaces it.
  // After that, exit mode keeps the farthest distance and entry mode the nearest.
  if (std::fabs(m_distance) <= 1e-10)
    m_distance = distance;
  else
    m_distance = m_exitMode ? std::max(m_distance, distance) : std::min(m_distance, distance);
  return distance;
}

// Gives the merged distance, cut back to the nearest part hit. For example, in exit mode one ray
// counts 12 without meeting the part and another meets stock at 9 and the part at 7: Add stores 12
// and then keeps it over 7, and here 12 exceeds 7, so the answer is 7 with limited set.
double RayCast::Distance(double tolerance, bool& limited) const
{
  limited = false;
  // Any ray that met the part bounds the cast, whichever ray of the list it was.
  if (m_partHit && m_distance - tolerance > m_bestPartDist)
  {
    limited = true;
    return m_bestPartDist;
  }
  return m_distance;
}

// ---- VolumeCalculatorInfer ----

VolumeCalculatorInfer::~VolumeCalculatorInfer()
{
  m_pOperation = nullptr;
}

// Besides storing the feature, this takes the operation from it. A feature that is not in process
// leaves the operation null, which CheckInput refuses.
void VolumeCalculatorInfer::SetFeature(IFeature* feature)
{
  VolumeCalculatorBase::SetFeature(feature);
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  m_pOperation    = inProcess ? inProcess->GetOperation() : nullptr;
  // A feature the machine cannot reach from its coordinate system is only reported.
  tag_t         mcs = NULL_TAG;
  Math::Point3  position;
  Math::Vector3 z;
  // The chained conditions matter: the direction is checked only once the operation names a
  // coordinate system that exists and the feature yields both a position and an axis. If one of
  // these is lacking, nothing is logged.
  if (m_pOperation && m_pOperation->ask_eid_value(McsDirection::PARAM_MCS_INDEX, &mcs) &&
      dynamic_cast<CSYSTEM*>(OM_ask_object_of_tag(mcs)) && feature->GetPosition(position) &&
      feature->GetAxisZ(z) && !McsDirection(m_pOperation, 1e-7).IsDirectionAllowed(position, z))
    log("Feature direction does not match Machine Coordinate System");
}

// The tests run from cheap to specific and stop at the first failure. A failure also marks the
// in-process feature's geometry as failed, so the refusal stays visible on the feature after this
// call.
bool VolumeCalculatorInfer::CheckInput()
{
  auto* inProcess = dynamic_cast<IInProcessFeature*>(getFeature());
  bool  ok        = m_pOperation != nullptr;
  if (ok)
    ok = checkMachiningFeatureStatus(getMachiningFeature(getFeature())) &&
         checkInterferingPredecessors(inProcess);
  // Every kind but the linear groove is measured from its axial face.
  if (ok && getFeature()->GetType() != UString("ZQGROOVE"))
    ok = findAxialFaceOrGeometry(getFeature()) != NULL_TAG;
  if (ok && inProcess)
  {
    const CUTTER* tool = getTool(getFeature(), m_pOperation);
    // A missing tool is refused only when the depth is to come from the model; otherwise the
    // feature may go on without one.
    if (!tool && usesModelDepth(inProcess))
    {
      addDiagnostic(getFeature(), 2, 3935094);
      ok = false;
    }
  }
  if (!ok && inProcess)
    inProcess->SetGeometryStatus(FTR_GEOMETRY_FAILED);
  return ok;
}

std::vector<int> VolumeCalculatorInfer::doCreateFeatureBodies()
{
  const std::vector<tag_t>& input = getBodies();
  // A copy is taken because input refers to the calculator's own list, which SetBodies empties
  // further down.
  std::vector<int>          bodies(input.begin(), input.end());
  IFeature*                 feature = getFeature();
  if (!feature)
    return bodies;
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (inProcess && inProcess->IsCutVolumeUpToDate())
    return bodies;
  // The old bodies are deleted and then struck from the calculator's list, so that no tag of a
  // deleted body stays behind in it.
  std::vector<tag_t> previous(input.begin(), input.end());
  QBPlus::DeleteBrevikEntityList(previous);
  SetBodies({});
  const IMachiningFeature* machining = getMachiningFeature(feature);
  const auto*              named     = dynamic_cast<const IFeature*>(machining);
  log("%s", std::string(81, '-').c_str());
  log("Calculate body for in-process feature %s (operation = %s, machining feature = %s)",
      feature->GetFeatureName().utf8(), m_pOperation ? m_pOperation->GetName().utf8() : "",
      named ? named->GetFeatureName().utf8() : "");
  UString role;
  getOperationGeometryRole(inProcess, role);
  log("    Role = %s ", role.utf8());
  if (auto* geometry = dynamic_cast<IGeometry*>(feature))
  {
    // Sub-features of an earlier run are cleared before inference, since recognition and the split
    // into hole segments may attach new ones.
    std::vector<IFeature*> none;
    geometry->SetSubFeatures(none);
  }
  // From here on result holds the current bodies. Each later step that rebuilds the volume deletes
  // these first, so the order of the steps decides which volume survives: inferred, then control
  // point, then cutter shape, then adjusted depth.
  std::vector<int> result = CreateInferredBodies(feature);
  if (UsesHoleSegments(feature))
  {
    std::vector<IFeature*> features{feature};
    SplitIntoHoleSegments(features, {result.begin(), result.end()});
  }
  // A depth measured from the tool's control point starts at the machining feature's top.
  if (inferControlPointOffset(inProcess))
    result = CreateParametricBodies(feature, result, UseInferredValues());
  const CUTTER* tool = m_pOperation ? m_pOperation->ask_cutter() : nullptr;
  // For hole drilling with a step drill or a boring bar, the parametric volume is replaced by one
  // made from the cutter at depth. The old bodies go before the calculator is created, so if the
  // factory returns none, the result is empty.
  if (dynamic_cast<HoleDrilling*>(m_pOperation) && tool && (IsStepDrill(tool) || IsBoringBar(tool)))
  {
    std::vector<tag_t> old(result.begin(), result.end());
    QBPlus::DeleteBrevikEntityList(old);
    result.clear();
    if (VolumeCalculatorFactory::Calculator cutter =
            VolumeCalculatorFactory::CreateCutterAtDepthCalculator(feature, true, true))
    {
      cutter->SetLogProgress(getLogProgress());
      result = cutter->CreateFeatureBodies();
    }
  }
  const bool modelDepth = HasModelDepth();
  if (modelDepth)
    ApplyModelDepth(feature);
  // Filtered attributes or a model depth change what the inferred volume was built from. The
  // segments are cut to the new depth first, and then the volume is rebuilt without the own-values
  // switch.
  if (modelDepth || hasFilteredAttributes(feature))
  {
    AdjustSegmentDepths(feature);
    // Clearing this flag makes CreateParametricCalculator ask for interfering features only. It is
    // not set back here, so it also holds for later calls on this object.
    m_subtractPrevious = false;
    result             = CreateParametricBodies(feature, result, false);
  }
  return result;
}

// Runs one inference pass: shift the frame for the control point, infer the attributes, copy what
// the machining feature supplies, build the parametric volume, and let FinalizeBodies subtract,
// recognize and set the status. The copying has to precede the build, which reads the attributes.
std::vector<int> VolumeCalculatorInfer::CreateInferredBodies(IFeature* feature)
{
  if (!feature)
    return {};
  log("In-process feature type = %s", feature->GetType().utf8());
  // A depth measured from the tool's control point starts that far above the feature's top.
  IAttribute*  controlPoint = feature->GetAttributeByName("ControlPointOffset");
  double       offset       = 0.0;
  Math::Point3 position;
  if (GetAttributeValue(controlPoint, offset) && feature->GetPosition(position))
  {
    CSYS_s              csys = CSYSUtils::GetFeatureCsys(feature);
    // Without a coordinate system of its own, the feature is shifted along the absolute z axis.
    const Math::Vector3 z =
        feature->GetCoordinateSystem() ? featureAxis(feature) : Math::Vector3(0.0, 0.0, 1.0);
    csys.origin = moved(position, z, -offset);
    CSYSUtils::SetFeatureCsys(feature, csys);
    // The offset now sits in the frame. Left in the attribute, it would move the origin by the
    // same amount again on the next pass.
    clearOwnValue(controlPoint);
  }
  std::vector<int> bodies    = InferParameters();
  auto*            inProcess = dynamic_cast<IInProcessFeature*>(feature);
  if (inProcess)
    CopyMachiningFeatureParameters(dynamic_cast<IFeature*>(inProcess->GetFeature()), feature);
  // The bodies that InferParameters returned are deleted here and replaced by those built from the
  // inferred attributes.
  std::vector<int> result = CreateParametricBodies(feature, bodies, UseInferredValues());
  FinalizeBodies(inProcess, result);
  return result;
}

// Picks the calculator that turns attributes into a volume. A step drill in a hole drilling
// operation gets the variant created by feature type, but only while inferred values are in use;
// in all other cases the ordinary parametric calculator is taken.
VolumeCalculatorFactory::Calculator
VolumeCalculatorInfer::CreateParametricCalculator(IFeature* feature, bool useInferredValues)
{
  const bool                          interferingOnly = !m_subtractPrevious;
  auto*                               inProcess       = dynamic_cast<IInProcessFeature*>(feature);
  const bool                          subtract        = IsNonThreadFeature(inProcess);
  OPR*                                operation = inProcess ? inProcess->GetOperation() : nullptr;
  const CUTTER*                       tool      = operation ? operation->ask_cutter() : nullptr;
  VolumeCalculatorFactory::Calculator calculator =
      useInferredValues && dynamic_cast<HoleDrilling*>(operation) && tool && IsStepDrill(tool)
          ? VolumeCalculatorFactory::CreateParametricFeatureBaseWithOptions(
                feature, feature->GetType(), interferingOnly, subtract)
          : VolumeCalculatorFactory::CreateParametricFeatureCalculator(feature, interferingOnly,
                                                                       subtract);
  // The cast may fail, as the factory may return another kind of calculator or none; own values
  // are then simply not requested.
  if (useInferredValues)
    if (auto* parametric = dynamic_cast<VolumeCalculatorParametricFeature*>(calculator.get()))
      parametric->SetUseOwnValues(true);
  return calculator;
}

// Replaces oldBodies by a newly built volume. The list is both input and output: its bodies are
// deleted, the new ones are stored in it and a copy is returned, so a caller must not keep tags
// from before the call. Without a calculator the list ends up empty.
std::vector<int> VolumeCalculatorInfer::CreateParametricBodies(IFeature*         feature,
                                                               std::vector<int>& oldBodies,
                                                               bool              useInferredValues)
{
  if (!oldBodies.empty())
  {
    std::vector<tag_t> old(oldBodies.begin(), oldBodies.end());
    QBPlus::DeleteBrevikEntityList(old);
    oldBodies.clear();
  }
  if (VolumeCalculatorFactory::Calculator calculator =
          CreateParametricCalculator(feature, useInferredValues))
  {
    calculator->SetLogProgress(getLogProgress());
    oldBodies = calculator->CreateFeatureBodies();
  }
  return oldBodies;
}

bool VolumeCalculatorInfer::ApplyModelDepth(IFeature* feature)
{
  double depth = 0.0;
  return GetModelDepth(depth) && setInferredDouble(feature, "Depth", depth);
}

// Walks the attributes of the in-process feature and looks each one up by name in the machining
// feature, so attributes that only the machining feature has are not carried over.
void VolumeCalculatorInfer::CopyMachiningFeatureParameters(IFeature* machiningFeature,
                                                           IFeature* feature) const
{
  if (!machiningFeature || !feature)
    return;
  const auto* typed = dynamic_cast<const ITypedObject*>(feature);
  if (!typed)
    return;
  std::vector<IAttribute*> attributes;
  typed->GetAttributes(attributes);
  for (IAttribute* attribute : attributes)
  {
    if (!attribute)
      continue;
    const IAttribute* source = machiningFeature->GetAttributeByName(attribute->GetName());
    if (source && copyAttributeValue(attribute, source, false))
      log("Copied parameter %s from machining feature", attribute->GetName().utf8());
  }
}

// Reduces each run of hits with the same facing to its first hit, so that entries and exits
// alternate. Facings of -1, -1, 1, 1, -1, 1 become -1, 1, -1, 1. The hits must be in order along
// the ray. A lone hit cannot form an entry and exit pair and is reported, with an empty answer; an
// empty list stays empty.
std::vector<FacetHit> VolumeCalculatorInfer::RemoveRepeatedHits(const std::vector<FacetHit>& hits,
                                                                const Facing&                facing)
{
  if (hits.size() == 1)
  {
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "intersections.size() == 1");
    return {};
  }
  std::vector<FacetHit> kept;
  bool                  lastFacing = false;
  for (const FacetHit& hit : hits)
  {
    // The threshold lies just below zero, so a facet edge-on to the ray counts as facing along it.
    // IsConsistent is stricter and takes such a facet as neither entry nor exit, so a list that
    // keeps one is refused there.
    const bool along = facing(hit.facet) > kRepeatFacing;
    if (kept.empty() || along != lastFacing)
    {
      kept.push_back(hit);
      lastFacing = along;
    }
  }
  return kept;
}

// Accepts a list only if it has an even number of hits, entries at even positions and exits at odd
// ones. The ray must therefore start outside the material or on its surface. An empty list is
// consistent.
bool VolumeCalculatorInfer::IsConsistent(const std::vector<FacetHit>& hits, const Facing& facing)
{
  if (hits.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < hits.size(); ++i)
  {
    const double f = facing(hits[i].facet);
    if (i % 2 == 0 ? !isEntry(f) : !isExit(f))
      return false;
  }
  return true;
}

// Bridges gaps along the ray that are shorter than toolFit, as if the material were continuous
// there. With hits at 0, 10, 14 and 30 the gap is 4: a toolFit of 5 leaves 0 and 30, a toolFit of
// 3 leaves all four. A toolFit of zero keeps every gap.
std::vector<FacetHit> VolumeCalculatorInfer::FilterHitsForToolFit(const std::vector<FacetHit>& hits,
                                                                  double        toolFit,
                                                                  const Facing& facing)
{
  if (hits.empty())
    return {};
  if (!IsConsistent(hits, facing))
  {
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "!IsConsistent(intersections)");
    return {};
  }
  std::vector<FacetHit> kept{hits.front()};
  // Each gap lies between the exit of one pair and the entry of the next, so the loop starts at
  // the second pair. The first entry and the last exit are kept whatever the gaps are.
  const size_t          pairs = hits.size() / 2;
  for (size_t k = 1; k < pairs; ++k)
  {
    const FacetHit& exit  = hits[2 * k - 1];
    const FacetHit& entry = hits[2 * k];
    if (entry.distance - exit.distance > toolFit - 1e-6)
    {
      kept.push_back(exit);
      kept.push_back(entry);
    }
  }
  kept.push_back(hits.back());
  return kept;
}

// Takes the first hit clearly ahead of the origin. Hits at or behind it are passed over, so a ray
// starting on the entry surface answers with the exit beyond it.
std::optional<FacetHit> VolumeCalculatorInfer::ChooseFacetHit(const std::vector<FacetHit>& hits,
                                                              double                       tol)
{
  for (const FacetHit& hit : hits)
    if (hit.distance > 2.0 * tol)
      return hit;
  return std::nullopt;
}

std::optional<FacetHit> VolumeCalculatorInfer::FirstFacetHit(const FacetRay& ray) const
{
  if (ray.faceted_body == NULL_TAG)
  {
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "faceted_body != null_tag");
    return std::nullopt;
  }
  const double length =
      std::sqrt(ray.ray_vector[0] * ray.ray_vector[0] + ray.ray_vector[1] * ray.ray_vector[1] +
                ray.ray_vector[2] * ray.ray_vector[2]);
  // The direction is expected to have unit length, because the facings are compared with fixed
  // limits. A wrong length is reported, but the cast goes on.
  if (std::fabs(length - 1.0) > 1e-6)
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "ray_vector is not a unit vector");
  const double origin[3]    = {ray.origin[0], ray.origin[1], ray.origin[2]};
  const double direction[3] = {ray.ray_vector[0], ray.ray_vector[1], ray.ray_vector[2]};
  // With the fit switched off, the kernel's first intersection is returned as it is: neither the
  // joining of short gaps nor the skipping of hits near the origin applies.
  if (fitToolSwitchedOff())
  {
    FacetHit hit;
    double   point[3] = {0.0, 0.0, 0.0};
    if (!FACET_first_intersect_with_ray(ray.faceted_body, origin, direction, ray.facetFlag,
                                        &hit.facet, point, &hit.distance))
      return std::nullopt;
    hit.point = Math::Point3(point[0], point[1], point[2]);
    return hit;
  }
  // The kernel allocates these three arrays, so they are copied into hits and freed with SM_free.
  // The points come as x, y, z triples.
  int*      facets    = nullptr;
  double*   points    = nullptr;
  double*   distances = nullptr;
  const int count     = FACET_intersect_with_ray(ray.faceted_body, origin, direction, ray.facetFlag,
                                                 &facets, &points, &distances);
  std::vector<FacetHit> hits;
  for (int i = 0; i < count; ++i)
    hits.push_back({distances[i], facets[i],
                    Math::Point3(points[3 * i], points[3 * i + 1], points[3 * i + 2])});
  if (facets)
    SM_free(facets);
  if (points)
    SM_free(points);
  if (distances)
    SM_free(distances);
  const tag_t  body   = ray.faceted_body;
  const Facing facing = [body, &direction](int facet)
  {
    double normal[3] = {0.0, 0.0, 0.0}, constant = 0.0;
    FACET_ask_facet_plane_eqn(body, facet, normal, &constant);
    return normal[0] * direction[0] + normal[1] * direction[1] + normal[2] * direction[2];
  };
  // Repeats must go before the tool fit filter, since that one demands strict alternation and
  // otherwise reports an error and returns nothing.
  const std::vector<FacetHit> kept =
      FilterHitsForToolFit(RemoveRepeatedHits(hits, facing), ray.toolFit, facing);
  // Facets lie in part units; a hit within the kernel's resolution of the origin is the origin.
  const double tol = 1e-8 / vksfac();
  return ChooseFacetHit(kept, tol);
}

std::optional<double> VolumeCalculatorInfer::CastRayToFacetBody(tag_t                facetedBody,
                                                                const Math::Point3&  point,
                                                                const Math::Vector3& direction,
                                                                bool                 exitMode)
{
  // The tool's length becomes the fit length only when the ray runs along the feature's z axis
  // within 1e-6 per component. Rays in other directions, the reverse included, use zero, so each
  // gap counts for them.
  double toolFit = 0.0;
  if (IFeature* feature = getFeature(); feature && feature->GetCoordinateSystem())
  {
    const Math::Vector3 z = featureAxis(feature);
    if (std::fabs(z[0] - direction[0]) <= 1e-6 && std::fabs(z[1] - direction[1]) <= 1e-6 &&
        std::fabs(z[2] - direction[2]) <= 1e-6)
    {
      double length = 0.0;
      if (getToolLength(feature, m_pOperation, length))
        toolFit = length;
    }
  }
  const std::optional<FacetHit> hit =
      FirstFacetHit(FacetRay{facetedBody, point, direction, false, toolFit});
  if (!hit)
    return std::nullopt;
  double normal[3] = {0.0, 0.0, 0.0}, constant = 0.0;
  FACET_ask_facet_plane_eqn(facetedBody, hit->facet, normal, &constant);
  const double facing =
      normal[0] * direction[0] + normal[1] * direction[1] + normal[2] * direction[2];
  // Exit mode wants a facet facing along the ray, entry mode one facing against it; edge-on facets
  // pass in both. Because the comparisons are negated, a facing that is not a number is refused
  // too.
  if (exitMode ? !(facing > -1e-10) : !(facing < 1e-10))
    return std::nullopt;
  return hit->distance;
}

// Returns the operation's faceted model, or null. A failed query is silent, while a query that
// succeeds but names no model adds diagnostic 3935037.
tag_t VolumeCalculatorInfer::get3DGridIpw(OPR* operation)
{
  if (!operation)
    return NULL_TAG;
  log("Get 3D grid IPW for operation %s", operation->GetName().utf8());
  tag_t model = NULL_TAG;
  if (!CAM_ask_3d_grid_ipw(operation, &model))
    return NULL_TAG;
  if (model == NULL_TAG)
  {
    addDiagnostic(getFeature(), 1, 3935037);
    return NULL_TAG;
  }
  log("The IPW of operation %s has %d facets", operation->GetName().utf8(),
      FACET_ask_n_facets(model));
  return model;
}

// The argument is ignored: features share the calculator's part body. CastRaysToIPW gets its part
// through this method.
tag_t VolumeCalculatorInfer::getPartBodyOfFeature(IFeature*) const
{
  return getPartBody();
}

// Casts one ray per point and merges the distances. The points are changed: each one whose ray
// counted is moved along the direction to where its ray ended, while the others stay put. Callers
// that need the original points pass a copy. The return value tells whether a ray met stock;
// distance and limited mean something only then.
bool VolumeCalculatorInfer::CastRaysToIPW(IFeature* feature, std::vector<Math::Point3>& points,
                                          const Math::Vector3& direction, bool checkPart,
                                          bool exitMode, double& distance, bool& limited)
{
  limited = false;
  if (!feature)
    return false;
  // The type decides where stock is looked for: 1 uses the faceted model, 5 an offset plane first
  // and then the local blank, 6 the local blank alone. Other types yield no hits here.
  const int type = getIpwType(m_pOperation);
  // The model is fetched once and reused for later casts until DeleteTemporaryEntities forgets it.
  // A failed fetch leaves it null and is tried again next time.
  if (type == 1 && m_facetedIpw == NULL_TAG)
    m_facetedIpw = get3DGridIpw(m_pOperation);
  distance = 0.0;
  if (points.empty())
    return false;
  std::vector<tag_t> local;
  if (type == 5 || type == 6)
  {
    local = GetLocalBlankBodies(feature);
    if (local.empty())
      addDiagnostic(feature, 1, 3935051);
  }
  const tag_t part = checkPart ? getPartBodyOfFeature(feature) : NULL_TAG;
  RayCast     cast(exitMode);
  for (Math::Point3& p : points)
  {
    std::optional<double> d;
    if (type == 1 && m_facetedIpw != NULL_TAG)
      d = CastRayToFacetBody(m_facetedIpw, p, direction, exitMode);
    double offsetDistance = 0.0;
    if (type == 5 && getDistanceToOffsetPlane(dynamic_cast<IInProcessFeature*>(getFeature()), p,
                                              direction, offsetDistance))
      d = offsetDistance;
    else if (type == 5 || type == 6)
      // The distances to the bodies of the local blank that the ray meets, added up.
      for (const tag_t body : local)
      {
        double bodyDistance = 0.0;
        // Starting from zero on the first hit keeps "no body met" apart from "met at zero". Two
        // bodies at 4 and 6 give 10.
        if (getDistanceToBody(body, p, direction, QB_pick_ahead, bodyDistance))
          d = d.value_or(0.0) + bodyDistance;
      }
    double     partDistance = 0.0;
    const bool partHit = part != NULL_TAG && getDistanceToBody(p, direction, part, partDistance);
    if (const std::optional<double> counted =
            cast.Add(d.has_value(), d.value_or(0.0), partHit, partDistance))
      p = moved(p, direction, *counted);
  }
  distance = cast.Distance(kNumberTol, limited);
  return cast.AnyHit();
}

// Gives the signed distance from the points to the surface of the stock: zero on it, positive
// ahead and negative behind. Each of the three casts works on its own copy of the points, since
// CastRaysToIPW moves them.
bool VolumeCalculatorInfer::DistanceToIPW(IFeature*                        feature,
                                          const std::vector<Math::Point3>& points,
                                          const Math::Vector3& direction, bool checkPart,
                                          double& distance, bool& limited)
{
  constexpr double          kBackOff = 1e-4;
  std::vector<Math::Point3> backed;
  for (const Math::Point3& p : points)
    backed.push_back(moved(p, direction, -kBackOff));
  // Starting 1e-4 early catches a surface that runs through the points themselves, which a ray
  // from the surface would skip. Any distance between 0 and 2e-4 from the backed points counts as
  // lying on the surface.
  if (CastRaysToIPW(feature, backed, direction, checkPart, true, distance, limited) &&
      std::fabs(distance - kBackOff) <= 1e-4)
  {
    distance = 0.0;
    return true;
  }
  std::vector<Math::Point3> ahead = points;
  if (CastRaysToIPW(feature, ahead, direction, checkPart, true, distance, limited))
    return true;
  std::vector<Math::Point3> behind = points;
  const Math::Vector3       back(-direction[0], -direction[1], -direction[2]);
  if (!CastRaysToIPW(feature, behind, back, checkPart, false, distance, limited))
    return false;
  // Nothing lay ahead, so the surface was found by looking the other way in entry mode: 4 behind
  // the points is answered as -4.
  distance = -distance;
  return true;
}

// Lengthens an attribute until the feature covers the stock at both ends. The feature extends
// against the direction from its origin. With a value of 20, stock reaching 5 beyond the origin
// and 3 beyond the far end, the origin moves by 5 and the value becomes 28. Only the attribute's
// own level is read, so without an own value nothing is measured.
bool VolumeCalculatorInfer::MeasureParameterToIPW(IFeature* feature, IAttribute* attribute,
                                                  std::vector<Math::Point3>& points,
                                                  const Math::Vector3& direction, bool forward,
                                                  bool backward)
{
  double value = 0.0;
  if (!feature || !attribute || !feature->GetCoordinateSystem() ||
      !AttributeValue::ReadLevel<IValueDouble>(AttributeValue::OwnLevel(attribute), value) ||
      points.empty())
    return false;
  const Math::Point3 first = points.front();
  double             d1 = 0.0, d2 = 0.0;
  bool               limited = false;
  // The forward cast leaves out the part check, whereas the backward one below includes it, since
  // that one heads deeper and must stop at the part.
  if (forward && CastRaysToIPW(feature, points, direction, false, true, d1, limited) &&
      std::fabs(d1) > 1e-10)
  {
    CSYS_s csys = CSYSUtils::GetFeatureCsys(feature);
    // Moving the origin by d1 goes with adding d1 to the value further down; together they leave
    // the far end where it was.
    csys.origin = moved(csys.origin, direction, d1);
    CSYSUtils::SetFeatureCsys(feature, csys);
  }
  if (backward)
  {
    // The forward cast moved its points by the distance it counted. Going back by d1 plus the old
    // value puts a point that advanced by d1 at the far end, where the backward measurement
    // starts.
    for (Math::Point3& p : points)
      p = moved(p, direction, -(d1 + value));
    const Math::Vector3 back(-direction[0], -direction[1], -direction[2]);
    if (CastRaysToIPW(feature, points, back, true, true, d2, limited) && std::fabs(d2) > 1e-10 &&
        limited && attribute->GetName().to_lower() == UString("depth"))
    {
      // The part limits the depth here, so the hole is blind and the tool's tip must stay clear of
      // the part: a measured 3 with a tip length of 1 adds only 2.
      setThrough(feature, false);
      double tip = 0.0;
      if (getToolTipLength(feature, m_pOperation, tip))
        d2 -= tip;
    }
  }
  // Only an extension is written. If neither end found stock, or the total is not above zero, the
  // attribute keeps its value and the answer is false.
  const double total = d1 + d2;
  if ((std::fabs(d1) <= 1e-10 && std::fabs(d2) <= 1e-10) || total <= 1e-10)
    return false;
  const double result = std::max(value + total, 0.0);
  const bool   set    = setInferredDouble(feature, attribute->GetName(), result);
  log("Set %s = %lf, Measured distance to IPW with distance %lf in direction (%.1lf,%.1lf,%.1lf) "
      "(origin ray(%.1lf,%.1lf,%.1lf))",
      attribute->GetName().utf8(), result, total, direction[0], direction[1], direction[2],
      first[0], first[1], first[2]);
  return set;
}

// Measures the depth along the feature's z axis. An IPW type of 0 means there is nothing to
// measure against, which counts as success and leaves the depth alone.
bool VolumeCalculatorInfer::InferDepthFromIPW(IFeature* feature, double radius, bool forward,
                                              bool backward)
{
  if (getIpwType(m_pOperation) == 0)
    return true;
  if (!feature)
    return false;
  const CSYS_s        csys = CSYSUtils::GetFeatureCsys(feature);
  const Math::Vector3 z(csys.matrix[6], csys.matrix[7], csys.matrix[8]);
  const Math::Vector3 x(csys.matrix[0], csys.matrix[1], csys.matrix[2]);
  // The origin comes first because the log in MeasureParameterToIPW reports the first point as the
  // start of the ray.
  const Math::Vector3 y(csys.matrix[3], csys.matrix[4], csys.matrix[5]);
  // The origin and four points a quarter turn apart on the circle about the axis.
  std::vector<Math::Point3> points{csys.origin};
  for (int k = 0; k < 4; ++k)
  {
    const double a = k * std::numbers::pi / 2.0;
    points.emplace_back(csys.origin[0] + radius * (std::cos(a) * x[0] + std::sin(a) * y[0]),
                        csys.origin[1] + radius * (std::cos(a) * x[1] + std::sin(a) * y[1]),
                        csys.origin[2] + radius * (std::cos(a) * x[2] + std::sin(a) * y[2]));
  }
  return MeasureParameterToIPW(feature, feature->GetAttributeByName("Depth"), points, z, forward,
                               backward);
}

// Single-point form of MeasureParameterToIPW. The point comes back where the casts left it, also
// when nothing was measured.
bool VolumeCalculatorInfer::MeasureAtPoint(IFeature* feature, IAttribute* attribute,
                                           Math::Point3& point, const Math::Vector3& direction,
                                           bool forward, bool backward)
{
  std::vector<Math::Point3> points{point};
  const bool                measured =
      MeasureParameterToIPW(feature, attribute, points, direction, forward, backward);
  point = points.front();
  return measured;
}

// Reports by how much a measurement altered the attribute, as the value after it minus the value
// before. A value that cannot be read counts as zero, and change stays zero when the measurement
// fails. The caller's point is not moved.
bool VolumeCalculatorInfer::MeasureParameterChange(IFeature* feature, IAttribute* attribute,
                                                   const Math::Point3&  point,
                                                   const Math::Vector3& direction, bool forward,
                                                   bool backward, double& change)
{
  change        = 0.0;
  double before = 0.0, after = 0.0;
  if (!GetAttributeValue(attribute, before))
    before = 0.0;
  Math::Point3 moving   = point;
  const bool   measured = MeasureAtPoint(feature, attribute, moving, direction, forward, backward);
  if (measured)
  {
    if (!GetAttributeValue(attribute, after))
      after = 0.0;
    change = after - before;
  }
  return measured;
}

// Falls back to the first geometry entity when no axial face is found, so the result is not always
// a face. Null means the feature has neither.
tag_t VolumeCalculatorInfer::findAxialFaceOrGeometry(const IFeature* feature)
{
  if (const tag_t face = findAxialFace(feature))
    return face;
  const auto* geometry = dynamic_cast<const IGeometry*>(feature);
  if (!geometry)
    return NULL_TAG;
  std::vector<tag_t> entities;
  geometry->GetGeometry(entities);
  return entities.empty() ? NULL_TAG : entities.front();
}

// Frame, depth and diameter are input and output. A successful query is trusted only if at least
// one of them changed, so the values passed in serve as the mark for "nothing read".
bool VolumeCalculatorInfer::InferAxialParameters(IFeature* feature, CSYS_s& frame, double& depth,
                                                 double& diameter)
{
  if (!feature)
  {
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "Never condition true");
    return false;
  }
  // The hole the operation machines, else the axial face seen from the feature's frame, gives
  // the frame it is drilled in, its diameter and depth.
  const tag_t  face       = findAxialFaceOrGeometry(feature);
  const auto*  csys       = feature->GetCoordinateSystem();
  const tag_t  reference  = csys ? csys->Tag() : NULL_TAG;
  const CSYS_s given      = frame;
  const double givenDepth = depth, givenDiameter = diameter;
  bool answered = inferFeatureParameters(face, m_pOperation, reference, diameter, depth, frame);
  // Without the hole's frame and without geometry that answers, nothing was read: the values
  // handed in are no measurement.
  bool read = depth != givenDepth || diameter != givenDiameter;
  for (int i = 0; i < 3; ++i)
    read = read || frame.origin[i] != given.origin[i];
  for (int i = 0; i < 9; ++i)
    read = read || frame.matrix[i] != given.matrix[i];
  answered = answered && read;
  // A cone is cut down to its narrow end: that is the diameter the hole keeps below it.
  if (face != NULL_TAG && getFaceType(face) == QB_CLASS_cone)
  {
    // The cone query works on a copy of the depth, so only the diameter is taken from it and the
    // measured depth remains.
    double coneDepth = depth, top = -1.0, bottom = -1.0, angle = -1.0;
    bool   along = false;
    if (inferConeParameters(face, feature, m_pOperation, coneDepth, top, bottom, angle, along))
      diameter = bottom;
  }
  return answered;
}

// The frame is set even when the depth is not positive; in that case the Depth attribute keeps its
// value and the answer is still true.
bool VolumeCalculatorInfer::SetDepthIfPositive(IFeature* feature, const CSYS_s& frame, double depth)
{
  if (!feature)
  {
    ERROR_assertion_failed(__FILE__, __LINE__, "%s", "feature != nullptr");
    return false;
  }
  CSYSUtils::SetFeatureCsys(feature, frame);
  if (depth > EQ_ask_number_tolerance())
    return setInferredDouble(feature, "Depth", depth);
  return true;
}

void VolumeCalculatorInfer::ApplyFloorStockToDepth(IFeature* feature, OPR* operation)
{
  if (!feature || !operation || isThrough(feature))
    return;
  double stock = 0.0;
  getDoubleParameter(operation, kFloorStock, stock);
  const char* name  = isBoss(feature) ? "Height" : "Depth";
  double      value = 0.0;
  if (std::fabs(stock) <= kNumberTol || !readEffective(feature, name, value))
    return;
  // The check's result is not used, so the reduced value is written whatever the check finds.
  checkValue(feature, &VolumeCalculatorBase::isGreaterTol, value, stock, 3935062);
  setInferredDouble(feature, name, value - stock);
}

// Settles the through flag by precedence: the feature's own flag, then the hole's, then the
// machining record's if the hole has no such attribute, and last the thread, which can only turn
// it off. The result is written back as well as returned.
bool VolumeCalculatorInfer::UpdateIsThrough(IFeature* feature)
{
  bool                         through = isThrough(feature);
  std::unique_ptr<HoleAdapter> adapter =
      createHoleAdapter(dynamic_cast<IInProcessFeature*>(feature));
  if (IFeatureHole* hole = adapter ? adapter->GetHole() : nullptr)
  {
    through = hole->IsThrough();
    // A record that states no through flag goes through when its geometry does.
    auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
    if (!hole->GetIsThrough())
      if (auto* record = inProcess ? dynamic_cast<NCFEAT*>(inProcess->GetFeature()) : nullptr)
        through = record->IsThrough();
  }
  // A thread cut deeper than the hole is drilled cannot go through it.
  auto*  hole   = dynamic_cast<IFeatureHole*>(feature);
  auto*  thread = dynamic_cast<IFeatureThread*>(feature);
  double depth = 0.0, length = 0.0;
  // Both lengths must be readable for the thread to count. A depth of 20 with a thread length of
  // 25 makes the hole blind, while equal lengths within 1e-6 leave it through.
  if (through && hole && thread && GetAttributeValue(hole->GetDepth(), depth) &&
      GetAttributeValue(thread->GetThreadLength(), length) && length > depth + 1e-6)
    through = false;
  setThrough(feature, through);
  return through;
}

void VolumeCalculatorInfer::ApplyWallStockToDiameter(IFeature* feature, OPR* operation,
                                                     double& diameter) const
{
  if (!feature || !operation)
    return;
  double stock = 0.0;
  getDoubleParameter(operation, kWallStock, stock);
  diameter += (isBoss(feature) ? 2.0 : -2.0) * stock;
  if (diameter < -1e-10)
    addDiagnostic(feature, 2, 3935041);
}

void VolumeCalculatorInfer::DeleteTemporaryEntities()
{
  VolumeCalculatorBase::DeleteTemporaryEntities();
  // The faceted model is only forgotten, not deleted, while the local blank bodies are deleted
  // along with their list.
  m_facetedIpw = NULL_TAG;
  QBPlus::DeleteBrevikEntityList(m_localBlankBodies);
  m_localBlankBodies.clear();
}

// Builds the blank around the feature once and then answers from the cache. The cache does not
// record which feature it was built for, so another feature gets the same bodies until
// DeleteTemporaryEntities clears them.
std::vector<tag_t> VolumeCalculatorInfer::GetLocalBlankBodies(IFeature* feature)
{
  if (!m_localBlankBodies.empty())
    return m_localBlankBodies;
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  // A sub-feature that is not itself in process takes its blank from its parent.
  if (auto* sub = dynamic_cast<SubFeature*>(feature); !inProcess && sub)
    inProcess = dynamic_cast<IInProcessFeature*>(sub->GetParentFeature());
  auto* machining = inProcess ? dynamic_cast<IFeature*>(inProcess->GetFeature()) : nullptr;
  if (machining)
  {
    static const System::EnvironmentVariable show("TELV_CAM_SHOW_NCFEAT_VOLUMES");
    if (!show.IsEnabled())
    {
      if (VolumeFactory* factory = VolumeFactory::GetInstance())
      {
        // addUnique guards against a tag entered twice; a body listed twice would be added twice
        // to the ray distance and deleted twice.
        for (const int body : factory->CreateVolume(machining))
          addUnique(m_localBlankBodies, static_cast<tag_t>(body));
        // The factory is deleted as soon as the tags are copied; the bodies are kept in the cache.
        OM_delete_object(factory);
      }
    }
    else if (auto* record = dynamic_cast<NCFEAT*>(machining))
    {
      std::vector<tag_t> solids = record->GetSolidBodiesRange();
      if (solids.empty())
        record->CalculateVolumes(solids);
      // Copies are stored because DeleteTemporaryEntities deletes what is in the cache, and the
      // solids themselves belong to the record.
      for (const tag_t solid : solids)
        addUnique(m_localBlankBodies, copyBody(IEntityInterrogator::GetQbTagFromZqTag(solid)));
    }
  }
  if (m_localBlankBodies.empty())
  {
    addDiagnostic(feature, 1, 3935051);
    return {};
  }
  // For a centre hole or a thread, the volumes of earlier in-process features are taken off the
  // blank first. What the calculator leaves becomes the new cache, even if that is nothing.
  if (dynamic_cast<ICenterHole*>(feature) || dynamic_cast<IFeatureThread*>(feature))
    if (VolumeCalculatorFactory::Calculator subtract =
            VolumeCalculatorFactory::CreateSubtractPreviousInprocessFeaturesCalculator(feature,
                                                                                       false))
    {
      subtract->SetLogProgress(getLogProgress());
      subtract->SetBodies(m_localBlankBodies);
      const std::vector<int> left = subtract->CreateFeatureBodies();
      m_localBlankBodies.assign(left.begin(), left.end());
    }
  return m_localBlankBodies;
}

// Cylinder and thread milling cut a diameter that the tool's size does not fix, so it comes from
// the machining record, or else from the caller's value, less the wall stock. Other operations cut
// as wide as their tool. The result goes into the named attribute as well as the argument.
bool VolumeCalculatorInfer::InferDiameterFromTool(OPR* operation, IFeature* feature,
                                                  const UString& name, double& diameter) const
{
  if (!operation || !feature)
    return false;
  if (dynamic_cast<CylinderMilling*>(operation) || dynamic_cast<ThreadMilling*>(operation))
  {
    auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
    if (auto* record = inProcess ? dynamic_cast<NCFEAT_tagged*>(inProcess->GetFeature()) : nullptr)
    {
      double value = 0.0;
      if (GetAttributeValue(record->GetAttributeByName(name), value))
        diameter = value;
    }
    ApplyWallStockToDiameter(feature, operation, diameter);
    if (diameter < 0.0)
      addDiagnostic(feature, 2, 3935041);
  }
  else
  {
    double tool = 0.0;
    if (!getToolDiameter(feature, operation, tool))
      return false;
    diameter    = tool;
    double hole = 0.0;
    // A tool wider than the hole is reported, not refused: with a 10.2 tool in a 10 hole the
    // attribute still becomes 10.2. A hole diameter of zero counts as unknown and is not compared.
    if (readEffective(dynamic_cast<IFeature*>(getMachiningFeature(feature)), "DIAMETER", hole) &&
        std::fabs(hole) > kNumberTol && tool > hole + kNumberTol)
    {
      log("Cutter diameter (%lf) bigger than hole diameter (%lf)", tool, hole);
      addDiagnostic(feature, 2, 3935042);
    }
  }
  return setInferredDouble(feature, name, diameter);
}

// Adds a comparison with the diameter the caller came in with, which is saved first because
// InferDiameterFromTool overwrites it.
bool VolumeCalculatorInfer::InferDiameterAndCheckTool(OPR* operation, IFeature* feature,
                                                      const UString& name, double& diameter) const
{
  const double incoming = diameter;
  if (!InferDiameterFromTool(operation, feature, name, diameter))
    return false;
  double stock = 0.0;
  getDoubleParameter(operation, kWallStock, stock);
  // Negative stock is exempt because it enlarges a milled hole on purpose: 10 with a stock of -0.2
  // gives 10.4. Bosses and an unset incoming diameter are exempt as well.
  if (!isBoss(feature) && incoming > kNumberTol && stock > -1e-10 &&
      diameter > incoming + kNumberTol)
  {
    log("Cutter diameter (%lf) bigger than hole diameter (%lf)", incoming, diameter);
    addDiagnostic(feature, 2, 3935042);
  }
  return true;
}

// The tool's angle wins whenever there is a tool, and a mismatch is only reported. For a feature
// angle of 120, a tool of 140 reports 3935083 and a tool of 118 reports 3935084. Without a tool,
// the feature's angle is used.
bool VolumeCalculatorInfer::ResolveTipAngle(IInProcessFeature* feature, double toolAngle,
                                            double featureAngle, double& angle) const
{
  if (!feature)
    return false;
  OPR* operation = feature->GetOperation();
  if (operation && getTool(asFeature(feature), operation))
  {
    angle             = toolAngle;
    const auto near   = [](double a, double b) { return std::fabs(a - b) <= 1e-6; };
    // Angles of 0 and 180 count as equal to each other, in either order, so that pair is not
    // reported.
    const bool opened = (near(toolAngle, 0.0) && near(featureAngle, 180.0)) ||
                        (near(toolAngle, 180.0) && near(featureAngle, 0.0));
    if (!near(toolAngle, featureAngle) && !opened)
      addDiagnostic(asFeature(feature), 2, toolAngle > featureAngle - 1e-6 ? 3935083 : 3935084);
  }
  else
    angle = featureAngle;
  return true;
}

bool VolumeCalculatorInfer::GetModelDepth(double& depth) const
{
  depth = 0.0;
  // Only a feature operation takes a depth from the model, and only through the operation's own
  // query; the host's operations answer none so far.
  return false;
}

// While GetModelDepth answers false, this does too: ApplyModelDepth is not reached, and the
// segment methods take their total depth from the override level only.
bool VolumeCalculatorInfer::HasModelDepth() const
{
  double scratch = 0.0;
  return GetModelDepth(scratch);
}

// Cuts the chain of hole segments to the feature's total depth. It walks the segments in list
// order until ClipSegmentDepth changes one, which then ends the chain; those after it are dropped.
// Without a total depth nothing is touched and the answer is false.
bool VolumeCalculatorInfer::AdjustSegmentDepths(IFeature* feature)
{
  auto* geometry = dynamic_cast<IGeometry*>(feature);
  if (!geometry)
    return false;
  const IAttribute* attribute = feature->GetAttributeByName("Depth");
  double            total     = 0.0;
  if (!AttributeValue::ReadLevel<IValueDouble>(AttributeValue::OverrideLevel(attribute), total) &&
      !(HasModelDepth() &&
        AttributeValue::ReadLevel<IValueDouble>(AttributeValue::OwnLevel(attribute), total)))
    return false;
  std::vector<IFeature*> segments;
  geometry->GetSubFeatures(segments);
  std::vector<IFeature*> visited;
  for (size_t i = 0; i < segments.size(); ++i)
  {
    IFeature*    segment = segments[i];
    Math::Point3 position;
    if (!segment || !segment->GetPosition(position))
      continue;
    visited.push_back(segment);
    bool   isLast = i + 1 == segments.size();
    double depth  = 0.0;
    if (!readEffective(segment, "Depth", depth))
      depth = 0.0;
    // False means the segment fits entirely above the total depth and keeps its own, so the walk
    // goes on.
    if (ClipSegmentDepth(segments, i, depth, isLast))
    {
      setInferredDouble(segment, "Depth", depth);
      copySegmentAttributes(feature, segment);
      break;
    }
  }
  // The segments that remain are copies of the visited ones that still have a depth.
  std::vector<IFeature*> kept;
  for (IFeature* segment : visited)
  {
    IFeature* clone = segment->Clone(nullptr);
    double    depth = 0.0;
    if (!clone)
      continue;
    // A segment cut down to no depth is left out, and its clone is deleted because nothing else
    // holds it. Cut volumes are created only for clones that stay.
    if (readEffective(clone, "Depth", depth) && depth > 1e-6)
    {
      if (auto* sub = dynamic_cast<SubFeature*>(clone))
        sub->CreateCutVolume();
      kept.push_back(clone);
    }
    else if (auto* object = dynamic_cast<OM::Object*>(clone))
      OM_delete_object(object);
  }
  geometry->SetSubFeatures(kept);
  return true;
}

// Fits one segment to the total depth. Take segments starting at 0, 10 and 30, the second 20 deep,
// and a total of 25: the first ends at 10 and is left alone, the second would end at 30 and is cut
// to 15.
bool VolumeCalculatorInfer::ClipSegmentDepth(const std::vector<IFeature*>& segments, size_t index,
                                             double& depth, bool& isLast) const
{
  IFeature* feature = getFeature();
  if (!feature || index >= segments.size() || !segments[index])
    return false;
  const IAttribute* attribute = feature->GetAttributeByName("Depth");
  double            total     = 0.0;
  if (!AttributeValue::ReadLevel<IValueDouble>(AttributeValue::OverrideLevel(attribute), total) &&
      !(HasModelDepth() &&
        AttributeValue::ReadLevel<IValueDouble>(AttributeValue::OwnLevel(attribute), total)))
    return false;
  // With a control point option set, the total is extended by the offset so that it counts from
  // the same start as the segments.
  if (getControlPointOption(dynamic_cast<IInProcessFeature*>(feature)) != 0)
  {
    double offset = 0.0;
    if (readEffective(feature, "ControlPointOffset", offset))
      total += offset;
  }
  Math::Point3 start, position, next;
  if (!feature->GetPosition(start) || !segments[index]->GetPosition(position))
    return false;
  if (index + 1 < segments.size())
  {
    if (!segments[index + 1] || !segments[index + 1]->GetPosition(next))
      return false;
    // A segment longer than the whole depth must be the one the hole ends in, whatever follows it
    // in the list.
    if (distanceBetween(position, next) + 1e-6 > total)
      isLast = true;
  }
  const double offset = distanceBetween(position, start);
  const double bottom = depth + offset;
  // The last segment is stretched as well as cut, so that the chain ends exactly at the total: one
  // that starts at 10 becomes 25 deep for a total of 35.
  if (isLast)
    depth = total - offset;
  else if (bottom > total + 1e-6)
  {
    depth -= bottom - total;
    // A segment that starts below the total depth has nothing left; at zero, AdjustSegmentDepths
    // drops it.
    if (depth < -1e-6)
      depth = 0.0;
  }
  else
    return false;
  return true;
}

void VolumeCalculatorInfer::SetGeometryStatus(IInProcessFeature* feature, int status)
{
  if (!feature)
    return;
  // A volume generated for a type 1 IPW without the faceted model loaded is marked as grid
  // dependent instead of generated. Chamfer holes are exempt.
  if (status == FTR_GEOMETRY_GENERATED && getIpwType(m_pOperation) == 1 &&
      m_facetedIpw == NULL_TAG && !dynamic_cast<ChamferHole*>(feature))
    status = FTR_GEOMETRY_GRID_DEPENDENT;
  feature->SetGeometryStatus(static_cast<FtrGeometryStatus>(status));
}

// Recognizes the new volume, takes off what earlier features already removed and sets the geometry
// status. The bodies list may come back changed or empty. Threads skip the subtraction.
void VolumeCalculatorInfer::FinalizeBodies(IInProcessFeature* feature, std::vector<int>& bodies)
{
  if (!feature)
    return;
  // Recognition may hand the volume over to sub-features (hole segments with their own cut
  // volumes): the bodies it answers are the feature's own from then on.
  bool handedOver = false;
  auto recognize  = [&]
  {
    // Resetting before the call keeps an earlier answer from being taken for this one; an unset
    // value afterwards means that recognition left the bodies as they are.
    m_recognizedBodies.reset();
    RecognizeFeature(feature, bodies);
    if (m_recognizedBodies && *m_recognizedBodies != bodies)
    {
      bodies     = *m_recognizedBodies;
      handedOver = handedOver || bodies.empty();
    }
    m_recognizedBodies.reset();
  };
  if (!bodies.empty())
  {
    recognize();
    if (!bodies.empty() && m_subtractPrevious && IsNonThreadFeature(feature))
    {
      VolumeCalculatorFactory::Calculator subtract =
          VolumeCalculatorFactory::CreateSubtractPreviousInprocessFeaturesCalculator(
              asFeature(feature), true);
      if (subtract)
      {
        subtract->SetLogProgress(getLogProgress());
        subtract->SetBodies({bodies.begin(), bodies.end()});
        bodies = subtract->CreateFeatureBodies();
        if (!bodies.empty())
          recognize();
      }
    }
  }
  // An empty list is a success if recognition handed the volume to sub-features. Existing states
  // are respected: failed is not raised to generated, and already machined is not lowered to
  // failed.
  if (!bodies.empty() || handedOver)
  {
    if (feature->GetGeometryStatus() != FTR_GEOMETRY_FAILED)
      SetGeometryStatus(feature, FTR_GEOMETRY_GENERATED);
  }
  else if (feature->GetGeometryStatus() != FTR_GEOMETRY_ALREADY_MACHINED)
    SetGeometryStatus(feature, FTR_GEOMETRY_FAILED);
}

// ---- VolumeCalculatorInferHole ----

namespace
{
// The tangent of half the full point angle (degrees).
double tan2(double angle)
{
  return std::tan(angle * std::numbers::pi / 360.0);
}
} // namespace

bool VolumeCalculatorInferHole::inferHoleTipLength(IInProcessFeature* feature, double& angle,
                                                   double& length) const
{
  angle = length                       = 0.0;
  std::unique_ptr<HoleAdapter> adapter = createHoleAdapter(feature);
  IFeatureHole*                hole    = adapter ? adapter->GetHole() : nullptr;
  double                       depth = 0.0, diameter = 0.0;
  if (!hole || !hole->GetTipAngleValue(angle, depth) ||
      !GetAttributeValue(hole->GetDiameter(), diameter))
    return false;
  // The point's length follows from the hole's full point angle in degrees.
  if (angle <= 1e-10 || angle >= 179.9999999999)
    return false;
  length = diameter * 0.5 / tan2(angle);
  return length > 1e-10;
}

double VolumeCalculatorInferHole::compensateForHoleDiameter(IInProcessFeature* feature,
                                                            double toolDiameter, double holeAngle,
                                                            double toolAngle, double depth) const
{
  std::unique_ptr<HoleAdapter> adapter      = createHoleAdapter(feature);
  IFeatureHole*                hole         = adapter ? adapter->GetHole() : nullptr;
  double                       holeDiameter = 0.0;
  if (!hole || !GetAttributeValue(hole->GetDiameter(), holeDiameter) ||
      std::fabs(toolDiameter - holeDiameter) <= 1e-6)
    return depth;
  double angle = holeAngle;
  // A tool wider than the hole cuts along its own point, when it has one.
  if (toolDiameter > holeDiameter + 1e-6 && checkAngle(nullptr, toolAngle, false))
    angle = toolAngle;
  return depth + (holeDiameter - toolDiameter) * 0.5 / tan2(angle);
}

// Moves the depth to the boring bar's tracking point. The pilot length counts against the offset:
// with a depth of 30, an offset of 2, a pilot of 5 and a tool tip of 1, a hole without a point
// gives 2 - 5 - 1 + 30 = 26.
double VolumeCalculatorInferHole::compensateForBoringBar(IInProcessFeature* feature, OPR* operation,
                                                         bool holeTip, double holeTipLength,
                                                         double toolTipLength, double depth) const
{
  IFeature*  asFeature = dynamic_cast<IFeature*>(feature);
  double     offset    = 0.0;
  const bool hasOffset = getToolTrackingPointOffset(asFeature, operation, offset);
  if (!hasOffset)
    offset = 0.0;
  if (const CUTTER* tool = getTool(asFeature, operation))
  {
    const double pilot = CUTTER_GetPilotLength(tool);
    if (pilot > 1e-10)
      offset -= pilot;
  }
  double tipLength = 0.0;
  getToolTipLength(asFeature, operation, tipLength);
  if (!holeTip)
    return offset - toolTipLength + depth;
  // For a hole with a point, the depth first goes back to the full diameter. The offset, pilot
  // included, is then applied only if the tool has a tracking point offset, and with the tip
  // length read here, not the one passed in.
  depth -= holeTipLength;
  if (hasOffset)
    depth = offset - tipLength + depth;
  return depth;
}

// Turns the hole's depth into the depth the tool is driven to. The depth is first extended to the
// hole's apex and then shortened by the point of the tool or of the hole, depending on which of
// the two is blunter and on the tracking point in use.
double VolumeCalculatorInferHole::CompensateDepthWithTipAngle(IInProcessFeature* feature,
                                                              OPR* operation, double measured,
                                                              double toolDiameter, double depth)
{
  IFeature*  asFeature = dynamic_cast<IFeature*>(feature);
  double     holeAngle = 0.0, holeTip = 0.0;
  const bool holeQuery = inferHoleTipLength(feature, holeAngle, holeTip);
  if (!holeQuery)
    holeTip = 0.0;
  double     toolAngle = 0.0;
  const bool okTA      = getToolTipAngle(asFeature, operation, false, toolAngle);
  double     toolTip   = 0.0;
  if (okTA && !getToolTipLength(asFeature, operation, toolTip))
    toolTip = 0.0;
  double        tipDiameter = 0.0;
  const bool    hasTipDiam  = getToolTipDiameter(asFeature, operation, tipDiameter);
  const CUTTER* tool        = getTool(asFeature, operation);
  const bool    bb          = tool && IsBoringBar(tool);

  depth += holeTip;
  // Here fa says that the hole has a real point, neither 0 nor 180 degrees, and ta that the tool's
  // angle passes the check. Divisions by tan2 of the hole angle below happen only when fa holds.
  const bool fa = holeQuery && checkAngle(nullptr, holeAngle, false) &&
                  std::fabs(holeAngle) > 1e-6 && std::fabs(holeAngle - 180.0) > 1e-6;
  const bool ta = checkAngle(nullptr, toolAngle, false);
  // The height left between the hole's apex and the flat end of the tool. A tip diameter of 2 in a
  // cone of 118 degrees rests 1 / 1.664 = 0.601 above the apex.
  double     h  = 0.0;
  if (fa && hasTipDiam)
  {
    h = holeTip;
    if (ta)
      h = tipDiameter * 0.5 / tan2(holeAngle);
  }
  const double toolTip0 = toolTip;
  // The tool's point is measured from the hole's apex up to the full diameter. A tool of 10 with a
  // tip of 2 and 90 degrees has a cone of 4, so with the 0.601 below it the length is 4.601. A
  // boring bar keeps its own tip length and adds the gap only.
  if (fa && okTA)
    toolTip = bb ? toolTip + h : (toolDiameter - tipDiameter) * 0.5 / tan2(toolAngle) + h;

  double result = depth;
  if (!usesOtherTrackingPoint(operation))
  {
    if (!okTA)
    {
      if (fa)
      {
        result = depth - holeTip;
        if (measured > toolDiameter + 1e-6)
          result = compensateForHoleDiameter(feature, toolDiameter, holeAngle, 0.0, result);
      }
    }
    else if (!fa || toolAngle + 1e-6 < holeAngle || !ta)
      result = depth - toolTip;
    else
    {
      // The tool is as blunt as the hole or blunter, so its rim touches first and the depth counts
      // from the hole's full diameter. toolTip0 is the tip length before the hole's cone was added
      // to it.
      result = depth - holeTip;
      if (bb && holeAngle < toolAngle - 1e-6)
        result -= toolTip0;
      result = compensateForHoleDiameter(feature, toolDiameter, holeAngle, toolAngle, result);
    }
  }
  else if (!bb)
    result = fa ? depth - holeTip : depth;
  else
    result = compensateForBoringBar(feature, operation, fa, holeTip, toolTip, depth);
  // A negative depth is reported and still returned, so the caller has to cope with it.
  if (result < -1e-6)
    addDiagnostic(asFeature, 2, 3935096);
  return result;
}
} // namespace Vorn::Cam
