/*
 * Holds the session's list of reporter functions, asks each of them in turn for an entity's
 * dependants, and separately searches the loaded parts for occurrences of an entity.
 */
#include "part/DependentObjects.h"

#include "om/ObjectStore.h"
#include "part/Occurrence.h"
#include "part/Part.h"

#include <iterator>

namespace
{
std::vector<PEM_dependent_objects_cb_t>& callbacks()
{
  static std::vector<PEM_dependent_objects_cb_t> list;
  return list;
}
} // namespace

void PEM_RegisterCallbackToReportDependentObjects(PEM_dependent_objects_cb_t callback)
{
  if (callback)
    callbacks().push_back(callback);
}

bool PEM_UnregisterCallbackToReportDependentObjects(PEM_dependent_objects_cb_t callback)
{
  auto& list = callbacks();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (*it == callback)
    {
      // The base of a reverse iterator is one element further on, so it takes the next one's base
      // to erase the match itself.
      list.erase(std::next(it).base());
      return true;
    }
  return false;
}

int PEM_ask_dependent_object_callback_count()
{
  return static_cast<int>(callbacks().size());
}

bool PEM_ReportDependentObjects(tag_t entity, std::vector<tag_t>& objects,
                                std::vector<Vorn::UString>& names)
{
  bool any = false;
  // The call stands left of the || so that an earlier true does not skip later reporters. A
  // reporter must not register or unregister here, as that would invalidate the loop's iterators.
  for (PEM_dependent_objects_cb_t cb : callbacks())
    any = cb(entity, objects, names) || any;
  return any;
}

void PEM_ClearDependentObjectCallbacks()
{
  callbacks().clear();
}

std::vector<tag_t> OCC_ask_occurrences_of_entity(tag_t entity)
{
  std::vector<tag_t> out;
  // Without this, occurrences with a null prototype would match.
  if (entity == NULL_TAG)
    return out;
  for (tag_t part : PART_cycle_parts_in_world())
    for (tag_t t : PART_cycle_objects(part, OCC_entity_occurrence::ThisClassId))
      if (const auto* occ = dynamic_cast<OCC_entity_occurrence*>(TAG_ask_pointer_of_tag(t));
          occ && occ->m_prototype == entity)
        out.push_back(t);
  return out;
}
