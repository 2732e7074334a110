#pragma once
// Vorn::NCFEAT_edge: a tagged edge of a solid. Its body is the edge's body; the matching edge in
// another edge record is that record's edge.

#include "ncfeat/NCFEAT_tagged.h"

namespace Vorn
{
class NCFEAT_edge : public Cam::Schema::Generated<NCFEAT_edge, NCFEAT_tagged>
{
  MF_SCHEMA_CLASS(NCFEAT_edge);

public:
  static constexpr const char* kClassName = "Vorn::NCFEAT_edge";
  static int                   ThisClassId;

  CSO* create_dup(const char* name) override;
  bool ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match) override;
  // True when the record has no body; else whether body is the record's body.
  bool HasBody(tag_t body) const;
  // The body of the edge; 0 without one.
  tag_t ask_feature_body_tag() const override;
  // The edge, when set.
  void GetEdges(std::vector<tag_t>& edges) const override;
  // The record's position and its reversed direction; true even when they cannot be had, and the
  // outputs are then left as they were.
  bool GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction) override;

  // The solid body of a face or edge that is set and loaded; 0 otherwise.
  static tag_t BodyOfLoadedEntity(tag_t entity);

protected:
  NCFEAT_edge() = default;
  friend struct NCFEAT_edgeFactory;
  void init_object(tag_t owner, const UString& type, tag_t edge, bool fileTagged);

private:
  friend const Cam::Schema::SchemaRegistration& RegisterNCFEATSchema();
};

struct NCFEAT_edgeFactory
{
  static NCFEAT_edge* object(tag_t owner, const UString& type, tag_t edge, bool fileTagged);
};
} // namespace Vorn
