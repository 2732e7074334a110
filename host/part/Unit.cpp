/*
 * Looks up units in a fixed table and converts between them by way of their measure's base unit. A
 * unit exists once in the table, so its address serves as its identity.
 */
#include "part/Unit.h"

#include "part/Part.h"
#include "part/UserAttribute.h"
#include "sys/Error.h"

#include <cstring>
#include <numbers>

namespace Vorn::Part
{
namespace
{
constexpr Unit kUnits[] = {
    {"mm", Unit::kLength, 0.001},
    {"in", Unit::kLength, 0.0254},
    {"m", Unit::kLength, 1.0},
    {"rad", Unit::kAngle, 1.0},
    {"deg", Unit::kAngle, std::numbers::pi / 180.0},
};
} // namespace

const Unit* Unit::Find(const char* name)
{
  if (!name)
    return nullptr;
  for (const Unit& u : kUnits)
    if (std::strcmp(u.m_name, name) == 0)
      return &u;
  return nullptr;
}

const Unit* Unit::DefaultOfPart(tag_t part, const MeasureRef& measure)
{
  // Asked before the measure is looked at, so a tag that is no part raises first.
  const int units = PART_ask_units(part);
  if (measure.Id() == kLength)
    return Find(units == PART_inches ? "in" : "mm");
  if (measure.Id() == kAngle)
    return Find("deg");
  ERROR_RAISE(Attr::kErrorBadUnit, "no unit of measure %d", measure.Id());
}

double Unit::Convert(double value, const Unit* from, const Unit* to)
{
  if (!from || !to || !(from->GetMeasure() == to->GetMeasure()))
    ERROR_RAISE(Attr::kErrorBadUnit, "cannot convert from %s to %s", from ? from->Name() : "(none)",
                to ? to->Name() : "(none)");
  // 2 in to mm is 2 * 0.0254 / 0.001 = 50.8. The same unit gives the value back without rounding.
  return from == to ? value : value * from->m_toBase / to->m_toBase;
}
} // namespace Vorn::Part
