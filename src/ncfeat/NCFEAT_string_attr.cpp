/*
 * Keeps an overridden text in the object store and compares two such values once the base class
 * has found the records equal.
 */
#include "ncfeat/NCFEAT_string_attr.h"

#include "om/ObjectStore.h"

namespace Vorn
{
int             NCFEAT_string_attr::ThisClassId = 0;
OM::AttributeId NCFEAT_string_attr::attr_valueAttId;

bool NCFEAT_string_attr::is_equal(const NCFEAT_overridden_attr* other) const
{
  if (!other || !other->is_string() || !NCFEAT_overridden_attr::is_equal(other))
    return false;
  const auto* o = static_cast<const NCFEAT_string_attr*>(other);
  return NCFEAT_compare_i(ask_value().c_str(), o->ask_value().c_str()) == 0;
}

std::string NCFEAT_string_attr::ask_value() const
{
  return OM_ask_string(this, attr_valueAttId);
}

void NCFEAT_string_attr::set_value(const char* value)
{
  // Null is stored as an empty string, so the two cannot be told apart afterwards.
  OM_set_string(this, attr_valueAttId, value ? value : "");
}
} // namespace Vorn
