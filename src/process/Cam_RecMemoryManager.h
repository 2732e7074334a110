#pragma once
// Vorn::Cam::RecMemoryManager: the rule engine's memory during process generation, one host memory
// area labelled "KT/RECENGINE" made on the engine's first request, so that everything the engine
// keeps is given back at once when the generation ends (destroyHeap) and shows in the host's memory
// counters meanwhile. A request whose byte count does not fit a size is refused with null.

#include "rules/IRecAPI.h"

#include <cstddef>

namespace Vorn::Cam
{
class RecMemoryManager : public IRecMemory
{
public:
  static constexpr const char* kAreaLabel = "KT/RECENGINE";
  static constexpr int         kAreaSize  = 16384;

  RecMemoryManager()                                   = default;
  ~RecMemoryManager() override                         = default;
  RecMemoryManager(const RecMemoryManager&)            = delete;
  RecMemoryManager& operator=(const RecMemoryManager&) = delete;

  void* allocateOnHeap(std::size_t count, std::size_t size) override;
  void  free(void* block) override;
  bool  destroyHeap() override;

  // The host memory area; 0 while there is none.
  int Area() const { return m_area; }

private:
  int m_area = 0;
};
} // namespace Vorn::Cam
