/*
 * Holds the options of the region search and runs that search on each Evaluate. The setters write
 * through the schema layer and start no search themselves, so a changed option shows in the faces
 * only at the next Evaluate.
 */
#include "feature_sets/Cam_RegionBoundaryRule.h"

#include "cam/RegionSearch.h"
#include "sys/Memory.h"

namespace Vorn::Cam
{
namespace
{
constexpr double kRadiansPerDegree = 0.01745329251994328;
}

int             RegionBoundaryRule::ThisClassId = 0;
OM::AttributeId RegionBoundaryRule::m_dAngleToleranceAttId;
OM::AttributeId RegionBoundaryRule::m_traverseInteriorEdgesAttId;
OM::AttributeId RegionBoundaryRule::m_useTangentEdgeAnglesAttId;

void RegionBoundaryRule::Evaluate(std::vector<tag_t>& faces)
{
  // The tolerance is kept in degrees but passed on in radians: 10 degrees becomes about 0.1745.
  // With tangent following off, 0.0 is passed whatever tolerance is stored, so switching it on
  // again restores the old value.
  const double angle = m_useTangentEdgeAngles ? m_dAngleTolerance * kRadiansPerDegree : 0.0;
  tag_t*       found = nullptr;
  const int    n     = CAMGM_GetFacesFromEdgeSelection(GetCollector(), GetSeed(), angle,
                                                       m_traverseInteriorEdges, false, &found);
  for (int i = 0; i < n; ++i)
    faces.push_back(found[i]);
  // The search hands over the array, which is released here once its tags are copied.
  SM_free(found);
}

void RegionBoundaryRule::SetAngleTolerance(double degrees)
{
  Schema::SetMember(this, m_dAngleTolerance, degrees);
}

void RegionBoundaryRule::SetTraverseInteriorEdges(bool traverse)
{
  Schema::SetMember(this, m_traverseInteriorEdges, traverse);
}

void RegionBoundaryRule::SetUseTangentEdgeAngles(bool use)
{
  Schema::SetMember(this, m_useTangentEdgeAngles, use);
}

void RegionBoundaryRule::InitCreate(OM::TaggedObject* owner, SC_collector* collector, tag_t seed)
{
  SetSeed(seed);
  SetUseTangentEdgeAngles(false);
  SetAngleTolerance(0.0);
  GeometryRule::InitCreate(owner, collector);
}

RegionBoundaryRule* RegionBoundaryRuleFactory::Create(OM::TaggedObject* owner,
                                                      SC_collector* collector, tag_t seed)
{
  RegionBoundaryRule* rule = Schema::NewObject<RegionBoundaryRule>();
  rule->InitCreate(owner, collector, seed);
  return rule;
}
} // namespace Vorn::Cam
