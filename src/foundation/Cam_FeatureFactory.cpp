/*
 * Makes features in two steps, creating the object through the schema and then running the
 * InitCreateFeature overload that matches the arguments, so callers receive a feature that has
 * already been initialised and need not call it themselves.
 */
#include "foundation/Cam_FeatureFactory.h"

#include "foundation/Cam_Feature.h"

namespace Vorn::Cam
{
Feature* FeatureFactory::CreateFeature(OM::TaggedObject* owner)
{
  Feature* feature = Schema::NewObject<Feature>();
  feature->InitCreateFeature(owner);
  return feature;
}

Feature* FeatureFactory::CreateFeature(OM::TaggedObject* owner, const UString& type)
{
  Feature* feature = Schema::NewObject<Feature>();
  feature->InitCreateFeature(owner, type);
  return feature;
}

Feature* FeatureFactory::CreateFeature(OM::TaggedObject* owner, const UString& type,
                                       SC_collector* collector)
{
  Feature* feature = Schema::NewObject<Feature>();
  feature->InitCreateFeature(owner, type, collector);
  return feature;
}
} // namespace Vorn::Cam
