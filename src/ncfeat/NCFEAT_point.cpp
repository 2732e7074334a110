/*
 * Builds and duplicates records that stand for one tagged point, and answers membership by
 * comparing tags with that point. Creation and duplication both go through the factory, which
 * allocates the record before initialising it with a null body.
 */
#include "ncfeat/NCFEAT_point.h"

#include "cam/CamEntity.h"
#include "part/Part.h"

namespace Vorn
{
int NCFEAT_point::ThisClassId = 0;

namespace
{
constexpr int kPointType = 2;
}

NCFEAT_point* NCFEAT_pointFactory::object(tag_t owner, const UString& type, tag_t point,
                                          bool byFile)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_point>();
  record->init_object(owner, type, point, byFile);
  return record;
}

void NCFEAT_point::init_object(tag_t owner, const UString& type, tag_t point, bool byFile)
{
  NCFEAT_tagged::init_object(owner, type, point, NULL_TAG, byFile);
}

CSO* NCFEAT_point::create_dup(const char*)
{
  return NCFEAT_pointFactory::object(CONTEXT_ask_work_part(), GetType(), ask_feature_tag(),
                                     GetTaggedByFile());
}

bool NCFEAT_point::ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match)
{
  int type = 0, subtype = 0;
  // The query runs before the comparison reads type, and an entity for which it fails does not
  // count as a point.
  return MatchOwnEntity(
      otherRecord, entity,
      CAM_ask_entity_type_and_subtype(entity, &type, &subtype) && type == kPointType, match);
}

bool NCFEAT_point::is_entity_member(tag_t entity)
{
  // Without the null test a record that has no point would accept a null entity as its member.
  return ask_feature_tag() != NULL_TAG && ask_feature_tag() == entity;
}

bool NCFEAT_point::GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction)
{
  return ReversedPlacement(position, direction);
}
} // namespace Vorn
