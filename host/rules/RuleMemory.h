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

// Small blocks, carved from larger host blocks and kept on free lists by size for reuse: a run
// makes and drops thousands of small objects, and asking the host for each costs more than the
// rule work itself. Larger blocks go straight to the host. Every host block is given back when the
// pool goes, and a refusal of the host leaves the pool as it was.
class SmallBlockPool final : public std::pmr::memory_resource
{
public:
  explicit SmallBlockPool(std::pmr::memory_resource* upstream) : _upstream(upstream) {}
  SmallBlockPool(const SmallBlockPool&)            = delete;
  SmallBlockPool& operator=(const SmallBlockPool&) = delete;
  ~SmallBlockPool() override
  {
    while (_chunks)
    {
      Chunk* next = _chunks->next;
      _upstream->deallocate(_chunks, ChunkBytes, alignof(std::max_align_t));
      _chunks = next;
    }
  }

private:
  static constexpr std::size_t Grain      = alignof(std::max_align_t);
  static constexpr std::size_t Largest    = 256;
  static constexpr std::size_t ChunkBytes = 16384;
  struct Chunk
  {
    Chunk* next;
  };
  struct Free
  {
    Free* next;
  };

  static std::size_t classOf(std::size_t bytes) { return (bytes + Grain - 1) / Grain; }

  void* do_allocate(std::size_t bytes, std::size_t alignment) override
  {
    if (bytes > Largest || alignment > Grain)
      return _upstream->allocate(bytes, alignment);
    const std::size_t k = classOf(bytes == 0 ? 1 : bytes);
    if (Free* block = _free[k])
    {
      _free[k] = block->next;
      return block;
    }
    const std::size_t size = k * Grain;
    if (_left < size)
    {
      // The rest of the current chunk is too small for this class: it serves smaller ones.
      void* fresh = _upstream->allocate(ChunkBytes, alignof(std::max_align_t));
      if (_left >= Grain)
        carve(_left / Grain);
      auto* chunk = static_cast<Chunk*>(fresh);
      chunk->next = _chunks;
      _chunks     = chunk;
      _next       = static_cast<std::byte*>(fresh) + Grain;
      _left       = ChunkBytes - Grain;
    }
    void* block = _next;
    _next += size;
    _left -= size;
    return block;
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override
  {
    if (bytes > Largest || alignment > Grain)
      return _upstream->deallocate(block, bytes, alignment);
    const std::size_t k = classOf(bytes == 0 ? 1 : bytes);
    auto*             f = static_cast<Free*>(block);
    f->next             = _free[k];
    _free[k]            = f;
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
  {
    return this == &other;
  }
  // The remainder of a chunk (a multiple of the grain, smaller than the largest class) goes onto
  // the free list of the class it fits exactly.
  void carve(std::size_t k)
  {
    auto* f  = reinterpret_cast<Free*>(_next);
    f->next  = _free[k];
    _free[k] = f;
    _next += k * Grain;
    _left -= k * Grain;
  }

  std::pmr::memory_resource* _upstream;
  Chunk*                     _chunks                    = nullptr;
  std::byte*                 _next                      = nullptr;
  std::size_t                _left                      = 0;
  Free*                      _free[Largest / Grain + 1] = {};
};

} // namespace Vorn::Rules
