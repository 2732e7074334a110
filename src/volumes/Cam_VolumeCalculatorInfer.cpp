#include "volumes/Cam_VolumeCalculatorInfer.h"

#include "cam/Opr.h"
#include "foundation/Cam_BossAdapter.h"
#include "foundation/Cam_CSYSUtils.h"
#include "foundation/Cam_ChamferHole.h"
#include "foundation/Cam_IFeature.h"
#include "foundation/Cam_IInProcessFeature.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "process/Cam_AttributeValue.h"
#include "sys/Assert.h"
#include "volumes/Cam_VolumeCalculatorFactory.h"

#include <algorithm>
#include <cmath>

namespace Vorn::Cam
{
namespace
{
constexpr double kNumberTol    = 1e-10;
constexpr int    kWallStock    = 265;
constexpr double kRepeatFacing = -1e-6;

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

bool readEffective(IFeature* feature, const char* name, double& value)
{
  return feature && GetAttributeValue(feature->GetAttributeByName(name), value);
}
} // namespace

// ---- RayCast ----

std::optional<double> RayCast::Add(bool hit, double distance, bool partHit, double partDistance)
{
  if (partHit)
  {
    m_partHit      = true;
    m_bestPartDist = std::min(m_bestPartDist, partDistance);
  }
  if (!hit || distance <= -1e-10)
    return std::nullopt;
  m_anyHit = true;
  if (partHit)
    distance = std::min(distance, partDistance);
  if (distance <= -1e-10)
    return std::nullopt;
  if (std::fabs(m_distance) <= 1e-10)
    m_distance = distance;
  else
    m_distance = m_exitMode ? std::max(m_distance, distance) : std::min(m_distance, distance);
  return distance;
}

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

void VolumeCalculatorInfer::SetFeature(IFeature* feature)
{
  VolumeCalculatorBase::SetFeature(feature);
  auto* inProcess = dynamic_cast<IInProcessFeature*>(feature);
  m_pOperation    = inProcess ? inProcess->GetOperation() : nullptr;
}

bool VolumeCalculatorInfer::CheckInput()
{
  auto* inProcess = dynamic_cast<IInProcessFeature*>(getFeature());
  bool  ok        = m_pOperation != nullptr;
  if (ok)
    ok = checkMachiningFeatureStatus(getMachiningFeature(getFeature())) &&
         checkInterferingPredecessors(inProcess);
  if (ok && inProcess)
  {
    const CUTTER* tool = getTool(getFeature(), m_pOperation);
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
    const bool along = facing(hit.facet) > kRepeatFacing;
    if (kept.empty() || along != lastFacing)
    {
      kept.push_back(hit);
      lastFacing = along;
    }
  }
  return kept;
}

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

std::optional<FacetHit> VolumeCalculatorInfer::ChooseFacetHit(const std::vector<FacetHit>& hits,
                                                              double                       tol)
{
  for (const FacetHit& hit : hits)
    if (hit.distance > 2.0 * tol)
      return hit;
  return std::nullopt;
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

bool VolumeCalculatorInfer::HasModelDepth() const
{
  double scratch = 0.0;
  return GetModelDepth(scratch);
}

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
    if (distanceBetween(position, next) + 1e-6 > total)
      isLast = true;
  }
  const double offset = distanceBetween(position, start);
  const double bottom = depth + offset;
  if (isLast)
    depth = total - offset;
  else if (bottom > total + 1e-6)
  {
    depth -= bottom - total;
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
  if (status == FTR_GEOMETRY_GENERATED && getIpwType(m_pOperation) == 1 &&
      m_facetedIpw == NULL_TAG && !dynamic_cast<ChamferHole*>(feature))
    status = FTR_GEOMETRY_GRID_DEPENDENT;
  feature->SetGeometryStatus(static_cast<FtrGeometryStatus>(status));
}

void VolumeCalculatorInfer::FinalizeBodies(IInProcessFeature* feature, std::vector<int>& bodies)
{
  if (!feature)
    return;
  if (!bodies.empty())
  {
    if (m_subtractPrevious && IsNonThreadFeature(feature))
    {
      VolumeCalculatorFactory::Calculator subtract =
          VolumeCalculatorFactory::CreateSubtractPreviousInprocessFeaturesCalculator(
              asFeature(feature), true);
      if (subtract)
      {
        subtract->SetLogProgress(getLogProgress());
        subtract->SetBodies({bodies.begin(), bodies.end()});
        bodies = subtract->CreateFeatureBodies();
      }
    }
  }
  if (!bodies.empty())
  {
    if (feature->GetGeometryStatus() != FTR_GEOMETRY_FAILED)
      SetGeometryStatus(feature, FTR_GEOMETRY_GENERATED);
  }
  else if (feature->GetGeometryStatus() != FTR_GEOMETRY_ALREADY_MACHINED)
    SetGeometryStatus(feature, FTR_GEOMETRY_FAILED);
}
} // namespace Vorn::Cam
