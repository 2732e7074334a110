#pragma once
// Geometry of CAM objects as the smart-copy helpers of the host hand it out: the entities under a
// geometry index, own or inherited from the geometry parents, restricted to an entity type and
// subtype (-1: any), in stored order. Entity type 70 is the solid kernel's (subtype 0 bodies,
// 2 faces, 3 edges).

#include "sys/Types.h"

#include <vector>

class PARAM;

namespace Vorn::Cam::SmartCopyUtils
{
// Empty for a null object or an index the object and its geometry parents do not define.
std::vector<tag_t> GetGeometry(const PARAM* object, int index, int entityType, int entitySubtype);
// The part occurrence through which an entity of the geometry is seen: that of an entity
// occurrence (light-weight or real), NULL_TAG for an entity of the part itself or no entity.
tag_t GetPartOccurrenceOfEntity(tag_t entity);
} // namespace Vorn::Cam::SmartCopyUtils
