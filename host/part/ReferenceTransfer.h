#pragma once
// Transfer of references: the host moves the references held to one object onto another (an
// entity replaced by its successor in an edit), asking each holder whether its reference should
// follow (OM::MethodicObject::GetReferenceResolveRecipe with a ReferenceTransfererHelper).
// A reference follows only when its holder says so; every other reference stays on the old
// object. Moved references are logged for undo and reported changed to the holder's referrers as
// any write; the old object is not deleted.

#include "om/OmTypes.h"
#include "om/ReferenceResolve.h"

namespace Vorn::Part
{
class ReferenceTransfererHelper : public OM::ReferenceResolveHelper
{
public:
  void SetShouldTransferReference(bool transfer) { m_transfer = transfer; }
  bool ShouldTransferReference() const { return m_transfer; }

private:
  bool m_transfer = false;
};
} // namespace Vorn::Part

// Moves every reference to from that its holder lets follow onto to, in the order the references
// were made: a single reference or an array element is rewritten in place, a link leaves its set
// and the successor joins it (once). Answers the number of references moved; nothing is moved
// when either tag names no object or both are the same.
int PART_transfer_references(tag_t from, tag_t to);
