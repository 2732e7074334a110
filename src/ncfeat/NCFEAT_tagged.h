#pragma once
// Vorn::NCFEAT_tagged: abstract base of the records that a user or a tagging file put on one
// entity of the model (a face, edge, arc or point carrying "CAM_FEATURE_NAME"). The entity is the
// record's feature tag and only link; the record's direction may come from its "I", "J", "K"
// attributes. A record tagged by file knows the tagging directory of its part's units and, when it
// is deleted, takes off the entity the attributes that the tagging put there.

#include "ncfeat/NCFEAT_attr.h"

#include <string>

class PARAM;

namespace Vorn
{
class NCFEAT_tagged : public Cam::Schema::Generated<NCFEAT_tagged, NCFEAT_attr>
{
  MF_SCHEMA_CLASS(NCFEAT_tagged);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_tagged";
  static int                   ThisClassId;
  static OM::AttributeId       m_taggingDirAttId, m_fileTaggedAttId, m_geometryChangedAttId;

  // Environment variables naming the tagging directory of millimetre and of inch parts.
  static constexpr const char* kMetricDirVariable = "TELV_CAM_TAGGING_METRIC_DIR";
  static constexpr const char* kInchDirVariable   = "TELV_CAM_TAGGING_ENGLISH_DIR";

  bool GetIsGeometryChanged() const { return m_geometryChanged; }
  void SetIsGeometryChanged(bool changed);
  bool GetTaggedByFile() const { return m_fileTagged; }
  void SetTaggedByFile(bool byFile);
  // The folder of the tagging data files; "" when none was set (always so for a loaded record).
  std::string GetTaggingDataDir() const { return m_taggingDir; }
  void        SetTaggingDataDir(const char* folder);

  // The object of the record's only link; null when it has none or several.
  OM::TaggedObject* GetTaggedObject() const;
  tag_t             GetTaggedObjectTag() const;

  // With TELV_CAM_FBM_ALTERNATIVE_DIR_VECTORS set, the record's own answer; otherwise none while
  // the direction attributes give a direction.
  bool HasAlternativeDirection() const override;

  // Also turns the direction attributes "I", "J", "K" to the Z axis of a transform-based system:
  // an attribute without override takes the component as its own value; an overridden one takes
  // it as override value when its current value differs by more than 1e-10. Nothing is written
  // while an attribute is missing or the system is none or not transform-based.
  void SetCsystem(unsigned csys) override;

  // A record that lost its link links the object of its feature tag again first.
  void ask_list_of_faces(int* count, tag_t** faces) override;

  // Sets the record's parameters from its entity's geometry by the parameter inference (nothing
  // while none is registered); the bodies the inference makes on the way are deleted.
  void InferParameters(const PARAM* parameters);

  // A record whose tagged entity changed re-infers its parameters when it is a hole or a boss;
  // any other goes through the record's own update. Locked records are left alone.
  OM::UpdateResult update() override;

protected:
  NCFEAT_tagged() = default;

  // The direction attributes' direction and the entity's position; without them, the direction
  // and position the host reads off the entity. A record on an occurrence answers them in the
  // component's coordinates.
  void GetMainAccessVectors(std::vector<Math::Vector3>& directions,
                            std::vector<Math::Point3>&  points) override;

  // The body of the edge and face kinds: the entity's solid body, 0 without an entity; and
  // whether a body is theirs (any body while they have none).
  tag_t SolidBodyOfEntity() const;
  bool  AcceptsBody(tag_t body) const;

  // The matching of the arc, edge and point kinds: entity, when it is of the kind (ofKind) and
  // this record's own, matches the other record's entity. *match is 0 otherwise.
  bool MatchOwnEntity(tag_t otherRecord, tag_t entity, bool ofKind, tag_t* match) const;

  // The alternative placement of the arc, edge and point kinds: the record's position and its
  // reversed direction. Always true; outputs are left as they were when either cannot be had.
  bool ReversedPlacement(Math::Point3& position, Math::Vector3& direction) const;

  // The record's creation: linked to entity, with body, the tagging directory of the work part's
  // units when tagged by file, refreshed, up to date.
  void init_object(tag_t owner, const UString& type, tag_t entity, tag_t body, bool byFile);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  // Takes the tagging attributes off the entity of a record tagged by file.
  void implement_destroy();
  // The tagged entity changed: the record re-infers its parameters at its next update.
  void implement_notify_on_update(OM::MethodicObject* object, const OM::AttributeId& attribute,
                                  OM::MethodicObject* referenced, const OM::ChangedFlags& flags,
                                  bool* mustUpdate);
  void removeTaggingAttributes();

  std::string m_taggingDir;
  bool        m_fileTagged      = false;
  bool        m_geometryChanged = false;
};
} // namespace Vorn
