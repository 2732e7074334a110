/*
 * Keeps a double in an attribute object; two such objects are equal when the base comparison
 * agrees and their values nearly match.
 */
#include "ncfeat/NCFEAT_double_attr.h"

#include "om/ObjectStore.h"

#include <cmath>

namespace Vorn
{
int             NCFEAT_double_attr::ThisClassId = 0;
OM::AttributeId NCFEAT_double_attr::attr_valueAttId;

namespace
{
constexpr double kTolerance = 1e-10;
}

bool NCFEAT_double_attr::is_equal(const NCFEAT_overridden_attr* other) const
{
  // The static_cast below relies on the is_double test.
  if (!other || !other->is_double() || !NCFEAT_overridden_attr::is_equal(other))
    return false;
  const auto*  o = static_cast<const NCFEAT_double_attr*>(other);
  const double a = ask_value(), b = o->ask_value();
  // A NaN difference fails the comparison, so two NaNs need their own test; 0 and 5e-11 count as
  // equal.
  return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= kTolerance;
}

double NCFEAT_double_attr::ask_value() const
{
  return attr_value;
}

void NCFEAT_double_attr::set_value(double value)
{
  Cam::Schema::SetMember(this, attr_value, value);
}
} // namespace Vorn
