/*
 * Makes records for one tagged arc and adds what is special to arcs. The factory creates an empty
 * record and fills it through init_object, which hands the arc to the tagged base class and
 * NULL_TAG for the other entity. Matching adds only the test for arc or circle and leaves the rest
 * to MatchOwnEntity.
 */
#include "ncfeat/NCFEAT_arc.h"

#include "cam/CamEntity.h"
#include "part/Part.h"

namespace Vorn
{
int NCFEAT_arc::ThisClassId = 0;

namespace
{
constexpr int kArcType    = 5;
constexpr int kCircleType = 6;
} // namespace

NCFEAT_arc* NCFEAT_arcFactory::object(tag_t owner, const UString& type, tag_t arc, bool fileTagged)
{
  auto* record = Cam::Schema::NewObject<NCFEAT_arc>();
  record->init_object(owner, type, arc, fileTagged);
  return record;
}

void NCFEAT_arc::init_object(tag_t owner, const UString& type, tag_t arc, bool fileTagged)
{
  NCFEAT_tagged::init_object(owner, type, arc, NULL_TAG, fileTagged);
}

CSO* NCFEAT_arc::create_dup(const char*)
{
  // The owner is the work part at the time of the call, whatever part holds this record.
  return NCFEAT_arcFactory::object(CONTEXT_ask_work_part(), GetType(), ask_feature_tag(),
                                   GetTaggedByFile());
}

bool NCFEAT_arc::ask_matching_entity(tag_t otherRecord, tag_t entity, tag_t* match)
{
  int type = 0, subtype = 0;
  return MatchOwnEntity(otherRecord, entity,
                        CAM_ask_entity_type_and_subtype(entity, &type, &subtype) &&
                            (type == kArcType || type == kCircleType),
                        match);
}

bool NCFEAT_arc::GetAlternativePositionDirection(Math::Point3& position, Math::Vector3& direction)
{
  return ReversedPlacement(position, direction);
}
} // namespace Vorn
