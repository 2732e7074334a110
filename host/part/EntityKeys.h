#pragma once
// Persistent names of entities outside the object model.
//
// The solid kernel's faces, edges and bodies are host entities under kernel tags, and kernel tags
// are new after a part file is read back. Objects of a part that refer to such an entity (its user
// attributes, its display state) therefore store a name of the entity instead of its tag: the
// service that owns the entities registers how to name one within its part and how to find it
// again after the part is loaded (for the kernel: the body's place among the part's bodies and the
// face's place in the body's kernel order, which reading keeps). Without a registered naming such
// references last for the session only and are dropped when the part is read back.
//
// KeepForeignReferences is for the services of this folder: it stores, for every object of a class
// in a saved part, the name of the foreign entity it refers to (part-file section of the given
// name), and hands the name back to the object after a load, before its post_load runs, which then
// finds the entity (FindForeignEntity) or drops itself.

#include "sys/Types.h"

#include <functional>
#include <string>
#include <vector>

namespace Vorn::OM
{
class Object;
class AttributeId;
} // namespace Vorn::OM

namespace Vorn::Part
{
struct ForeignEntityNaming
{
  // "" when the entity is not the service's or cannot be named; *part (may be null) gets its part.
  std::function<std::string(tag_t entity, tag_t* part)> name;
  // NULL_TAG when the part holds no such entity.
  std::function<tag_t(tag_t part, const std::string& name)> find;
};

// Replaces the registered naming; a naming with empty functions removes it.
void        RegisterForeignEntityNaming(ForeignEntityNaming naming);
std::string AskForeignEntityName(tag_t entity, tag_t* part);
tag_t       FindForeignEntity(tag_t part, const std::string& name);

void KeepForeignReferences(const std::string& section, const int* classIdGlobal,
                           std::function<tag_t(const OM::Object*)> foreignEntityOf,
                           std::function<void(OM::Object*, const std::string& name)> setName);

// Kernel entities are tagged from a range of their own (kernel/vk.h) that the object model never
// reaches, so a tag there that names no object may still name a kernel entity.
inline constexpr tag_t kFirstForeignTag = 0x40000000u;
constexpr bool         IsForeignTag(tag_t tag)
{
  return tag >= kFirstForeignTag;
}

// The objects of a class that belong to an entity, in creation order: for an object of the object
// model those that refer to it through the reference attribute, for a foreign entity those of any
// part whose foreignEntityOf answers it.
std::vector<OM::Object*>
ObjectsOfEntity(tag_t entity, int classId, const OM::AttributeId& reference,
                const std::function<tag_t(const OM::Object*)>& foreignEntityOf);

// A new object of the class in the entity's part (the work part when the entity has none); the
// work part is left as it was.
OM::Object* CreateInPartOfEntity(tag_t entity, int classId);

// For an object that refers to a foreign entity by name after a load: the entity the name finds
// in the object's part, or NULL_TAG after logging the object for deletion. The name is cleared.
tag_t ResolveForeignReference(OM::Object* referrer, std::string& name);
} // namespace Vorn::Part
