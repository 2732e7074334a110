/*
 * Keeps a session map from part tag to geometry colour; a part without an entry answers the
 * default, and a session reset empties the map.
 */
#include "part/PartColour.h"

#include "om/Store.h"

#include <map>

namespace
{
std::map<tag_t, int>& colours()
{
  static std::map<tag_t, int> byPart;
  return byPart;
}

void forgetColours()
{
  colours().clear();
}

[[maybe_unused]] const bool kReset = (Vorn::OM::AddSessionResetHook(&forgetColours), true);
} // namespace

int CP_ask_part_geom_color(tag_t part)
{
  const auto it = colours().find(part);
  return it == colours().end() ? CP_default_part_geom_color : it->second;
}

void CP_set_part_geom_color(tag_t part, int colour)
{
  colours()[part] = colour;
}
