#pragma once
// Part objects that belong to one entity: an entity's display state, its user attributes.
//
// The entity is held by reference (m_owner), so the record is stored with the part, found through
// the entity's referrers and deleted with its owner. A kernel body, face or edge is an object of
// the object model too (kernel/SolidEntity.h): the first record of one makes its object, and the
// part file binds that object to the same entity of the body read back, so records follow their
// entities through save and load. A record whose owner does not come back with the part (an
// entity of a body that belongs to no part, or one that is gone) loads without owner and is
// dropped at the next update.
//
// Self is the concrete class: it declares ThisClassId and m_ownerAttId and registers m_owner as a
// reference.

#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"

#include <vector>

namespace Vorn::Part
{
template <class Self> class EntityRecord : public RM_entity
{
public:
  tag_t m_owner = NULL_TAG;

  void cascade_post_load() override
  {
    RM_entity::cascade_post_load();
    if (m_owner == NULL_TAG)
      UPDATE_log_object_to_delete(this);
  }

  void on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&   attribute,
                            OM::MethodicObject*, OM_deleted_ref_action_t* action) override
  {
    if (attribute == Self::m_ownerAttId)
      *action = OM_deleted_ref_delete_referrer;
  }

  // The entity's records, in creation order.
  static std::vector<Self*> OfEntity(tag_t entity)
  {
    std::vector<Self*> out;
    if (OM::Object* owner = TAG_ask_pointer_of_tag(entity))
      for (const OM::Referrer& r : OM_ask_referencing_objects(owner))
        if (r.attribute == Self::m_ownerAttId)
          if (auto* record = dynamic_cast<Self*>(r.object))
            out.push_back(record);
    return out;
  }

  // A new record of the entity in the entity's part (the work part when it has none; the work part
  // is left as it was); null when the tag names no object and no live kernel entity.
  static Self* Create(tag_t entity)
  {
    OM::Object* owner = OM_ask_object_of_tag(entity);
    if (!owner)
      return nullptr;
    Context::CoreContextStateSaver saver;
    if (const tag_t part = PART_ask_part_of_object_p(owner); part != NULL_TAG)
      Context::SetWorkPart(part);
    auto* r = static_cast<Self*>(OM::ObjectFactory::CreateObject(Self::ThisClassId, 1, nullptr));
    OM::SetReferencedObject(r, Self::m_ownerAttId, owner);
    return r;
  }
};
} // namespace Vorn::Part
