#pragma once
// Every byte the rule engine keeps comes from the IRecMemory the host hands to recInitialize: a
// memory resource over it, and the allocator-aware containers the engine builds on it.

#include "rules/IRecAPI.h"

#include <algorithm>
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

// What one run makes (its operations and sets) is carved from blocks kept for the next run: a run
// makes thousands of objects and drops them all together when the next one starts, so nothing is
// freed one by one. Blocks go back to the upstream only when the arena goes; a refusal of the
// upstream leaves the arena as it was.
class RunArena final : public std::pmr::memory_resource
{
public:
  explicit RunArena(std::pmr::memory_resource* upstream) : _upstream(upstream) {}
  RunArena(const RunArena&)            = delete;
  RunArena& operator=(const RunArena&) = delete;
  ~RunArena() override
  {
    while (_head)
    {
      Block* next = _head->next;
      _upstream->deallocate(_head, _head->size, alignof(std::max_align_t));
      _head = next;
    }
  }

  // Everything carved so far is dropped; the blocks stay for what comes next.
  void reset()
  {
    _current = _head;
    _next    = _head ? start(_head) : nullptr;
  }

private:
  static constexpr std::size_t BlockBytes = 65536;
  struct alignas(std::max_align_t) Block
  {
    Block*      next;
    std::size_t size;
  };

  static std::byte* start(Block* block) { return reinterpret_cast<std::byte*>(block + 1); }
  static std::byte* end(Block* block) { return reinterpret_cast<std::byte*>(block) + block->size; }

  static std::byte* fit(std::byte* at, Block* block, std::size_t bytes, std::size_t alignment)
  {
    const auto base    = reinterpret_cast<std::uintptr_t>(at);
    const auto aligned = (base + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
    auto*      p       = reinterpret_cast<std::byte*>(aligned);
    return p <= end(block) && static_cast<std::size_t>(end(block) - p) >= bytes ? p : nullptr;
  }

  void* do_allocate(std::size_t bytes, std::size_t alignment) override
  {
    if (_current)
      if (std::byte* p = fit(_next, _current, bytes, alignment))
      {
        _next = p + bytes;
        return p;
      }
    // The next kept block when it is large enough, else a fresh one put in after the current.
    Block* next = _current ? _current->next : _head;
    if (!next || !fit(start(next), next, bytes, alignment))
    {
      if (bytes > static_cast<std::size_t>(-1) / 2 - BlockBytes)
        throw std::bad_alloc();
      const std::size_t size = std::max(BlockBytes, sizeof(Block) + bytes + alignment);
      auto* fresh = static_cast<Block*>(_upstream->allocate(size, alignof(std::max_align_t)));
      fresh->size = size;
      fresh->next = next;
      (_current ? _current->next : _head) = fresh;
      next                                = fresh;
    }
    _current     = next;
    std::byte* p = fit(start(next), next, bytes, alignment);
    _next        = p + bytes;
    return p;
  }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
  {
    return this == &other;
  }

  std::pmr::memory_resource* _upstream;
  Block*                     _head    = nullptr;
  Block*                     _current = nullptr;
  std::byte*                 _next    = nullptr;
};

} // namespace Vorn::Rules
