/*
 * Implements a record that tags one solid edge. The factory makes an empty record and init_object
 * fills it, looking up the edge's body before handing both tags to NCFEAT_tagged. Later questions
 * about body, match and placement go to inherited helpers.
 */
#include "ncfeat/NCFEAT_edge.h"

#include "foundation/Cam_FeatureUtils.h"
#include "kernel/vk.h"
#include "part/Part.h"

namespace Vorn
{
int NCFEAT_edge::ThisClassId = 0;

tag_t NCFEAT_edge::BodyOfLoadedEntity(tag_t entity)
{
  // The loaded test comes before the body query, so an entity that is not loaded is never asked
  // for its body.
  if (entity == NULL_TAG || !Cam::FeatureUtils::IsLoaded(entity))
    return NULL_TAG;
  return ES_solid_ask_body(entity);
}

NCFEAT_edge* NCFEAT_edgeFactory::object(tag_t owner, const UString& type, tag_t edge,
                                        bool fileTagged)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_edge>();
  record->init_object(owner, type, edge, fileTagged);
  return record;
}

void NCFEAT_edge::init_object(tag_t owner, const UString& type, tag_t edge, bool fileTagged)
{
  NCFEAT_tagged::init_object(owner, type, edge, BodyOfLoadedEntity(edge), fileTagged);
}

CSO* NCFEAT_edge::create_dup(const char*)
{
  // The name is ignored. The copy is made in the work part but tags the same edge, whose body is
  // looked up anew.
  return NCFEAT_edgeFactory::object(CONTEXT_ask_work_part(), GetType(), ask_feature_tag(),
                                    GetTaggedByFile());
}

bool NCFEAT_edge::ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match)
{
  int type = 0, subtype = 0;
  // The subtype counts only if the type query succeeded; && stops at a zero result.
  return MatchOwnEntity(otherRecord, entity,
                        ES_solid_ask_type_and_subtype(entity, &type, &subtype) &&
                            subtype == VK_solid_edge_subtype,
                        match);
}

bool NCFEAT_edge::HasBody(tag_t body) const
{
  return AcceptsBody(body);
}

tag_t NCFEAT_edge::ask_feature_body_tag() const
{
  return SolidBodyOfEntity();
}

void NCFEAT_edge::GetEdges(std::vector<tag_t>& edges) const
{
  if (const tag_t edge = ask_feature_tag())
    edges.push_back(edge);
}

bool NCFEAT_edge::GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction)
{
  return ReversedPlacement(position, direction);
}
} // namespace Vorn
