/*
 * Compares, reads and writes the integer held by an overridden attribute; writes go through the
 * schema layer's SetMember instead of a plain assignment.
 */
#include "ncfeat/NCFEAT_integer_attr.h"

#include "om/ObjectStore.h"

namespace Vorn
{
int             NCFEAT_integer_attr::ThisClassId = 0;
OM::AttributeId NCFEAT_integer_attr::attr_valueAttId;

bool NCFEAT_integer_attr::is_equal(const NCFEAT_overridden_attr* other) const
{
  if (!other || !other->is_integer() || !NCFEAT_overridden_attr::is_equal(other))
    return false;
  // The cast is valid because is_integer() was tested first.
  const auto* o = static_cast<const NCFEAT_integer_attr*>(other);
  return ask_value() == o->ask_value();
}

int NCFEAT_integer_attr::ask_value() const
{
  return attr_value;
}

void NCFEAT_integer_attr::set_value(int value)
{
  Cam::Schema::SetMember(this, attr_value, value);
}
} // namespace Vorn
