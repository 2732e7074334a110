/*
 * Walks the referrers of the old object, lets each holder decide through a helper whether its
 * reference follows, and rewrites those that do according to how the attribute is stored.
 */
#include "part/ReferenceTransfer.h"

#include "om/ClassRegistrant.h"
#include "om/Object.h"
#include "om/ObjectStore.h"

#include <vector>

using namespace Vorn;

int PART_transfer_references(tag_t from, tag_t to)
{
  OM::Object* old       = TAG_ask_pointer_of_tag(from);
  OM::Object* successor = TAG_ask_pointer_of_tag(to);
  if (!old || !successor || old == successor)
    return 0;
  int moved = 0;
  for (const OM::Referrer& r : OM_ask_referencing_objects(old))
  {
    auto* holder = dynamic_cast<OM::MethodicObject*>(r.object);
    if (!holder)
      continue;
    // A fresh helper for each reference starts at "no", so one holder's consent cannot carry over
    // to the next.
    Part::ReferenceTransfererHelper helper;
    holder->GetReferenceResolveRecipe(holder, r.attribute, &helper);
    if (!helper.ShouldTransferReference())
      continue;
    if (OM::TypeCodeOf(OM::AttributeRow(r.attribute).typeWord) == OM::kTypeLinkSet)
    {
      OM_remove_link(holder, r.attribute, from);
      OM_add_link(holder, r.attribute, to);
    }
    else
    {
      OM::Value value = OM::GetAttributeValue(holder, r.attribute);
      // Other elements keep their place: moving A to C turns {A, B} into {C, B}.
      for (OM::Scalar& item : value.items)
        if (const tag_t* t = std::get_if<tag_t>(&item); t && *t == from)
          item = to;
      OM::SetAttributeValue(holder, r.attribute, value);
    }
    ++moved;
  }
  return moved;
}
