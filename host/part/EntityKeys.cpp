/*
 * Turns references to entities outside the object model into names and back, so that they outlast
 * the saving and loading of a part. One naming, shared by the whole program, serves both
 * directions: the save callback asks it for names, the load callback hands them back to the
 * objects, and ResolveForeignReference later swaps a name for a tag.
 */
#include "part/EntityKeys.h"

#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Part.h"
#include "part/PartFileSection.h"
#include "sys/Error.h"

#include <charconv>

namespace Vorn::Part
{
namespace
{
// Built on first use, so a registration made during another file's static initialisation finds it
// ready.
ForeignEntityNaming& naming()
{
  static ForeignEntityNaming n;
  return n;
}
} // namespace

void RegisterForeignEntityNaming(ForeignEntityNaming n)
{
  naming() = std::move(n);
}

std::string AskForeignEntityName(tag_t entity, tag_t* part)
{
  // Cleared first, so the caller reads NULL_TAG even when no naming is registered.
  if (part)
    *part = NULL_TAG;
  return naming().name && entity != NULL_TAG ? naming().name(entity, part) : std::string();
}

tag_t FindForeignEntity(tag_t part, const std::string& name)
{
  return naming().find && !name.empty() ? naming().find(part, name) : NULL_TAG;
}

void KeepForeignReferences(const std::string& section, const int* classIdGlobal,
                           std::function<tag_t(const OM::Object*)> foreignEntityOf,
                           std::function<void(OM::Object*, const std::string& name)> setName)
{
  // Rows are keyed by the object's place among the part's objects of the class, which a part
  // file keeps from saving to loading.
  auto save = [classIdGlobal, foreignEntityOf](tag_t part)
  {
    std::vector<PartFile::SectionRow> rows;
    const auto                        objects = PART_cycle_objects(part, *classIdGlobal);
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
      const OM::Object* o = TAG_ask_pointer_of_tag(objects[i]);
      // A skipped object still uses up its place: if only objects 0 and 2 have names, the keys are
      // "0" and "2".
      if (!o || o->ClassId() != *classIdGlobal)
        continue;
      const tag_t entity = foreignEntityOf(o);
      if (entity == NULL_TAG)
        continue;
      std::string name = AskForeignEntityName(entity, nullptr);
      if (!name.empty())
        rows.push_back({std::to_string(i), std::move(name)});
    }
    return rows;
  };
  auto load = [classIdGlobal, setName](tag_t part, const std::vector<PartFile::SectionRow>& rows)
  {
    const auto objects = PART_cycle_objects(part, *classIdGlobal);
    for (const PartFile::SectionRow& row : rows)
    {
      std::size_t i      = 0;
      const char* end    = row.key.data() + row.key.size();
      const auto [p, ec] = std::from_chars(row.key.data(), end, i);
      // The whole key must be a number within the list: "2x" stops short of end, and with three
      // objects "3" is out of range.
      if (ec != std::errc() || p != end || i >= objects.size() || row.data.empty())
        ERROR_RAISE(kErrorDamaged, "bad entity reference row \"%s\"", row.key.c_str());
      setName(TAG_ask_pointer_of_tag(objects[i]), row.data);
    }
  };
  PartFile::RegisterSection(section, save, load);
}

std::vector<OM::Object*>
ObjectsOfEntity(tag_t entity, int classId, const OM::AttributeId& reference,
                const std::function<tag_t(const OM::Object*)>& foreignEntityOf)
{
  std::vector<OM::Object*> out;
  if (entity == NULL_TAG)
    return out;
  if (OM::Object* owner = TAG_ask_pointer_of_tag(entity))
  {
    for (const OM::Referrer& r : OM_ask_referencing_objects(owner))
      if (r.attribute == reference)
        out.push_back(r.object);
    return out;
  }
  // A foreign entity has no object to ask for referrers, so the class's objects in every part are
  // searched.
  for (tag_t part : PART_cycle_parts_in_world())
    for (tag_t t : PART_cycle_objects(part, classId))
      if (OM::Object* o = TAG_ask_pointer_of_tag(t); o && foreignEntityOf(o) == entity)
        out.push_back(o);
  return out;
}

OM::Object* CreateInPartOfEntity(tag_t entity, int classId)
{
  Context::CoreContextStateSaver saver;
  tag_t                          part = NULL_TAG;
  if (TAG_ask_pointer_of_tag(entity))
    part = PART_ask_part_of_object(entity);
  else
    AskForeignEntityName(entity, &part);
  // CreateObject takes no part, so the work part decides where the object goes; saver puts the old
  // one back on return.
  if (part != NULL_TAG)
    Context::SetWorkPart(part);
  return OM::ObjectFactory::CreateObject(classId, 1, nullptr);
}

tag_t ResolveForeignReference(OM::Object* referrer, std::string& name)
{
  const tag_t entity = FindForeignEntity(PART_ask_part_of_object_p(referrer), name);
  // Cleared even when nothing was found, so resolve once per load: a second call would find
  // nothing and log the referrer for deletion.
  name.clear();
  if (entity == NULL_TAG)
    UPDATE_log_object_to_delete(referrer);
  return entity;
}
} // namespace Vorn::Part
