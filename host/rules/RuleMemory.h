#pragma once
// Every byte the rule engine keeps comes from the IRecMemory the host hands to recInitialize: a
// memory resource over it, and the allocator-aware containers the engine builds on it.

#include "rules/IRecAPI.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vorn::Rules
{

using Alloc                  = std::pmr::polymorphic_allocator<std::byte>;
using Str                    = std::pmr::string;
template <class T> using Vec = std::pmr::vector<T>;

// Asks the host for one block per request (count 1, the byte size, so nothing can overflow on the
// engine's side) and gives each back as soon as it is freed.
class HostMemoryResource final : public std::pmr::memory_resource
{
public:
  explicit HostMemoryResource(IRecMemory* memory) : _memory(memory) {}

  std::size_t liveBlocks() const { return _live; }

private:
  // Blocks of the host are aligned for any standard type; a stricter alignment (pools ask for
  // it) is had by asking for more and keeping the host's block address just before the aligned one.
  void* do_allocate(std::size_t bytes, std::size_t alignment) override
  {
    const bool        strict = alignment > alignof(std::max_align_t);
    const std::size_t extra  = strict ? alignment + sizeof(void*) : 0;
    if (bytes > static_cast<std::size_t>(-1) - extra - 1)
      throw std::bad_alloc();
    void* block = _memory->allocateOnHeap(1, bytes + extra == 0 ? 1 : bytes + extra);
    if (!block)
      throw std::bad_alloc();
    ++_live;
    if (!strict)
      return block;
    const auto base    = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
    const auto aligned = (base + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
    reinterpret_cast<void**>(aligned)[-1] = block;
    return reinterpret_cast<void*>(aligned);
  }
  void do_deallocate(void* block, std::size_t, std::size_t alignment) override
  {
    if (alignment > alignof(std::max_align_t))
      block = reinterpret_cast<void**>(block)[-1];
    _memory->free(block);
    --_live;
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
  {
    return this == &other;
  }

  IRecMemory* _memory;
  std::size_t _live = 0;
};

} // namespace Vorn::Rules
