#pragma once
// Queries of the CAM application on model geometry.

#include "sys/Types.h"

namespace GeometryUtils
{
// True when a manufacturing object (an object of class "PARAM" or a subclass: operations, groups,
// geometry) refers to the entity, itself or through one of its sub-objects; *object (may be null)
// then holds the first such object in creation order. Objects and kernel entities (faces, edges,
// bodies) are found in tag-valued attributes; a kernel entity also in integer-valued ones, for a
// class that keeps it as a plain number.
bool IsReferencedByManufacturingObject(tag_t entity, tag_t* object);
} // namespace GeometryUtils
