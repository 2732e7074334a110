#pragma once
// Vorn::NCFEAT_arc: a tagged arc. It has no body of its own and counts as through.

#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
class NCFEAT_arc : public Cam::Schema::Generated<NCFEAT_arc, NCFEAT_tagged>
{
  MF_SCHEMA_CLASS(NCFEAT_arc);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_arc";
  static int                   ThisClassId;

  CSO* create_dup(const char* name) override;
  // An arc or circle (entity types 5 and 6) that is this record's arc matches the other's arc.
  bool ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match) override;
  bool HasBody(tag_t) const { return true; }
  bool IsThrough() const { return true; }
  bool GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction) override;

protected:
  NCFEAT_arc() = default;
  friend struct NCFEAT_arcFactory;
  void init_object(tag_t owner, const UString& type, tag_t arc, bool fileTagged);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};

struct NCFEAT_arcFactory
{
  static NCFEAT_arc* object(tag_t owner, const UString& type, tag_t arc, bool fileTagged);
};
} // namespace Vorn
