#pragma once
// Part objects that belong to one entity: an entity's display state, its user attributes.
//
// The entity is either an object of the object model, held by reference (m_owner) so that the
// record is stored with the part and deleted with its owner, or a kernel entity, held as its plain
// tag number (m_entity). Kernel tags are new after a part file is read, so the file keeps the
// kernel entity's name (KeepForeignReferences) and post_load finds the entity again; a record
// whose entity cannot be found is dropped.
//
// Self is the concrete class: it declares ThisClassId and m_ownerAttId and registers m_owner as a
// reference and m_entity as a transient integer.

#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "part/EntityKeys.h"

#include <string>
#include <vector>

namespace Vorn::Part
{
template <class Self> class EntityRecord : public RM_entity
{
public:
  tag_t       m_owner  = NULL_TAG;
  int         m_entity = 0;
  std::string m_pendingEntityName; // after a load, until post_load finds the entity

  void cascade_post_load() override
  {
    RM_entity::cascade_post_load();
    if (m_owner == NULL_TAG)
      m_entity = static_cast<int>(ResolveForeignReference(this, m_pendingEntityName));
  }

  void on_reference_deleted(OM::MethodicObject*, const OM::AttributeId&   attribute,
                            OM::MethodicObject*, OM_deleted_ref_action_t* action) override
  {
    if (attribute == Self::m_ownerAttId)
      *action = OM_deleted_ref_delete_referrer;
  }

  // The kernel entity of a record of the class; NULL_TAG for a record of an object, or for any
  // other object.
  static tag_t ForeignEntityOf(const OM::Object* object)
  {
    const auto* r = dynamic_cast<const Self*>(object);
    return r && r->m_owner == NULL_TAG ? static_cast<tag_t>(r->m_entity) : NULL_TAG;
  }

  // Saves the names of the records' kernel entities in the part-file section of that name.
  static void KeepForeignEntities(const std::string& section)
  {
    KeepForeignReferences(section, &Self::ThisClassId, &ForeignEntityOf,
                          [](OM::Object* object, const std::string& name)
                          { static_cast<Self*>(object)->m_pendingEntityName = name; });
  }

  // The entity's records, in creation order.
  static std::vector<Self*> OfEntity(tag_t entity)
  {
    std::vector<Self*> out;
    for (OM::Object* o :
         ObjectsOfEntity(entity, Self::ThisClassId, Self::m_ownerAttId, &ForeignEntityOf))
      if (auto* r = dynamic_cast<Self*>(o))
        out.push_back(r);
    return out;
  }

  // A new record of the entity, in the entity's part. The tag names an object or is a kernel tag
  // (IsForeignTag); the caller checks which.
  static Self* Create(tag_t entity)
  {
    auto* r = static_cast<Self*>(CreateInPartOfEntity(entity, Self::ThisClassId));
    if (OM::Object* owner = TAG_ask_pointer_of_tag(entity))
      OM::SetReferencedObject(r, Self::m_ownerAttId, owner);
    else
      r->m_entity = static_cast<int>(entity);
    return r;
  }
};
} // namespace Vorn::Part
