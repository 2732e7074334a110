#pragma once
// Vorn::NCFEAT_face: a tagged face of a solid. A new record without roles gets one: the face as
// "FACES_CYLINDER_1" when it is the wall of a hole or a boss, else as "GEOMETRY". The matching
// entity in another face record follows the face type: the face itself, or one of its edges by
// radius rank, convexity or position in the face's edge list.

#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
class NCFEAT_face : public Cam::Schema::Generated<NCFEAT_face, NCFEAT_tagged>
{
  MF_SCHEMA_CLASS(NCFEAT_face);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_face";
  static int                   ThisClassId;

  static constexpr const char* kCylinderRole = "FACES_CYLINDER_1";
  static constexpr const char* kGeometryRole = "GEOMETRY";

  CSO* create_dup(const char* name) override;
  // entity is this record's face (the other's face matches) or one of its edges (see the class
  // comment); both faces must be of the same surface type. False, *match 0, otherwise.
  bool ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match) override;
  bool HasBody(tag_t body) const; // as the edge record's
  // The body of the face; 0 without one.
  tag_t ask_feature_body_tag() const override;

protected:
  NCFEAT_face() = default;
  friend struct NCFEAT_faceFactory;
  void init_object(tag_t owner, const UString& type, tag_t face, bool fileTagged);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();

  tag_t matchingEdge(tag_t face, tag_t otherFace, tag_t edge) const;
};

struct NCFEAT_faceFactory
{
  static NCFEAT_face* object(tag_t owner, const UString& type, tag_t face, bool fileTagged);
};
} // namespace Vorn
