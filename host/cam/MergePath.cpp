/*
 * Reads and sets variant types, makes delegates tied to an owner, and swaps an object for a new
 * one of another class. The swap has a fixed order: make the replacement, note the old object's
 * places and members, copy, relink, delete. Both creating functions first set the root part to
 * that of the object concerned.
 */
#include "cam/MergePath.h"

#include "om/ClassRegistrant.h"
#include "om/ObjectStore.h"
#include "part/Part.h"

#include <algorithm>

int                   Vorn::Cam::MergePathAdditive::ThisClassId    = 0;
int                   Vorn::Cam::MergePathSubtractive::ThisClassId = 0;
int                   Vorn::Cam::DelegateObject::ThisClassId       = 0;
Vorn::OM::AttributeId Vorn::Cam::DelegateObject::m_ownerAttId;

namespace Vorn::Cam
{
int IVariantObject::GetVariantType(const PARAM* object)
{
  // Zero also stands for a null object and for a parameter that cannot be read.
  int type = 0;
  return object && object->ask_int_value(kParamVariantType, &type) ? type : 0;
}

void IVariantObject::SetVariantType(PARAM* object, int type)
{
  if (object)
    object->set_int_value(kParamVariantType, type);
}

DelegateObject* DelegateObjectFactory::Create(tag_t owner, void*)
{
  OM::Object* ownerObject = TAG_ask_pointer_of_tag(owner);
  if (!ownerObject)
    return nullptr;
  Vorn::Part::Context::CoreContextStateSaver context;
  context.SetRootPart(PART_ask_part_of_object(owner));
  auto* made = dynamic_cast<DelegateObject*>(
      OM::ObjectFactory::CreateObject(DelegateObject::ThisClassId, 1, nullptr));
  if (made)
    OM::SetReferencedObject(made, DelegateObject::m_ownerAttId, owner);
  return made;
}
} // namespace Vorn::Cam

void CSO_CopyAttrs(Vorn::OM::Object* from, Vorn::OM::Object* to)
{
  using namespace Vorn::OM;
  if (!from || !to)
    return;
  const std::vector<AttributeId>& target = AttributesOf(to->ClassId());
  for (const AttributeId& id : AttributesOf(from->ClassId()))
  {
    const AttributeDescription& row = AttributeRow(id);
    // Only attributes backed by a member, not transient and listed for both classes are copied.
    if (!row.member || (row.flags & kAttTransient) ||
        std::find(target.begin(), target.end(), id) == target.end())
      continue;
    SetAttributeValue(to, id, GetAttributeValue(from, id));
  }
}

Vorn::OM::Object* RM_change_entity_class(tag_t object, int classId, int /*code*/,
                                         CSO_copy_fn_t copy)
{
  auto* old = dynamic_cast<PARAM*>(TAG_ask_pointer_of_tag(object));
  if (!old)
    return nullptr;
  Vorn::Part::Context::CoreContextStateSaver context;
  context.SetRootPart(PART_ask_part_of_object(object));
  auto* made = dynamic_cast<PARAM*>(Vorn::OM::ObjectFactory::CreateObject(classId, 1, nullptr));
  if (!made)
    return nullptr;
  // The places in the parents' member lists, taken before the copy makes the new object a
  // member of nothing yet.
  struct Place
  {
    NCGRP* parent;
    int    slot;
    PARAM* next;
  };
  std::vector<Place> places;
  for (int slot = 0; slot < old->ask_num_parents(); ++slot)
    if (auto* parent = dynamic_cast<NCGRP*>(old->ask_nth_parent(slot)))
    {
      const std::vector<PARAM*> members = parent->ask_member_list();
      const auto                at      = std::find(members.begin(), members.end(), old);
      // For members A, old, B this keeps B, so the new object later goes in before B; null means
      // old was last.
      PARAM* next = at != members.end() && at + 1 != members.end() ? *(at + 1) : nullptr;
      places.push_back({parent, slot, next});
    }
  // Copied while old still has its members, so the loop below does not depend on how relinking
  // changes old's list.
  std::vector<PARAM*> members = old->ask_member_list();
  if (copy)
    copy(old, made);
  made->SetName(old->GetName());
  for (const Place& place : places)
  {
    place.parent->remove_from_member_list(old);
    // The qualified call runs NCGRP's own insert, whatever override the parent's class may have.
    place.parent->NCGRP::insert(place.next, made);
  }
  if (auto* group = dynamic_cast<NCGRP*>(made))
    for (PARAM* member : members)
      if (member)
        group->NCGRP::insert(nullptr, member);
  // Deleted last, because the name, places and members were all read from it.
  OM_delete_object(old);
  return made;
}
