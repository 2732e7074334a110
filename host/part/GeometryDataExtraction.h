#pragma once
// What a point of the part was made on: the face or the sketch it belongs to. Points of this host
// are placed free (PT_create takes a position only), so a point belongs to no face and to no
// sketch, and neither does any other entity: both queries answer 0.

#include "sys/Types.h"

namespace Vorn::GeometryDataExtraction
{
// The face the point lies on as it was made; 0 for none.
tag_t GetFaceForPoint(tag_t point);
// The sketch the point is a member of; 0 for none.
tag_t GetSketchForPoint(tag_t point);
} // namespace Vorn::GeometryDataExtraction
