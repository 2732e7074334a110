#pragma once
// Error codes of the part-level object services: attributes, roles, transforms, coordinate
// systems, directions, smart objects and journal identifiers (range 3620001 .. 3620099).
//
// Each is raised with ERROR_RAISE and a message that names the tag or value at fault; nothing has
// been changed when one is raised.

namespace Vorn::PartObjects
{
inline constexpr int kErrorNotATransform        = 3620001; // tag names no transform (XFORM)
inline constexpr int kErrorNotACoordinateSystem = 3620002; // tag names no CSYSTEM
inline constexpr int kErrorDegenerateFrame      = 3620003; // zero or parallel X and Y directions
inline constexpr int kErrorNotAMatrix           = 3620004; // tag names no MATRIX
inline constexpr int kErrorNotADirection        = 3620005; // tag names no direction (DIRR)
inline constexpr int kErrorBadUpdateOption      = 3620006; // smart-object update option not 0..2
inline constexpr int kErrorNotASmartObject      = 3620007; // tag names no smart object
inline constexpr int kErrorNotFinite            = 3620008; // NaN or infinite coordinate or scale
inline constexpr int kErrorBadScale             = 3620009; // transform scale not above zero
inline constexpr int kErrorNotACurve            = 3620030; // tag names no point, arc or ellipse
inline constexpr int kErrorLast                 = 3620099;
} // namespace Vorn::PartObjects
