#pragma once
// What the object filters share about assemblies: the part occurrence that holds an operation's
// part geometry, and the debug marker of a tool-path position.

#include "engine/DBC.h"
#include "sys/Types.h"

#include <string>

class PARAM;

namespace Vorn::Cam::FilterComponents
{
// The part occurrence of the solid bodies that are the object's part geometry: NULL_TAG when they
// belong to the object's own part. False, with a contract report, when the object has no part
// geometry (then there is no entity to ask). Bodies of several components break the contract
// "single component"; the first body's occurrence is answered then.
bool PartOccurrenceOfGeometry(const PARAM* object, tag_t& occurrence);

// Shows a temporary cone head at the position along the direction (part units), only while the
// host's debug switch is on and the flag "VQX_FindFavoriteDisplayLocation" is set; refresh
// redraws the display first, colour picks the displayed colour nearest to the marker colour.
void ShowDebugMarker(const double position[3], const double direction[3], bool refresh,
                     bool colour);
} // namespace Vorn::Cam::FilterComponents

// A contract check of the given kind reported with a text of its own rather than the source text
// of the condition: for conditions whose reported form reads better than the code that tests it.
// Like the other checks, the condition is evaluated only when the checking level is 1 or more.
#define FILTER_CHECK_AS(Kind, condition, text, ...)                                                \
  do                                                                                               \
  {                                                                                                \
    if (::MACH__checking_level >= 1 && !static_cast<bool>(condition))                              \
      ::DBC::Kind(__FILE__, __LINE__, (text), std::string(__VA_ARGS__));                           \
  } while (false)
