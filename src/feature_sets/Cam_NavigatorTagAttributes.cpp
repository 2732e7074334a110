/*
 * Gives the tag-valued navigator columns their comparison, display text and creation. The three
 * classes differ in their value member and fallback text, so the shared work sits in file-local
 * helpers: one compares tags, one names a group and one builds an attribute. A factory call
 * creates the object, initialises its column data and only then stores the tag as an object
 * reference. The display text is looked up from the tag on each call, so it follows a renamed
 * object.
 */
#include "feature_sets/Cam_NavigatorTagAttributes.h"

#include "cam/Param.h"
#include "om/ObjectStore.h"

namespace Vorn::Cam
{
namespace
{
// Checks the kind first, so a text attribute is never compared by tag. Neither column index nor
// class is looked at: two tag attributes of different columns holding the same tag also compare
// equal.
bool sameTag(const NavUtils::IAttribute* other, tag_t value)
{
  return other && other->GetValueType() == NavUtils::IAttribute::kTag &&
         other->GetTagValue() == value;
}

UString groupName(tag_t group, const char* none)
{
  // The cast also yields null for an object that is not a PARAM, so such a tag shows the fallback
  // text too.
  const auto* param = dynamic_cast<const PARAM*>(TAG_ask_pointer_of_tag(group));
  return param ? param->GetName() : UString(none);
}

template <class T>
T* makeTagAttribute(OM::TaggedObject* owner, int index, const UString& name, tag_t value,
                    const OM::AttributeId& valueAttId)
{
  // InitAttributeOf sets the value type to kTag, which sameTag relies on.
  auto* attribute = Schema::NewObject<T>();
  attribute->InitAttributeOf(owner, index, name);
  // Without a tag no reference is made, and m_value keeps its NULL_TAG default.
  if (value != NULL_TAG)
    OM::SetReferencedObject(attribute, valueAttId, value);
  return attribute;
}
} // namespace

bool InstanceTagAttribute::Compare(const NavUtils::IAttribute* other) const
{
  return sameTag(other, m_value);
}

UString InstanceTagAttribute::GetStringValue() const
{
  const OM::Object* occurrence = TAG_ask_pointer_of_tag(m_value);
  return occurrence ? OM::UserObjectName::Get(occurrence) : UString("No_Instance");
}

void InstanceTagAttribute::implement_on_reference_deleted(OM::MethodicObject*,
                                                          const OM::AttributeId& attribute,
                                                          OM::MethodicObject*,
                                                          OM_deleted_ref_action_t* action)
{
  // Reacts only to the value reference; for another attribute, or without an action to fill, the
  // caller's choice stays as it was.
  if (attribute == m_valueAttId && action)
    *action = OM_deleted_ref_delete_referrer;
}

bool McsTagAttribute::Compare(const NavUtils::IAttribute* other) const
{
  return sameTag(other, m_value);
}

UString McsTagAttribute::GetStringValue() const
{
  return groupName(m_value, "No_MCS");
}

bool ProgramTagAttribute::Compare(const NavUtils::IAttribute* other) const
{
  return sameTag(other, m_value);
}

UString ProgramTagAttribute::GetStringValue() const
{
  return groupName(m_value, "No_Program");
}

InstanceTagAttribute* InstanceTagAttributeFactory::Create(OM::TaggedObject* owner, int index,
                                                          const UString& name, tag_t value)
{
  return makeTagAttribute<InstanceTagAttribute>(owner, index, name, value,
                                                InstanceTagAttribute::m_valueAttId);
}

McsTagAttribute* McsTagAttributeFactory::Create(OM::TaggedObject* owner, int index,
                                                const UString& name, tag_t value)
{
  return makeTagAttribute<McsTagAttribute>(owner, index, name, value,
                                           McsTagAttribute::m_valueAttId);
}

ProgramTagAttribute* ProgramTagAttributeFactory::Create(OM::TaggedObject* owner, int index,
                                                        const UString& name, tag_t value)
{
  return makeTagAttribute<ProgramTagAttribute>(owner, index, name, value,
                                               ProgramTagAttribute::m_valueAttId);
}
} // namespace Vorn::Cam
