#include "om/SafeReference.h"

#include "om/ObjectStore.h"

namespace Vorn::OM
{
SafeTag::SafeTag(const Object* object) : m_tag(object ? object->Tag() : NULL_TAG) {}

tag_t SafeTag::Get() const
{
  if (m_tag == NULL_TAG)
    return NULL_TAG;
  if (TAG_ask_pointer_of_tag(m_tag))
    return m_tag;
  // A live entity of the kernel may not have its object yet; its service makes it on demand.
  return IsForeignTag(m_tag) && OM_ask_object_of_tag(m_tag) ? m_tag : NULL_TAG;
}

Object* CoreSafeReference::Get() const
{
  const tag_t tag = m_tag.Get();
  return tag == NULL_TAG ? nullptr : TAG_ask_pointer_of_tag(tag);
}
} // namespace Vorn::OM
