/*
 * Gives kernel bodies, faces and edges an object in the object model, made on demand under the
 * entity's own tag, and keeps the two linked across saving and loading. RegisterSolidEntities
 * hands makeObject to the object store, and refreshBindings and bindAll to the part-file code. The
 * stored link is a pair of places in kernel order instead of a tag, so bindAll can find the entity
 * again under whatever tag it has after loading. EntityGone, EntityBack and MoveObjectsWithBody
 * carry later kernel changes over to the objects.
 */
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
#include <unordered_map>
#include <vector>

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
  // The cast gives null both when the tag has no object and when its object is not a part, so
  // either case ends as NULL_TAG.
  return dynamic_cast<PART_part*>(TAG_ask_pointer_of_tag(part)) ? part : NULL_TAG;
}

// The object store's hook for tags in the kernel's range. Null means the tag gets no object: the
// entity is not alive, or it is of a class without one, such as a vertex or a surface.
OM::Object* makeObject(tag_t tag)
{
  const Kernel::Entity* e = reg().Find(tag);
  if (e == nullptr)
    return nullptr;
  const int classId = classOfEntity(*e);
  if (classId == 0)
    return nullptr;
  // A body is its own body; a face or edge names its body in owner. The object then starts in that
  // body's part, or in none.
  const tag_t body = e->cls == QB_CLASS_body ? tag : e->owner;
  return OM::CreateForeignObject(classId, tag, livePartOfBody(body));
}

// The part's bodies as its kernel section saves them (by tag), with their visible faces and edges
// in kernel order, looked up once per save or load.
class PartBodies
{
public:
  // The body list is read once here and each body's lists on first use, so an instance must not be
  // kept across a kernel change.
  explicit PartBodies(tag_t part) : m_bodies(Kernel::AskPartBodies(part)) {}

  // Place of the body among the part's bodies, -1 when it is not one of them.
  int PlaceOf(tag_t body) const
  {
    const auto it = std::find(m_bodies.begin(), m_bodies.end(), body);
    return it == m_bodies.end() ? -1 : static_cast<int>(it - m_bodies.begin());
  }
  tag_t BodyAt(int place) const
  {
    return place >= 0 && static_cast<std::size_t>(place) < m_bodies.size()
               ? m_bodies[static_cast<std::size_t>(place)]
               : NULL_TAG;
  }
  const std::vector<tag_t>& Members(tag_t body, bool faces)
  {
    // References to elements of an unordered_map survive later insertions, so a list returned for
    // one body stays valid while other bodies are looked up.
    auto& lists = m_members[body];
    if (!lists.filled)
    {
      VK_body_ask_faces_sm(body, lists.faces);
      VK_body_ask_edges_sm(body, lists.edges);
      // Faces and edges share one map although both count from 0. Tags are unique, so they cannot
      // clash; the first face and the first edge both have place 0, and the object's class tells
      // which list is meant.
      for (std::size_t i = 0; i < lists.faces.size(); ++i)
        lists.places.emplace(lists.faces[i], static_cast<int>(i));
      for (std::size_t i = 0; i < lists.edges.size(); ++i)
        lists.places.emplace(lists.edges[i], static_cast<int>(i));
      lists.filled = true;
    }
    return faces ? lists.faces : lists.edges;
  }
  // Place of a face or edge in its body's list, -1 when not there.
  int PlaceInBody(tag_t body, tag_t entity)
  {
    // Called only to fill the places; the choice of list does not matter here.
    Members(body, true);
    const auto& places = m_members[body].places;
    const auto  it     = places.find(entity);
    return it == places.end() ? -1 : it->second;
  }

private:
  struct Lists
  {
    // Tells a body not yet looked up from one whose lists are really empty.
    bool                           filled = false;
    std::vector<tag_t>             faces, edges;
    std::unordered_map<tag_t, int> places;
  };
  std::vector<tag_t>               m_bodies;
  std::unordered_map<tag_t, Lists> m_members;
};

// Writes the binding of the part's solid entity objects. Derived data, written without undo.
void refreshBindings(tag_t part, const std::vector<OM::Object*>& objects)
{
  PartBodies bodies(part);
  for (OM::Object* object : objects)
  {
    auto* s = dynamic_cast<SolidEntity*>(object);
    if (!s)
      continue;
    // Reset first, so that every early continue below leaves the object unbound instead of with
    // places from an earlier save.
    s->m_bodyPlace   = -1;
    s->m_entityPlace = -1;
    const tag_t body = ES_solid_ask_body(s->Tag());
    const int   at   = body == NULL_TAG ? -1 : bodies.PlaceOf(body);
    if (at < 0)
      continue;
    // A body has no list to be placed in, so it takes 0, the one value bindAll accepts for a body.
    // The fifth face of the part's third body is written as 2 and 4.
    const int place = s->IsKindOf(Body::ThisClassId) ? 0 : bodies.PlaceInBody(body, s->Tag());
    if (place < 0)
      continue;
    s->m_bodyPlace   = at;
    s->m_entityPlace = place;
  }
}

// Anything but exactly one integer reads as -1, the same value that marks an unknown binding.
int storedInt(const PartFile::StoredValueFn& stored, const OM::AttributeId& id)
{
  const OM::Value v = stored(id);
  if (v.items.size() != 1 || !std::holds_alternative<int>(v.items.front()))
    return -1;
  return std::get<int>(v.items.front());
}

// Answers one tag per stored object in the same order, with NULL_TAG where nothing is found. A
// stored place 4 in a body that now has four faces (places 0 to 3) gives NULL_TAG.
std::vector<tag_t> bindAll(tag_t part, const std::vector<PartFile::StoredBoundObject>& objects)
{
  PartBodies         bodies(part);
  std::vector<tag_t> out;
  for (const PartFile::StoredBoundObject& o : objects)
  {
    // The body read from the row of the stored place (rows may be read in steps).
    const tag_t body =
        Kernel::AskStoredBodyAt(part, storedInt(o.stored, SolidEntity::m_bodyPlaceAttId));
    const int place = storedInt(o.stored, SolidEntity::m_entityPlaceAttId);
    tag_t     tag   = NULL_TAG;
    // The casts to size_t below rely on place not being negative.
    if (body != NULL_TAG && place >= 0)
    {
      if (OM::IsSubClass(o.classId, Body::ThisClassId))
        tag = place == 0 ? body : NULL_TAG;
      else if (OM::IsSubClass(o.classId, Face::ThisClassId) ||
               OM::IsSubClass(o.classId, Edge::ThisClassId))
      {
        const auto& members = bodies.Members(body, OM::IsSubClass(o.classId, Face::ThisClassId));
        tag                 = static_cast<std::size_t>(place) < members.size()
                                  ? members[static_cast<std::size_t>(place)]
                                  : NULL_TAG;
      }
    }
    out.push_back(tag);
  }
  return out;
}

// Runs the registration during static initialisation. It stays below the definitions of the class
// and attribute ids, because variables of one file are initialised in order and registration hands
// out the addresses of those ids.
[[maybe_unused]] const bool kRegistered = (RegisterSolidEntities(), true);
} // namespace

tag_t SolidEntity::KernelTag() const
{
  return ES_solid_ask_brevik_tag(Tag());
}

// The kernel is asked first, so a tag whose entity is gone gives null even while its old object
// still exists.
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
  // Static because the registrant receives a pointer to the rows.
  static const AttributeDescription kRows[] = {
      {&S::ThisClassId, &S::m_bodyPlaceAttId, "m_bodyPlace", nullptr, nullptr, 1,
       Member<&S::m_bodyPlace>(), 0, TypeWord(kTypeInteger), 0},
      {&S::ThisClassId, &S::m_entityPlaceAttId, "m_entityPlace", nullptr, nullptr, 2,
       Member<&S::m_entityPlace>(), 0, TypeWord(kTypeInteger), 0},
  };
  // The registrants are static locals, so a second call builds none again. The base comes first
  // because the other three name it as their parent; it is abstract and has no create callback.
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
  // Each object needs the row of its body: a part opened through a reference set reads the bodies
  // of the entities it reads.
  PartFile::RegisterBoundClass(
      &S::ThisClassId, &refreshBindings, &bindAll, Kernel::kBodiesSectionName,
      [](const PartFile::StoredBoundObject& o)
      {
        // An object without a stored body place gets an empty key, as there is no body row to
        // name.
        const int place = storedInt(o.stored, SolidEntity::m_bodyPlaceAttId);
        return place < 0 ? std::string() : Kernel::BodyRowKey(place);
      });
}

void MoveObjectsWithBody(tag_t body)
{
  const Kernel::Entity* b = reg().Find(body);
  if (b == nullptr || b->cls != QB_CLASS_body)
    return;
  const tag_t part = livePartOfBody(body);
  OM::SetObjectPart(TAG_ask_pointer_of_tag(body), part);
  // Vertices are left out because they have no object class.
  if (b->topology)
    for (const auto* list : {&b->topology->faces, &b->topology->edges})
      for (tag_t t : *list)
        OM::SetObjectPart(TAG_ask_pointer_of_tag(t), part);
}

void EntityGone(tag_t entity)
{
  // The object is only logged here, not deleted, which leaves EntityBack the chance to cancel
  // until the update runs.
  if (OM::Object* object = TAG_ask_pointer_of_tag(entity))
    UPDATE_log_object_to_delete(object);
}

void EntityBack(tag_t entity)
{
  OM::Object* object = TAG_ask_pointer_of_tag(entity);
  // Only a deletion still waiting in the log can be cancelled; an object that was never logged is
  // left as it is.
  if (object && UPDATE_is_object_logged_to_delete(object))
    UPDATE_cancel_object_deletion(object);
}
} // namespace Vorn::Solid
