#include "cam/SmartCopyUtils.h"

#include "cam/Param.h"
#include "part/Occurrence.h"

namespace Vorn::Cam::SmartCopyUtils
{
std::vector<tag_t> GetGeometry(const PARAM* object, int index, int entityType, int entitySubtype)
{
  return object ? object->GetGeometry(index, entityType, entitySubtype) : std::vector<tag_t>{};
}

tag_t GetPartOccurrenceOfEntity(tag_t entity)
{
  if (entity == NULL_TAG || !OCC_is_occurrence(entity))
    return NULL_TAG;
  const tag_t partOccurrence = OCC_ask_part_occurrence(entity);
  return partOccurrence == entity ? NULL_TAG : partOccurrence;
}
} // namespace Vorn::Cam::SmartCopyUtils
