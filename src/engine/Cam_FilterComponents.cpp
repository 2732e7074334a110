/*
 * Finds the part occurrence that holds an object's solid part geometry, and draws a temporary
 * marker for debugging. The occurrence is taken from the first body; the remaining bodies are only
 * compared with it in a contract check. Neither function keeps state between calls.
 */
#include "engine/Cam_FilterComponents.h"

#include "cam/Param.h"
#include "cam/SmartCopyUtils.h"
#include "engine/DBC.h"
#include "part/Display.h"
#include "sys/Debug.h"

#include <algorithm>
#include <vector>

namespace Vorn::Cam::FilterComponents
{
namespace
{
constexpr int         kPartGeometryIndex = 3000;
constexpr int         kSolidEntityType   = 70;
constexpr int         kSolidBodySubtype  = 0;
constexpr int         kMarkerColour      = 148;
constexpr const char* kSingleComponent =
    "Filter only supports operations with solid bodies from a single component as part geometry";

// True for an empty list too, so the caller has to test for emptiness separately.
bool allInOccurrence(const std::vector<tag_t>& entities, tag_t occurrence)
{
  return std::all_of(entities.begin(), entities.end(),
                     [occurrence](tag_t entity)
                     { return SmartCopyUtils::GetPartOccurrenceOfEntity(entity) == occurrence; });
}
} // namespace

bool PartOccurrenceOfGeometry(const PARAM* object, tag_t& occurrence)
{
  // Cleared first, so a false return leaves NULL_TAG in the caller's variable. NULL_TAG can also
  // come with true, so the return value must be tested to tell the two apart.
  occurrence = NULL_TAG;
  if (!object)
    return false;
  const std::vector<tag_t> vecParentGeometry =
      object->GetGeometry(kPartGeometryIndex, kSolidEntityType, kSolidBodySubtype);
  DBC_ASSERT(!vecParentGeometry.empty());
  // The contract is not checked with checking off: never read a first entity that is not there.
  if (vecParentGeometry.empty())
    return false;
  occurrence = SmartCopyUtils::GetPartOccurrenceOfEntity(vecParentGeometry.front());
  DBC_ASSERT(allInOccurrence(vecParentGeometry, occurrence), kSingleComponent);
  return true;
}

void ShowDebugMarker(const double position[3], const double direction[3], bool refresh, bool colour)
{
  if (!RDEBUG__enabled || !RDEBUG_ask_flag("VQX_FindFavoriteDisplayLocation", 0))
    return;
  if (refresh)
    DSS_refresh_display();
  // The colour lookup runs only when a colour is asked for; otherwise 0 is passed on.
  const int shown = colour ? COLOR_ask_closest_color_in_displayed_part(kMarkerColour) : 0;
  DSS_TEMP_display_coneheads(-3, shown, 1, 2, 0.6, 1.0, 0.05, 3, 1, position, direction, true);
}
} // namespace Vorn::Cam::FilterComponents
