#include "kernel/SolidEntity.h"

#include "kernel/KernelBodies.h"
#include "kernel/Registry.h"
#include "kernel/vk.h"
#include "om/ClassRegistrant.h"
#include "om/Member.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartFileSection.h"

#include <algorithm>
#include <memory>

namespace Vorn::Solid
{
int             SolidEntity::ThisClassId = 0;
int             Body::ThisClassId        = 0;
int             Face::ThisClassId        = 0;
int             Edge::ThisClassId        = 0;
OM::AttributeId SolidEntity::m_bodyPlaceAttId, SolidEntity::m_entityPlaceAttId;

namespace
{
Kernel::Registry& reg()
{
  return Kernel::Registry::Get();
}

// Class of the object of a kernel entity; 0 for entities that have none.
int classOfEntity(const Kernel::Entity& e)
{
  switch (e.cls)
  {
  case QB_CLASS_body:
    return Body::ThisClassId;
  case QB_CLASS_face:
    return Face::ThisClassId;
  case QB_CLASS_edge:
    return Edge::ThisClassId;
  default:
    return 0;
  }
}

// The live part of a body; a body whose part is gone belongs to none.
tag_t livePartOfBody(tag_t body)
{
  const tag_t part = Kernel::AskBodyPart(body);
  return dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part)) ? part : NULL_TAG;
}

OM::Object* makeObject(tag_t tag)
{
  const Kernel::Entity* e = reg().Find(tag);
  if (e == nullptr)
    return nullptr;
  const int classId = classOfEntity(*e);
  if (classId == 0)
    return nullptr;
  const tag_t body = e->cls == QB_CLASS_body ? tag : e->owner;
  return OM::CreateForeignObject(classId, tag, livePartOfBody(body));
}

// The entity's place in its body's visible faces or edges (kernel order), -1 when not there.
int placeInBody(tag_t body, tag_t entity, bool face)
{
  std::vector<tag_t> members;
  if ((face ? VK_body_ask_faces_sm(body, members) : VK_body_ask_edges_sm(body, members)) != 0)
    return -1;
  const auto it = std::find(members.begin(), members.end(), entity);
  return it == members.end() ? -1 : static_cast<int>(it - members.begin());
}

// Writes the binding of a solid entity object (its part's bodies as the kernel section saves
// them: by tag). Derived data, written without undo.
void refreshBinding(OM::Object* object)
{
  auto* s = dynamic_cast<SolidEntity*>(object);
  if (!s)
    return;
  s->m_bodyPlace        = -1;
  s->m_entityPlace      = -1;
  const tag_t tag       = s->Tag();
  const tag_t body      = ES_solid_ask_body(tag);
  const tag_t part      = PART_ask_part_of_object_p(s);
  const auto  bodies    = Kernel::AskPartBodies(part);
  const auto  bodyPlace = std::find(bodies.begin(), bodies.end(), body);
  if (body == NULL_TAG || part == NULL_TAG || bodyPlace == bodies.end())
    return;
  int place = 0;
  if (s->IsKindOf(Face::ThisClassId) || s->IsKindOf(Edge::ThisClassId))
  {
    place = placeInBody(body, tag, s->IsKindOf(Face::ThisClassId));
    if (place < 0)
      return;
  }
  s->m_bodyPlace   = static_cast<int>(bodyPlace - bodies.begin());
  s->m_entityPlace = place;
}

int storedInt(const PartFile::StoredValueFn& stored, const OM::AttributeId& id)
{
  const OM::Value v = stored(id);
  if (v.items.size() != 1 || !std::holds_alternative<int>(v.items.front()))
    return -1;
  return std::get<int>(v.items.front());
}

tag_t bind(tag_t part, int classId, const PartFile::StoredValueFn& stored)
{
  const int  bodyPlace   = storedInt(stored, SolidEntity::m_bodyPlaceAttId);
  const int  entityPlace = storedInt(stored, SolidEntity::m_entityPlaceAttId);
  const auto bodies      = Kernel::AskPartBodies(part);
  if (bodyPlace < 0 || entityPlace < 0 || static_cast<std::size_t>(bodyPlace) >= bodies.size())
    return NULL_TAG;
  const tag_t body = bodies[static_cast<std::size_t>(bodyPlace)];
  if (OM::IsSubClass(classId, Body::ThisClassId))
    return entityPlace == 0 ? body : NULL_TAG;
  std::vector<tag_t> members;
  if (OM::IsSubClass(classId, Face::ThisClassId))
    VK_body_ask_faces_sm(body, members);
  else if (OM::IsSubClass(classId, Edge::ThisClassId))
    VK_body_ask_edges_sm(body, members);
  return static_cast<std::size_t>(entityPlace) < members.size()
             ? members[static_cast<std::size_t>(entityPlace)]
             : NULL_TAG;
}

[[maybe_unused]] const bool kRegistered = (RegisterSolidEntities(), true);
} // namespace

tag_t SolidEntity::KernelTag() const
{
  return ES_solid_ask_brevik_tag(Tag());
}

SolidEntity* ObjectOf(tag_t kernelEntity)
{
  const Kernel::Entity* e = reg().Find(kernelEntity);
  if (e == nullptr || classOfEntity(*e) == 0)
    return nullptr;
  return dynamic_cast<SolidEntity*>(OM_ask_object_of_tag(kernelEntity));
}

void RegisterSolidEntities()
{
  using namespace OM;
  using S                                   = SolidEntity;
  static const AttributeDescription kRows[] = {
      {&S::ThisClassId, &S::m_bodyPlaceAttId, "m_bodyPlace", nullptr, nullptr, 1,
       Member<&S::m_bodyPlace>(), 0, TypeWord(kTypeInteger), 0},
      {&S::ThisClassId, &S::m_entityPlaceAttId, "m_entityPlace", nullptr, nullptr, 2,
       Member<&S::m_entityPlace>(), 0, TypeWord(kTypeInteger), 0},
  };
  static const auto base = std::make_unique<ClassRegistrant>(
      S::kClassName, 0, nullptr, &S::ThisClassId, 1, kClassAbstract, nullptr,
      static_cast<int>(std::size(kRows)), kRows, "RM_entity", "Vorn::Solid", 0, nullptr, 1, nullptr,
      nullptr, nullptr, 0x5D1E0001u);
  static const auto body = std::make_unique<ClassRegistrant>(
      Body::kClassName, 0, nullptr, &Body::ThisClassId, 2, 0x0, nullptr, 0, nullptr, S::kClassName,
      "Vorn::Solid", 0, nullptr, 1, &CreateCallbackFor<Body>, &SizeCallbackFor<Body>, nullptr,
      kEmptyLayoutChecksum);
  static const auto face = std::make_unique<ClassRegistrant>(
      Face::kClassName, 0, nullptr, &Face::ThisClassId, 3, 0x0, nullptr, 0, nullptr, S::kClassName,
      "Vorn::Solid", 0, nullptr, 1, &CreateCallbackFor<Face>, &SizeCallbackFor<Face>, nullptr,
      kEmptyLayoutChecksum);
  static const auto edge = std::make_unique<ClassRegistrant>(
      Edge::kClassName, 0, nullptr, &Edge::ThisClassId, 4, 0x0, nullptr, 0, nullptr, S::kClassName,
      "Vorn::Solid", 0, nullptr, 1, &CreateCallbackFor<Edge>, &SizeCallbackFor<Edge>, nullptr,
      kEmptyLayoutChecksum);
  SetForeignObjectHook(&makeObject);
  PartFile::RegisterBoundClass(&S::ThisClassId, &refreshBinding, &bind);
}

void MoveObjectsWithBody(tag_t body)
{
  const Kernel::Entity* b = reg().Find(body);
  if (b == nullptr || b->cls != QB_CLASS_body)
    return;
  const tag_t part = livePartOfBody(body);
  OM::SetObjectPart(TAG_ask_pointer_of_tag(body), part);
  if (b->topology)
    for (const auto* list : {&b->topology->faces, &b->topology->edges})
      for (tag_t t : *list)
        OM::SetObjectPart(TAG_ask_pointer_of_tag(t), part);
}

void EntityGone(tag_t entity)
{
  if (OM::Object* object = TAG_ask_pointer_of_tag(entity))
    UPDATE_log_object_to_delete(object);
}

void EntityBack(tag_t entity)
{
  OM::Object* object = TAG_ask_pointer_of_tag(entity);
  if (object && UPDATE_is_object_logged_to_delete(object))
    UPDATE_cancel_object_deletion(object);
}
} // namespace Vorn::Solid
