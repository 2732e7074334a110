#pragma once
// Vorn::Cam::FeatureStandard: the base of every standard machining feature (holes, bosses,
// grooves, threads, chamfers). A standard feature is always an in-process feature of its
// operation; it adds a sense (forward or backward along its axis, kept in the feature's sub-type
// so that it is stored, copied and undone with the feature) and its location.
//
// A copy made into another part is linked to the copy of the source's model entity when the copy
// context knows it. The feature counts as suppressed when its machining feature is, or when its
// linked model entity is out of date and condemned; host errors of those state queries are
// reported and do not reach the caller. The class is abstract: objects are of a concrete standard
// class made by its factory.

#include "foundation/Cam_IFeatureStandard.h"
#include "foundation/Cam_InProcessFeature.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

namespace Vorn::Cam
{
class FeatureStandard
    : public Schema::Generated<FeatureStandard, InProcessFeature, IFeatureStandard>
{
  MF_SCHEMA_CLASS(FeatureStandard);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::FeatureStandard";
  static constexpr const char* kSchemaName    = "Vorn::Cam::FeatureStandard";
  static constexpr int         kSchemaVersion = 10;
  static constexpr int         kEntitySubtype = 210;
  static int                   ThisClassId;
  static OM::AttributeId       m_oldCoordinateSystemAttId; // obsolete: read to convert old files

  int ask_entity_subtype() const override { return kEntitySubtype; }

  // ---- IFeatureStandard ----
  // "SenseForward" is forward, "SenseBackward" backward, any other sub-type none.
  SenseType GetSense() const override;
  void      SetSense(SenseType sense) override;
  // Position and the three axes; false at the first that cannot be read.
  bool GetLocation(Math::Point3& position, Math::Vector3& axisX, Math::Vector3& axisY,
                   Math::Vector3& axisZ) const override;

  // ---- IFeature / Feature ----
  using InProcessFeature::Copy;
  bool Copy(const IFeature* source) override;
  bool IsSuppressed() const override;
  void Convert(int version) override;

  // ---- host object operations ----
  // Recomputes as an in-process feature. A feature without links, a suppressed one, or one whose
  // linked entity is condemned and has lost its definition has nothing to follow: it counts as
  // updated.
  OM::UpdateResult update() override;

protected:
  FeatureStandard() = default;

  void InitCreateFeature(const IMachiningFeature* feature, const OPR* operation,
                         const UString& type);

private:
  tag_t GetOldCsystem() const;
};

// A copy of a standard feature through the factory of its own class, so that the copy keeps the
// class's rules: made for the same machining feature and operation when the source has them, else
// owned by owner (the work part when none); then the source's data are copied in. Errors of the
// factory pass to the caller.
template <class Factory>
IFeature* CloneStandardFeature(const FeatureStandard& source, OM::TaggedObject* owner)
{
  auto* copy = source.GetFeature()
                   ? Factory::CreateFeature(source.GetFeature(), source.GetOperation())
                   : Factory::CreateFeature(owner ? owner
                                                  : OM::TagToTypedPointer<OM::TaggedObject>(
                                                        Part::Context::GetCoreWorkPartTag()));
  static_cast<IFeature*>(copy)->Copy(static_cast<const IFeature*>(&source));
  return copy;
}

// Registers the schema "Vorn::Cam::FeatureStandard" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterFeatureStandardSchema();
} // namespace Vorn::Cam
