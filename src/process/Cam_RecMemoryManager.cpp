#include "process/Cam_RecMemoryManager.h"

#include "sys/Memory.h"

#include <limits>

namespace Vorn::Cam
{
void* RecMemoryManager::allocateOnHeap(std::size_t count, std::size_t size)
{
  // The engine's count and size come from its own arithmetic; a product that does not fit is no
  // request the area can serve.
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size)
    return nullptr;
  if (m_area == 0)
    m_area = SM_create_area(kAreaLabel, kAreaSize);
  return SM_calloc_in_area(m_area, 1, count * size);
}

void RecMemoryManager::free(void* block)
{
  if (m_area != 0)
    SM_free_in_area(m_area, block);
}

bool RecMemoryManager::destroyHeap()
{
  if (m_area != 0)
    SM_free_area(m_area);
  m_area = 0;
  return true;
}
} // namespace Vorn::Cam
