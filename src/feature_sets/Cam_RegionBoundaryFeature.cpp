/*
 * Builds a feature whose faces come from a region boundary rule. The factory makes the object and
 * InitCreateFeature then creates the rule, attaches it and updates the feature.
 */
#include "feature_sets/Cam_RegionBoundaryFeature.h"

#include "feature_sets/Cam_RegionBoundaryRule.h"

namespace Vorn::Cam
{
int RegionBoundaryFeature::ThisClassId = 0;

IFeature* RegionBoundaryFeature::Clone(OM::TaggedObject*) const
{
  return nullptr;
}

RegionBoundaryRule* RegionBoundaryFeature::GetRegionBoundaryRule() const
{
  // Null when the feature's geometry rule is missing or of another class, so callers must check.
  return dynamic_cast<RegionBoundaryRule*>(GetGeometryRule());
}

void RegionBoundaryFeature::InitCreateFeature(OM::TaggedObject* owner, const UString& name,
                                              SC_collector* collector, tag_t seed)
{
  FeatureUserDefined::InitCreateFeature(owner, name);
  RegionBoundaryRule* rule = RegionBoundaryRuleFactory::Create(owner, collector, seed);
  rule->SetUseTangentEdgeAngles(false);
  rule->SetAngleTolerance(0.0);
  // The rule must be attached before update, since the faces are found through it.
  SetGeometryRule(rule);
  update();
}

RegionBoundaryFeature* RegionBoundaryFeatureFactory::CreateFeature(OM::TaggedObject* owner,
                                                                   const UString&    name,
                                                                   SC_collector*     collector,
                                                                   tag_t             seed)
{
  RegionBoundaryFeature* feature = Schema::NewObject<RegionBoundaryFeature>();
  feature->InitCreateFeature(owner, name, collector, seed);
  return feature;
}
} // namespace Vorn::Cam
