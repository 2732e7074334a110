#pragma once
// Vorn::NCFEAT_point: a tagged point. It has no body, counts as through and may be flipped.

#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
class NCFEAT_point : public Cam::Schema::Generated<NCFEAT_point, NCFEAT_tagged>
{
  MF_SCHEMA_CLASS(NCFEAT_point);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_point";
  static int                   ThisClassId;

  CSO* create_dup(const char* name) override;
  // A point (entity type 2) that is this record's point matches the other's point.
  bool ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match) override;
  bool is_entity_member(tag_t entity) override;
  bool HasBody(tag_t) const { return true; }
  bool IsThrough() const { return true; }
  bool CanFlipDirection() override { return true; }
  bool GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction) override;

protected:
  NCFEAT_point() = default;
  friend struct NCFEAT_pointFactory;
  void init_object(tag_t owner, const UString& type, tag_t point, bool byFile);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};

struct NCFEAT_pointFactory
{
  static NCFEAT_point* object(tag_t owner, const UString& type, tag_t point, bool byFile);
};
} // namespace Vorn
