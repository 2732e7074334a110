#pragma once
// Vorn::Cam::FeatureContainer: the persistent, ordered set of machining features of a part, with
// its common attributes (the carrier of every feature set: a geometry group's features, the sets
// the feature classes make for their own use).
//
// Invariants: every feature lives in the container's part (a feature of another part is refused,
// and dropped after loading); no object stands twice among the features nor among the attributes
// (identity, not equal names); the stored order is the order every user sees. The container never
// deletes a feature or an attribute: removing only drops the reference.
//
// Abstract: it cannot clone itself (Clone raises 580203); FeatureList is the concrete kind.

#include "feature_sets/Cam_IFeatureSet.h"
#include "feature_sets/Cam_IFeatureSetMutator.h"
#include "foundation/schema/Schema.h"

#include <vector>

namespace Vorn::Cam
{
class FeatureContainer
    : public Schema::Generated<FeatureContainer, RM_entity, IFeatureSet, IFeatureSetMutator>
{
  MF_SCHEMA_CLASS(FeatureContainer);

public:
  static constexpr const char* kClassName = "Vorn::Cam::FeatureContainer";
  static int                   ThisClassId;
  static OM::AttributeId       m_featuresAttId, m_commonAttributesAttId;

  // The features' part entity type and subtype of a feature container.
  static constexpr int kEntityType    = 111;
  static constexpr int kEntitySubtype = 200;
  int                  ask_entity_type() const override { return kEntityType; }
  int                  ask_entity_subtype() const override { return kEntitySubtype; }

  // Also answers "Vorn::Cam::IAttributeSetMutator" with its feature-set mutator.
  void* GetInterfaceByName(const char* name) override;
  void* GetInterfaceByTypeInfo(const std::type_info& type) override;

  // ---- IFeatureSet ----
  IAttribute*            GetAttributeByName(const UString& name) const override;
  IAttribute*            GetAttribute(int index) const override;
  int                    GetAttributeCount() const override;
  std::vector<IFeature*> GetFeatures() const override;
  // Features of the source in order (those here already or of another part are skipped), then
  // its attributes: one named like an attribute here gives that attribute its value, any other is
  // cloned into this container. Always true.
  bool Copy(const IFeatureSet* source) override;

  // ---- IFeatureSetMutator ----
  bool InsertAttribute(IAttribute* attribute) override;
  // The index must lie in 0 .. count-1 (a breach is reported and changes nothing).
  bool RemoveAttribute(int index) override;
  bool InsertFeature(IFeature* feature) override;
  bool RemoveFeature(IFeature* feature) override;

  // The geometry group whose feature set this is must regenerate what depends on its features
  // (its feature-set parameter goes on its update list).
  OM::UpdateResult update() override;

  void init_object(tag_t owner) { RM_entity::init_object(owner); }

protected:
  FeatureContainer() = default;

  int         GetFeatureCountImpl() const;
  int         GetAttributeCountImpl() const;
  OM::Object* GetFeatureImpl(int index) const;
  int         FeaturePosition(const OM::Object* feature) const; // -1 when not in the set
  // Whether the feature lives in the container's part; reports the breach when not.
  bool IsOfOwnPart(const OM::Object* feature) const;
  // Rewrites the features from position first on.
  void StoreFeatures(const std::vector<tag_t>& features, int first);

  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* other, const OM::ChangedFlags& flags,
                                  bool* pass);
  void implement_on_reference_deleted(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                      OM::MethodicObject* deleted, OM_deleted_ref_action_t* action);
  void implement_post_load();

private:
  friend const Schema::SchemaRegistration& RegisterFeatureContainerSchema();

  std::vector<tag_t> m_features;
  std::vector<tag_t> m_commonAttributes;
};
} // namespace Vorn::Cam
