/*
 * Forwards feature list and geometry group requests to whichever functions are currently
 * registered. Each call consults the registry anew, so registering or resetting takes effect at
 * once.
 */
#include "foundation/Cam_FeatureSetServices.h"

#include "foundation/ServiceRegistry.h"

namespace Vorn::Cam
{
namespace
{
using Registry = ServiceRegistry<FeatureSetServices::Entries>;
FeatureSetServices::Entries& entries()
{
  return Registry::Current();
}
} // namespace

namespace FeatureSetServices
{
void Register(const Entries& given)
{
  Registry::Register(given);
}

void Reset()
{
  Registry::Reset();
}

const Entries& Get()
{
  return entries();
}

bool IsFeatureList(const OM::Object* object)
{
  // The null test comes first, so a registered function is never asked about a null object.
  return object && Registry::Ask(&Entries::isFeatureList, object);
}

bool IsCylindricalGeometry(const OM::Object* object)
{
  return object && Registry::Ask(&Entries::isCylindricalGeometry, object);
}
} // namespace FeatureSetServices

FeatureList* FeatureListFactory::Create(OM::TaggedObject* owner)
{
  // Calling an empty std::function throws, so a missing entry is tested for and answered with
  // null.
  return entries().createFeatureList ? entries().createFeatureList(owner) : nullptr;
}

void FeatureGeometryGroups::GetOperations(const OM::Object* group, std::vector<tag_t>& operations)
{
  // Results are appended; the caller clears the vector if it needs to.
  if (group && entries().groupOperations)
    entries().groupOperations(group, operations);
}

void FeatureGeometryGroups::GetFeatures(const OM::Object* group, std::vector<IFeature*>& features)
{
  if (group && entries().groupFeatures)
    entries().groupFeatures(group, features);
}
} // namespace Vorn::Cam
