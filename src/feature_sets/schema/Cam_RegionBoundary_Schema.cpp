// Schemas "Vorn::Cam::RegionBoundaryFeature" and "Vorn::Cam::RegionBoundaryRule" (version 1 each,
// no legacy names): the region boundary feature adds no rows to its record; its rule keeps the
// options of the region search.
#include "feature_sets/Cam_RegionBoundaryFeature.h"
#include "feature_sets/Cam_RegionBoundaryRule.h"
#include "ncfeat/schema/ncfeat_load.h"

namespace Vorn::Cam
{
const Schema::SchemaRegistration& RegisterRegionBoundaryFeatureSchema()
{
  // The record family and the geometry rule come first: both classes derive from them.
  RegisterNcfeatClasses();
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::RegionBoundaryFeature", 1,
      {Schema::Describe<RegionBoundaryFeature>(100, 0x0, NCFEAT::kClassName, 0x02CC5D05)});
  return registration;
}

const Schema::SchemaRegistration& RegisterRegionBoundaryRuleSchema()
{
  RegisterNcfeatClasses();
  using namespace OM;
  using R                                   = RegionBoundaryRule;
  static const AttributeDescription kRows[] = {
      Schema::Row<&R::m_dAngleTolerance>(R::m_dAngleToleranceAttId, "m_dAngleTolerance", 203, 0x0,
                                         TypeWord(kTypeDouble)),
      Schema::Row<&R::m_traverseInteriorEdges>(R::m_traverseInteriorEdgesAttId,
                                               "m_traverseInteriorEdges", 201, 0x0,
                                               TypeWord(kTypeLogical)),
      Schema::Row<&R::m_useTangentEdgeAngles>(R::m_useTangentEdgeAnglesAttId,
                                              "m_useTangentEdgeAngles", 202, 0x0,
                                              TypeWord(kTypeLogical)),
  };
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::RegionBoundaryRule", 1,
      {Schema::Describe<RegionBoundaryRule>(200, 0x0, kRows, GeometryRule::kClassName,
                                            0x706A6E69)});
  return registration;
}

namespace
{
[[maybe_unused]] const bool kRegistered =
    (RegisterRegionBoundaryRuleSchema(), RegisterRegionBoundaryFeatureSchema(), true);
}
} // namespace Vorn::Cam
