// Schemas "Vorn::Cam::VolumeFactory" (the factory and the creator bases) and
// "Vorn::Cam::FeatureVolumes" (the concrete creators), version 0. Every class is transient: its
// objects live for the session and are never stored in a part file. Class numbers are unique
// within their schema only; transient attribute numbers count from 0x80000000 over the schema.
#include "volumes/Cam_FeatureVolumes.h"
#include "volumes/Cam_SteppedFeatureVolume.h"
#include "volumes/Cam_VolumeFactory.h"

#include "foundation/schema/Schema.h"

namespace Vorn::Cam
{
namespace
{
using namespace OM;
// Shared by every class description below, so all of them are transient alike.
constexpr std::uint32_t kClass = kClassTransient;

// The rows and the registration are function-local statics: the first call builds them and later
// calls return the same object, so calling it repeatedly registers nothing twice.
const Schema::SchemaRegistration& registerVolumeFactorySchema()
{
  using F                                          = VolumeFactory;
  using C                                          = FeatureVolumeCreator;
  // Attributes and classes share one run of numbers in this schema: the factory rows take
  // 0x80000000 and 0x80000001, the creator rows the next two, and the classes 0x80000004 to
  // 0x80000006. A further attribute needs a number outside that run, since 0x80000004 is already
  // the factory class.
  static const AttributeDescription kFactoryRows[] = {
      Schema::Row<&F::m_bodyMap>(F::m_bodyMapAttId, "m_bodyMap", 0x80000000u, kAttTransient,
                                 TypeWord(kTypePointer)),
      Schema::Row<&F::m_featureVolumeCreators>(
          F::m_featureVolumeCreatorsAttId, "m_featureVolumeCreators", 0x80000001u, kAttTransient,
          TypeWord(kTypeLinkSet), kRefWordReference, "Vorn::Cam::VolumeCreator"),
  };
  // The attribute links accept any tagged object by their declared class; the narrowing to
  // Attribute objects happens in RegisterAttribute.
  static const AttributeDescription kCreatorRows[] = {
      Schema::Row<&C::m_attributes>(C::m_attributesAttId, "m_attributes", 0x80000002u,
                                    kAttTransient, TypeWord(kTypeLinkSet), kRefWordReference,
                                    "Vorn::OM::TaggedObject"),
      Schema::Row<&C::m_feature>(C::m_featureAttId, "m_feature", 0x80000003u, kAttTransient,
                                 TypeWord(kTypeReference), kRefWordReference, "Vorn::Cam::Feature"),
  };
  // VolumeCreator has no rows of its own and is listed ahead of FeatureVolumeCreator, which names
  // it as parent.
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::VolumeFactory", 0,
      {Schema::Describe<F>(0x80000004u, kClass, kFactoryRows, "Vorn::OM::TaggedObject", 0),
       Schema::Describe<VolumeCreator>(0x80000005u, kClass, "Vorn::OM::TaggedObject", 0),
       Schema::Describe<C>(0x80000006u, kClass, kCreatorRows, VolumeCreator::kClassName, 0)});
  return registration;
}

const Schema::SchemaRegistration& registerFeatureVolumesSchema()
{
  using S                                          = SteppedFeatureVolume;
  // SteppedFeatureVolume is the only concrete creator described with attributes. Its six rows take
  // 0x80000000 to 0x80000005, so the classes start at 0x80000006.
  static const AttributeDescription kSteppedRows[] = {
      Schema::Row<&S::m_nSteps>(S::m_nStepsAttId, "m_nSteps", 0x80000000u, kAttTransient,
                                TypeWord(kTypeInteger)),
      Schema::Row<&S::m_eType>(S::m_eTypeAttId, "m_eType", 0x80000001u, kAttTransient,
                               TypeWord(kTypeInteger)),
      Schema::Row<&S::m_dLastDepth>(S::m_dLastDepthAttId, "m_dLastDepth", 0x80000002u,
                                    kAttTransient, TypeWord(kTypeDouble)),
      Schema::Row<&S::m_valueMap>(S::m_valueMapAttId, "m_valueMap", 0x80000003u, kAttTransient,
                                  TypeWord(kTypePointer)),
      Schema::Row<&S::m_qbBody>(S::m_qbBodyAttId, "m_qbBody", 0x80000004u, kAttTransient,
                                TypeWord(kTypeInteger)),
      Schema::Row<&S::m_qbBasis>(S::m_qbBasisAttId, "m_qbBasis", 0x80000005u, kAttTransient,
                                 TypeWord(kTypePointer)),
  };
  // All four concrete creators hang under this class, which belongs to the other schema.
  constexpr const char*                   kParent = FeatureVolumeCreator::kClassName;
  static const Schema::SchemaRegistration registration(
      "Vorn::Cam::FeatureVolumes", 0,
      {Schema::Describe<CylinderVolume>(0x80000006u, kClass, kParent, 0),
       Schema::Describe<S>(0x80000007u, kClass, kSteppedRows, kParent, 0),
       Schema::Describe<SurfaceRectangularVolume>(0x80000008u, kClass, kParent, 0),
       Schema::Describe<ExtrudeFloorVolume>(0x80000009u, kClass, kParent, 0)});
  return registration;
}

// Variables in one source file are initialised from top to bottom, so the creator bases are
// registered before the schema whose classes name one of them as parent.
[[maybe_unused]] const Schema::SchemaRegistration& kFactoryRegistered =
    registerVolumeFactorySchema();
[[maybe_unused]] const Schema::SchemaRegistration& kVolumesRegistered =
    registerFeatureVolumesSchema();
} // namespace

// Keeps the same order as the static initialisation above, and does nothing new if that has
// already run.
void RegisterFeatureVolumeSchemas()
{
  registerVolumeFactorySchema();
  registerFeatureVolumesSchema();
}
} // namespace Vorn::Cam
