#pragma once
// The host's collection of transient objects: objects of transient classes that live for the
// session rather than in a part (process-wide factories, caches) and that nobody else deletes.
//
// An object joins with OM_add_transient_object and leaves with OM_remove_transient_object (which
// deletes nothing). The host cleans the collection up with OM_delete_transient_objects: every
// object still in it is deleted through the object model (its disconnect and destroy hooks run)
// and the collection is empty afterwards. Deleting an object some other way does not take it out:
// the collection holds tags, and a dead tag names nothing, so it is skipped.
//
// The collection is not journalled: undo does not put objects back into it. An object that undo
// brings back hears of it (MethodicObject::on_undo_allocate) and decides itself. A session reset
// for tests empties the collection.

#include "om/OmTypes.h"

#include <vector>

namespace Vorn::OM
{
class Object;
}

// False when the object is null or already in the collection.
bool OM_add_transient_object(Vorn::OM::Object* object);
// False when the object is null or not in the collection.
bool OM_remove_transient_object(const Vorn::OM::Object* object);
bool OM_is_transient_object(const Vorn::OM::Object* object);
// Tags of the collection, in the order the objects joined (dead ones included).
std::vector<tag_t> OM_ask_transient_objects();
// Deletes every live object of the collection, last joined first, and empties it; answers how
// many were deleted.
int OM_delete_transient_objects();
