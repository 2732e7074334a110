/*
 * Keeps the attribute list of a recorded feature and derives its suppression from the linked
 * entities. The by-name and remove-all operations go through RemoveAttribute, so the list and the
 * deletion log change together.
 */
#include "foundation/Cam_FeatureUserDefined.h"

#include "engine/DBC.h"
#include "om/ObjectStore.h"
#include "om/Update.h"
#include "part/Attribute.h"
#include "part/Part.h"
#include "sys/Error.h"

namespace Vorn::Cam
{
int FeatureUserDefined::ThisClassId = 0;

void FeatureUserDefined::InitCreateFeature(OM::TaggedObject* owner, const UString& type)
{
  Feature::InitCreateFeature(owner, type);
}

bool FeatureUserDefined::InsertAttribute(IAttribute* attribute)
{
  // The list holds Attribute objects, so the interface is traced back to its object; one of
  // another class is refused like a null.
  auto* own = attribute ? dynamic_cast<Attribute*>(attribute->GetBaseOMObject()) : nullptr;
  return own ? AddAttribute(own) : false;
}

bool FeatureUserDefined::RemoveAttribute(int nIndex)
{
  DBC_REQUIRE(nIndex >= 0);
  DBC_REQUIRE(nIndex < this->GetAttributeCount());
  if (nIndex < 0 || nIndex >= GetAttributeCount())
    ERROR_RAISE(OM::kErrorIndexOutOfRange, "Attribute index %d outside 0 .. %d", nIndex,
                GetAttributeCount() - 1);
  // Fetched before the slot goes: afterwards this index names the next attribute, and the wrong
  // object would be logged for deletion.
  Attribute* attribute = GetAttribute(nIndex);
  if (!attribute)
    return false;
  OM_remove_elems(this, m_attributesAttId, nIndex, 1);
  UPDATE_log_object_to_delete(attribute);
  return true;
}

bool FeatureUserDefined::RemoveAttributeByName(const UString& name)
{
  bool result = false;
  for (int i = 0; i < GetAttributeCount(); ++i)
  {
    Attribute* attribute = GetAttribute(i);
    if (attribute && attribute->GetName().collate_i(name) == 0)
      result = RemoveAttribute(i);
  }
  return result;
}

void FeatureUserDefined::RemoveAllAttributes()
{
  // Walks down because a removal shifts the later entries: with three attributes it removes 2, 1,
  // 0 and skips none.
  for (int i = GetAttributeCount() - 1; i >= 0; --i)
    RemoveAttribute(i);
}

bool FeatureUserDefined::IsSuppressed() const
{
  const int count = GetLinkCount();
  // Without links the loop below would find nothing awake and report suppression.
  if (count == 0)
    return false;
  for (int i = 0; i < count; ++i)
  {
    // Links are kept by tag; a kernel face has no entity state of the host and never sleeps.
    const tag_t pLink = GetEntity(i);
    DBC_ASSERT(pLink != NULL_TAG, "pLink != NULL");
    if (pLink == NULL_TAG || !TAG_ask_pointer_of_tag(pLink) ||
        PART_ask_entity_state(pLink) != PART_state_asleep)
      return false;
  }
  return true;
}
} // namespace Vorn::Cam
