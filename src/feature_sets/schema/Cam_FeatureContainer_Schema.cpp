// Schema "Vorn::Cam::FeatureContainer" (version 2): the container's two stored arrays and the
// registration of both classes.
#include "feature_sets/schema/Cam_FeatureContainer_Schema.h"

#include "feature_sets/Cam_FeatureContainer.h"
#include "feature_sets/Cam_FeatureList.h"

namespace Vorn::Cam
{
const Schema::SchemaRegistration& RegisterFeatureContainerSchema()
{
  using namespace OM;
  namespace S                               = Schema;
  using C                                   = FeatureContainer;
  // Both rows are arrays of references declared with the general TaggedObject class, so the schema
  // itself does not narrow what a container may list.
  static const AttributeDescription kRows[] = {
      S::Row<&C::m_features>(C::m_featuresAttId, "m_features", 1001, 0x604200,
                             TypeWord(kTypeReference, kDimensionVariable), kRefWordReference,
                             TaggedObject::kClassName),
      S::Row<&C::m_commonAttributes>(C::m_commonAttributesAttId, "m_commonAttributes", 1002,
                                     0x1A04200, TypeWord(kTypeReference, kDimensionVariable),
                                     kRefWordReference, TaggedObject::kClassName),
  };
  // The container is described before the list, which names it as its parent class.
  static const S::SchemaRegistration registration(
      "Vorn::Cam::FeatureContainer", kFeatureContainerSchemaVersion,
      {S::Describe<FeatureContainer>(1000, kClassAbstract, kRows, RM_entity::kClassName,
                                     0xA7F11470),
       S::Describe<FeatureList>(2000, 0x0, FeatureContainer::kClassName, 0x02CC5D05)});
  // The comma expression runs the service registration for its effect and yields true; as the
  // initialiser of a static it runs once, after the schema's registration object exists.
  static const bool served = (RegisterFeatureListServices(), true);
  (void)served;
  return registration;
}

namespace
{
// Initialising this reference makes the call at load. If another schema has called the function
// earlier, the statics are simply found ready.
[[maybe_unused]] const Schema::SchemaRegistration& kRegistered = RegisterFeatureContainerSchema();
}
} // namespace Vorn::Cam
