#pragma once
// The detail lines of an operation's add-ons as the listing of feature groups shows them: its six
// move sets (clearance and the type of each move) and, for planar milling, its cut levels.
//
//   "    ncm NcmDefault: clearance plane 10, Engage inherit, EngageClosed 500, ..."
//   "    levels 30: 20/3 10/4"   (top, then each range's bottom/depth per cut, along the tool axis)
//
// Clearance is "none", "inherit" or "plane D" with D the automatic plane's distance above the part;
// move types are the values of parameter 6100, "inherit" where the move takes its source's.
// Lengths are in part units. An operation whose class carries move sets but has made none of its
// own lists all six as inherited; one without cut levels gives no levels line.

#include <string>
#include <vector>

class OPR;

namespace Vorn::Cam
{
std::vector<std::string> OperationAddOnDetails(const OPR& operation);
} // namespace Vorn::Cam
