/*
 * Reads a feature through the first entity it is linked to. CreateLinkedEntityInterrogator picks
 * the reading mode and passes on either the sense the feature already has or, when it has none,
 * its coordinate system. InferSenseFromLinkedEntity builds on that interrogator and uses the sign
 * of its value only once the entity's frame agrees with the feature's.
 */
#include "foundation/Cam_LinkedEntity.h"

#include "foundation/Cam_Feature.h"
#include "kernel/EntityInterrogator.h"
#include "part/Csystem.h"
#include "part/Xform.h"
#include "sys/Tolerance.h"

namespace Vorn::Cam
{
namespace
{
constexpr int kModeThread  = 3;
constexpr int kModeDefault = 1;
constexpr int kKindPlane   = 2;

const Feature* featureOf(const IFeature* feature)
{
  // Null both for a null feature and for a base object that is not a Feature, so the caller needs
  // one test.
  return feature ? dynamic_cast<const Feature*>(feature->GetBaseOMObject()) : nullptr;
}

tag_t transformOf(const CSYSTEM* csys)
{
  const auto* parms = csys ? dynamic_cast<const CSYSTEM_xform_parms*>(csys->GetParms()) : nullptr;
  return parms ? parms->GetXform() : NULL_TAG;
}
} // namespace

std::unique_ptr<IEntityInterrogator> CreateLinkedEntityInterrogator(const IFeature* feature)
{
  const Feature* own = featureOf(feature);
  if (!own || own->GetLinkCount() == 0)
    return nullptr;
  // Links are kept by tag: a kernel face is a link without an object of the object model.
  const tag_t link = own->GetEntity(0);
  if (link == NULL_TAG)
    return nullptr;
  // Const is dropped only for the two interface lookups below.
  OM::Object* object = const_cast<Feature*>(own);
  const int   mode =
      object->GetInterfaceByName("Vorn::Cam::IFeatureThread") ? kModeThread : kModeDefault;
  const auto*                       standard = Schema::GetInterface<IFeatureStandard>(object);
  const IFeatureStandard::SenseType sense =
      standard ? standard->GetSense() : IFeatureStandard::SENSE_NONE;
  switch (sense)
  {
  case IFeatureStandard::SENSE_FORWARD:
    return IEntityInterrogatorFactory::CreateWithSense(link, true, mode);
  case IFeatureStandard::SENSE_BACKWARD:
    return IEntityInterrogatorFactory::CreateWithSense(link, false, mode);
  // Without a sense the feature's coordinate system, if it has one, goes to the factory instead.
  case IFeatureStandard::SENSE_NONE:
    break;
  }
  const CSYSTEM* csys = own->GetCoordinateSystem();
  return IEntityInterrogatorFactory::Create(link, csys ? csys->Tag() : NULL_TAG, mode);
}

bool InferSenseFromLinkedEntity(const IFeature* feature, IFeatureStandard::SenseType& sense)
{
  // Set before the first return, so the caller's value is defined on failure too.
  sense                = IFeatureStandard::SENSE_NONE;
  const CSYSTEM* csys  = feature ? feature->GetCoordinateSystem() : nullptr;
  const tag_t    xform = transformOf(csys);
  if (xform == NULL_TAG)
    return false;
  const Math::Vector3 z = XFORM_ask_z_direction(xform);
  const Math::Point3  o = XFORM_ask_point(xform);

  const std::unique_ptr<IEntityInterrogator> interrogator = CreateLinkedEntityInterrogator(feature);
  EntityDescriptor                           descriptor;
  double                                     p[3] = {0, 0, 0}, d[3] = {0, 0, 0};
  double                                     value = 0.0;
  // The order matters: descriptor.kind is read only after GetDescriptor has succeeded.
  if (interrogator && interrogator->GetDescriptor(descriptor) && descriptor.kind != kKindPlane &&
      interrogator->GetPosition(p) && interrogator->GetAxisZ(d) &&
      interrogator->GetSignedValue(value))
  {
    const double tolerance = EQ_ask_length_tolerance();
    // The axes are compared as vectors, not as lines: opposite unit axes differ by 2 and do not
    // match.
    if ((o - Math::Point3(p[0], p[1], p[2])).Length() <= tolerance &&
        (z - Math::Vector3(d[0], d[1], d[2])).Length() <= tolerance)
      sense = value > 0 ? IFeatureStandard::SENSE_FORWARD : IFeatureStandard::SENSE_BACKWARD;
  }
  return sense != IFeatureStandard::SENSE_NONE;
}
} // namespace Vorn::Cam
