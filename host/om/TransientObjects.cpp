/*
 * Keeps one process-wide list of object tags behind the add, remove, query and delete calls. Tags
 * are stored rather than pointers, so deletion resolves each one afresh and skips an object that
 * has died meanwhile. The session reset hook, registered during static initialisation, empties the
 * list without deleting an object.
 */
#include "om/TransientObjects.h"

#include "om/Object.h"
#include "om/ObjectStore.h"
#include "om/Store.h"

#include <algorithm>

namespace
{
std::vector<tag_t>& collection()
{
  // Not freed at exit, so calls made during static destruction still find a valid list.
  static auto* tags = new std::vector<tag_t>();
  return *tags;
}

void clearCollection()
{
  collection().clear();
}

bool registerResetHook()
{
  Vorn::OM::AddSessionResetHook(&clearCollection);
  return true;
}
[[maybe_unused]] const bool kResetHookRegistered = registerResetHook();
} // namespace

bool OM_add_transient_object(Vorn::OM::Object* object)
{
  if (!object || OM_is_transient_object(object))
    return false;
  collection().push_back(object->Tag());
  return true;
}

bool OM_remove_transient_object(const Vorn::OM::Object* object)
{
  if (!object)
    return false;
  auto&      tags = collection();
  const auto it   = std::find(tags.begin(), tags.end(), object->Tag());
  if (it == tags.end())
    return false;
  tags.erase(it);
  return true;
}

bool OM_is_transient_object(const Vorn::OM::Object* object)
{
  return object &&
         std::find(collection().begin(), collection().end(), object->Tag()) != collection().end();
}

std::vector<tag_t> OM_ask_transient_objects()
{
  return collection();
}

int OM_delete_transient_objects()
{
  int deleted = 0;
  // An object's own deletion may take others out of the collection (or put new ones in): take
  // one at a time from the end until nothing is left.
  while (!collection().empty())
  {
    const tag_t tag = collection().back();
    // Popped before the delete: if the object's hooks add a tag, popping afterwards would drop
    // that new one instead.
    collection().pop_back();
    if (Vorn::OM::Object* object = TAG_ask_pointer_of_tag(tag))
    {
      OM_delete_object(object);
      ++deleted;
    }
  }
  return deleted;
}
