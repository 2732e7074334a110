#pragma once
// Planes as CAM geometry: a plane through a point with a normal (a CAM_plane of the work part,
// cam/GeometryGroups.h), and the host's plane automation interface.
//
// The plane automation interface (the unjournalled interface "ZQOpen.IPlane") records each call
// (part/Zor.h) and acts on the plane: "SetOffsetDistance" (plane, distance text) keeps the text as
// the plane's offset expression (text parameter 8623), "Update" (plane) evaluates that text into
// the plane's offset along its normal (double parameter 8622, part units). Both answer false,
// changing nothing, for a null interface, a tag that names no CAM_plane, or (Update) a text that is
// no finite number. Their writes are parameter writes: saved with the part and taken back by undo.

#include "sys/Types.h"
#include "sys/UString.h"

namespace Vorn::ZOR
{
class Interface;
}

namespace Vorn::CamHost
{
inline constexpr int kParamPlaneOffset           = 8622;
inline constexpr int kParamPlaneOffsetExpression = 8623;

void DefinePlaneParameters();
} // namespace Vorn::CamHost

// A new plane of the work part through the point (part units) with the direction as its normal.
// 0, or 1 with *plane NULL_TAG for a zero direction or null arguments.
int CAM_GEOMETRY_TYPE_create_plane_from_point_and_direction(const double point[3],
                                                            const double direction[3],
                                                            tag_t*       plane);

bool ZOR_IPlane_SetOffsetDistance(Vorn::ZOR::Interface* planes, tag_t plane,
                                  const Vorn::UString& distance);
bool ZOR_IPlane_Update(Vorn::ZOR::Interface* planes, tag_t plane);
