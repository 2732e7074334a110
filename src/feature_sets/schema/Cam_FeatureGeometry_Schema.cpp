// Schema "Vorn::Cam::FeatureGeometry" (version 1): the feature geometry groups, which keep their
// state in CAM parameters and add no stored rows. Registering it also serves the object model's
// questions about groups and gives feature operations their maker of in-process features.
#include "cam/Opr.h"
#include "feature_sets/Cam_FeatureGeometry.h"
#include "feature_sets/schema/Cam_FeatureContainer_Schema.h"
#include "foundation/Cam_FeatureSetServices.h"
#include "foundation/Cam_IMachiningFeature.h"
#include "foundation/Cam_InProcessFeature.h"

namespace Vorn::Cam
{
namespace
{
void serveGroups()
{
  // The current table is copied, three entries are replaced and the whole is registered again, so
  // entries set elsewhere survive. Registering a fresh table instead would drop them.
  FeatureSetServices::Entries entries = FeatureSetServices::Get();
  entries.groupOperations             = [](const OM::Object* group, std::vector<tag_t>& operations)
  {
    if (const auto* g = dynamic_cast<const FeatureGeometry*>(group))
      g->GetOperations(operations);
  };
  entries.groupFeatures = [](const OM::Object* group, std::vector<IFeature*>& features)
  {
    if (const auto* g = dynamic_cast<const FeatureGeometry*>(group))
    {
      // The group's features are gathered apart and then appended, so the caller's earlier ones
      // stay: 2 already there and 3 found here give 5.
      std::vector<IFeature*> own;
      g->GetFeatures(own);
      features.insert(features.end(), own.begin(), own.end());
    }
  };
  entries.isCylindricalGeometry = [](const OM::Object* object)
  { return dynamic_cast<const CylindricalGeometry*>(object) != nullptr; };
  FeatureSetServices::Register(entries);

  FeatureOperation::InProcessFeatureServices services;
  services.make = [](FeatureOperation* operation, tag_t feature) -> OM::Object*
  {
    // A tag that leads to no machining feature gives null, and nothing is created.
    const auto* machined = Schema::GetInterface<IMachiningFeature>(TAG_ask_pointer_of_tag(feature));
    return machined ? InProcessFeatureFactory::Create(machined, operation) : nullptr;
  };
  services.featureOf = [](const OM::Object* object) -> tag_t
  {
    const auto* inProcess =
        Schema::GetInterface<IInProcessFeature>(const_cast<OM::Object*>(object));
    // Null at either step, no in-process interface or no feature behind it, ends as NULL_TAG.
    const IMachiningFeature* feature = inProcess ? inProcess->GetFeature() : nullptr;
    return feature ? feature->GetBaseOMObject()->Tag() : NULL_TAG;
  };
  FeatureOperation::SetInProcessFeatureServices(services);
}
} // namespace

const Schema::SchemaRegistration& RegisterFeatureGeometrySchema()
{
  // The language fixes no order between the load-time initialisers of different source files, so
  // the container's schema is asked for explicitly instead of being assumed present.
  RegisterFeatureContainerSchema();
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::FeatureGeometry", 1,
      {Schema::Describe<FeatureGeometry>(1000, OM::kClassAbstract, NCGEOM_featr::kClassName,
                                         0x02CC5D05),
       Schema::Describe<CylindricalGeometry>(2000, 0x0, FeatureGeometry::kClassName, 0x02CC5D05)});
  // Services are served once, on the first call, after the classes are registered.
  static const bool served = (serveGroups(), true);
  (void)served;
  return registration;
}

namespace
{
[[maybe_unused]] const Schema::SchemaRegistration& kRegistered = RegisterFeatureGeometrySchema();
}
} // namespace Vorn::Cam
