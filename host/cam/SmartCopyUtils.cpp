#include "cam/SmartCopyUtils.h"

#include "cam/Param.h"

namespace Vorn::Cam::SmartCopyUtils
{
std::vector<tag_t> GetGeometry(const PARAM* object, int index, int entityType, int entitySubtype)
{
  return object ? object->GetGeometry(index, entityType, entitySubtype) : std::vector<tag_t>{};
}
} // namespace Vorn::Cam::SmartCopyUtils
