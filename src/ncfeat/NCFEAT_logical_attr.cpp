/*
 * Compares, reads and writes the true or false value of an overridden attribute; set_value() hands
 * the change to SetMember instead of assigning it.
 */
#include "ncfeat/NCFEAT_logical_attr.h"

#include "om/ObjectStore.h"

namespace Vorn
{
int             NCFEAT_logical_attr::ThisClassId = 0;
OM::AttributeId NCFEAT_logical_attr::attr_valueAttId;

bool NCFEAT_logical_attr::is_equal(const NCFEAT_overridden_attr* other) const
{
  if (!other || !other->is_logical() || !NCFEAT_overridden_attr::is_equal(other))
    return false;
  // The cast depends on is_logical() having returned true above.
  const auto* o = static_cast<const NCFEAT_logical_attr*>(other);
  return ask_value() == o->ask_value();
}

bool NCFEAT_logical_attr::ask_value() const
{
  return attr_value;
}

void NCFEAT_logical_attr::set_value(bool value)
{
  Cam::Schema::SetMember(this, attr_value, value);
}
} // namespace Vorn
