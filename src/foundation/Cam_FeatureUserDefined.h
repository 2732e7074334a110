#pragma once
// Vorn::Cam::FeatureUserDefined: the base of the NC feature records, the features that the user or
// the recogniser recorded on the model rather than the standard feature classes.
//
// It adds a mutable attribute list (IAttributeSetMutator): attributes are inserted and removed by
// index or by name, and a removed attribute object is logged for deletion. A recorded feature is
// suppressed exactly when every model entity it is linked to is asleep. The class is abstract: its
// objects are always of a record class made by the record factories.

#include "foundation/Cam_Feature.h"
#include "foundation/Cam_IAttributeSetMutator.h"

namespace Vorn::Cam
{
class FeatureUserDefined
    : public Schema::Generated<FeatureUserDefined, Feature, IAttributeSetMutator>
{
  MF_SCHEMA_CLASS(FeatureUserDefined);

public:
  static constexpr const char* kClassName     = "Vorn::Cam::FeatureUserDefined";
  static constexpr const char* kSchemaName    = "Vorn::Cam::FeatureUserDefined";
  static constexpr int         kSchemaVersion = 1;
  static constexpr int         kEntitySubtype = 14;
  static int                   ThisClassId;

  int ask_entity_subtype() const override { return kEntitySubtype; }

  // ---- IAttributeSetMutator ----
  // Appends the attribute (see TypedObject::AddAttribute); false for a null one.
  bool InsertAttribute(IAttribute* attribute) override;
  // Removes the index-th attribute and logs it for deletion; false when the entry is null. An
  // index outside the list reports its contract checks and raises the host's index error.
  bool RemoveAttribute(int nIndex) override;

  // ---- IFeature ----
  bool IsSuppressed() const override;

  // ---- own virtual operations, in slot order ----
  // Removes the attributes of that name (case-insensitive) walking forward by index; the entry
  // that moves into a removed index is not examined again. The result of the last removal, false
  // when none matched.
  virtual bool RemoveAttributeByName(const UString& name);
  virtual void RemoveAllAttributes();

protected:
  FeatureUserDefined() = default;

  void InitCreateFeature(OM::TaggedObject* owner, const UString& type);
};

// Registers the schema "Vorn::Cam::FeatureUserDefined" (done at load; tests may call it again).
const Schema::SchemaRegistration& RegisterFeatureUserDefinedSchema();
} // namespace Vorn::Cam
