/*
 * Orders tags and objects by their identifier strings. Tags are resolved to objects first, so both
 * overloads share one rule, and two objects without an identifier compare as equivalent.
 */
#include "foundation/SidComparator.h"

#include "om/Entity.h"
#include "om/ObjectStore.h"
#include "sys/UString.h"

namespace Vorn::Cam
{
namespace
{
UString sidOf(const OM::Object* object)
{
  // A dynamic_cast of a null pointer gives null, so null and non-entity objects both end at the
  // empty string.
  const auto* entity = dynamic_cast<const RM_entity*>(object);
  return entity ? entity->GetSid() : UString();
}
} // namespace

bool SidComparator::operator()(tag_t first, tag_t second) const
{
  return UString::CollatingComparator()(sidOf(TAG_ask_pointer_of_tag(first)),
                                        sidOf(TAG_ask_pointer_of_tag(second)));
}

bool SidComparator::operator()(const OM::MethodicObject* first,
                               const OM::MethodicObject* second) const
{
  return UString::CollatingComparator()(sidOf(first), sidOf(second));
}
} // namespace Vorn::Cam
