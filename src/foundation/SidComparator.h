#pragma once
// Vorn::Cam::SidComparator: orders objects by their journal identifier (RM_entity::GetSid) in the
// host's collating order, a strict weak order for sorting tag lists and object sets the same way
// in every session. Only entities have identifiers: a tag or object that is none (null, deleted,
// not an RM_entity) has the empty identifier and so orders before every entity.

#include "sys/Types.h"

namespace Vorn::OM
{
class MethodicObject;
}

namespace Vorn::Cam
{
struct SidComparator
{
  bool operator()(tag_t first, tag_t second) const;
  bool operator()(const OM::MethodicObject* first, const OM::MethodicObject* second) const;
};
} // namespace Vorn::Cam
