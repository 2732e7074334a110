/*
 * Hands out memory in four ways and counts what is alive. SM_ blocks carry a header that lets
 * release and reallocate find their size and kind again; area, pool and scratch blocks have no
 * such header and are owned by containers, so they must go back through their own calls and not
 * through SM_free. The totals, areas and scratch list sit in one MemoryState behind one mutex that
 * is not recursive, so helpers that take it are called without it held. GetCounters reads the same
 * state.
 */
#include "sys/Memory.h"

#include "sys/Error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace
{
constexpr std::uint32_t kBlockMagic = 0x534D424Bu; // "SMBK"

enum class BlockKind : std::uint32_t
{
  Operation  = 1,
  Persistent = 2
};

// Header in front of every SM_ block; the user block follows, aligned as malloc aligns.
struct alignas(std::max_align_t) BlockHeader
{
  // The size asked for, without the header; reallocate copies by it and release takes it off the
  // byte count.
  std::size_t   size;
  std::uint32_t magic;
  BlockKind     kind;
};

// Erasing an entry of blocks frees that block; the key is the block's own address, so
// SM_free_in_area can find it.
struct Area
{
  std::string                              label;
  std::map<void*, std::unique_ptr<char[]>> blocks;
};

struct CMEM_pool_impl
{
  std::string                          name;
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t                          bytes = 0;
};

struct MemoryState
{
  std::mutex                           lock;
  std::size_t                          blocks           = 0;
  std::size_t                          persistentBlocks = 0;
  std::size_t                          bytes            = 0;
  int                                  nextArea         = 1;
  std::map<int, Area>                  areas;
  // Keyed by pool address, so two live pools of one name count as two in PoolsNamed.
  std::map<CMEM_pool_s*, std::string>  poolNames;
  std::size_t                          poolBlocks = 0;
  std::size_t                          poolBytes  = 0;
  std::vector<std::unique_ptr<char[]>> scratch;
  // Entry i is the number of scratch blocks when mark i was set; the values never fall from one
  // entry to the next.
  std::vector<std::size_t>             marks;
};

MemoryState& state()
{
  static MemoryState s;
  return s;
}

void* allocate(std::size_t size, BlockKind kind)
{
  // The header makes the request non-zero even for size 0, so each block has an address of its
  // own.
  void* raw = std::malloc(sizeof(BlockHeader) + size);
  if (!raw)
    ERROR_internal(__FILE__, __LINE__, "out of memory allocating %zu bytes", size);
  auto* header                  = static_cast<BlockHeader*>(raw);
  header->size                  = size;
  header->magic                 = kBlockMagic;
  header->kind                  = kind;
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  (kind == BlockKind::Persistent ? s.persistentBlocks : s.blocks) += 1;
  s.bytes += size;
  return header + 1;
}

BlockHeader* headerOf(void* block, const char* caller)
{
  // Steps back one header from the user address. The check reads that memory, so block must not be
  // null.
  auto* header = static_cast<BlockHeader*>(block) - 1;
  if (header->magic != kBlockMagic)
    ERROR_internal(__FILE__, __LINE__, "%s: block %p was not allocated by SM_alloc", caller, block);
  return header;
}

void release(BlockHeader* header)
{
  {
    // The counters need the kind and size from the header, so they are lowered before it is freed.
    MemoryState&                s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    (header->kind == BlockKind::Persistent ? s.persistentBlocks : s.blocks) -= 1;
    s.bytes -= header->size;
  }
  header->magic = 0;
  std::free(header);
}

// Moves an existing block even to shrink it, so its old address is void afterwards. Growing from 8
// to 20 bytes copies 8 and leaves the other 12 unset; shrinking from 20 to 8 copies 8. Both blocks
// are alive during the copy.
void* reallocate(void* block, std::size_t size, BlockKind kindForNew, const char* caller)
{
  if (!block)
    return allocate(size, kindForNew);
  BlockHeader* old   = headerOf(block, caller);
  void*        fresh = allocate(size, old->kind);
  std::memcpy(fresh, block, std::min(old->size, size));
  release(old);
  return fresh;
}
} // namespace

// The pool type the callers see; its layout is this file's.
struct CMEM_pool_s : CMEM_pool_impl
{
};

void* SM_alloc(std::size_t size)
{
  return allocate(size, BlockKind::Operation);
}

void* SM_alloc_persistent(std::size_t size)
{
  return allocate(size, BlockKind::Persistent);
}

void* SM_realloc(void* block, std::size_t size)
{
  return reallocate(block, size, BlockKind::Operation, "SM_realloc");
}

void* SM_realloc_persistent(void* block, std::size_t size)
{
  return reallocate(block, size, BlockKind::Persistent, "SM_realloc_persistent");
}

void SM_free(void* block)
{
  if (block)
    release(headerOf(block, "SM_free"));
}

char* SM_string_copy(const char* text)
{
  if (!text)
    return nullptr;
  const std::size_t n    = std::strlen(text);
  auto*             copy = static_cast<char*>(SM_alloc(n + 1));
  std::memcpy(copy, text, n + 1);
  return copy;
}

int SM_create_area(const char* label, int)
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Ids rise from 1 and are not reused, so the id of a freed area finds nothing later.
  const int                   id = s.nextArea++;
  s.areas[id].label              = label ? label : "";
  return id;
}

void* SM_calloc_in_area(int area, std::size_t count, std::size_t size)
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto                        it = s.areas.find(area);
  if (it == s.areas.end())
    ERROR_internal(__FILE__, __LINE__, "SM_calloc_in_area: no memory area %d", area);
  // count times size must be a size at all; a block that cannot be had is null, like calloc's.
  if (count != 0 && size > static_cast<std::size_t>(-1) / count)
    return nullptr;
  // The check above keeps this product from wrapping: with count 2, a size of 2^63 exceeds the
  // 64-bit limit of 2^63 - 1 and gives null. A product of 0 becomes 1 byte.
  const std::size_t       bytes = std::max<std::size_t>(count * size, 1);
  std::unique_ptr<char[]> block(new (std::nothrow) char[bytes]());
  if (!block)
    return nullptr;
  // The address is taken before the move, which leaves block empty.
  void* p = block.get();
  it->second.blocks.emplace(p, std::move(block));
  return p;
}

void SM_free_in_area(int area, void* block)
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto                        it = s.areas.find(area);
  if (it != s.areas.end())
    it->second.blocks.erase(block);
}

void SM_free_area(int area)
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.areas.erase(area);
}

CMEM_pool_s* CMEM_private_create_pool(int, const char* name)
{
  auto* pool                    = new CMEM_pool_s;
  pool->name                    = name ? name : "";
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.poolNames.emplace(pool, pool->name);
  return pool;
}

// Changes the pool outside the lock, which covers just the shared totals, so two threads must not
// use one pool at once. A size of 0 takes 1 byte but adds 0 to the byte counts.
void* CMEM_private_alloc_in_pool(CMEM_pool_s* pool, std::size_t size)
{
  if (!pool)
    ERROR_internal(__FILE__, __LINE__, "CMEM_private_alloc_in_pool: null pool");
  const std::size_t bytes = std::max<std::size_t>(size, 1);
  pool->blocks.push_back(std::make_unique<char[]>(bytes));
  pool->bytes += size;
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.poolBlocks += 1;
  s.poolBytes += size;
  return pool->blocks.back().get();
}

void CMEM_private_delete_pool(CMEM_pool_s* pool)
{
  if (!pool)
    return;
  {
    MemoryState&                s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.poolNames.erase(pool);
    s.poolBlocks -= pool->blocks.size();
    s.poolBytes -= pool->bytes;
  }
  delete pool;
}

const char* CMEM_ask_pool_name(const CMEM_pool_s* pool)
{
  return pool ? pool->name.c_str() : "";
}

CMEM_scratch_mark_t CMEM_set_scratch_mark()
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.marks.push_back(s.scratch.size());
  return s.marks.size() - 1;
}

void* CMEM_scratch_alloc(std::size_t size)
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.scratch.push_back(std::make_unique<char[]>(std::max<std::size_t>(size, 1)));
  return s.scratch.back().get();
}

// Frees the blocks taken since the mark, then drops it and the later marks. With 2 blocks at mark
// 0 and 5 at mark 1, releasing mark 0 cuts the list to 2 and empties marks, so the next mark is 0
// again. A mark that is not set is ignored.
void CMEM_release_to_scratch_mark(CMEM_scratch_mark_t mark)
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (mark >= s.marks.size())
    return;
  s.scratch.resize(s.marks[mark]);
  s.marks.resize(mark);
}

namespace Vorn::System::Memory
{
// One lock around the whole reading gives counts that belong to the same moment.
Counters GetCounters()
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  Counters                    c;
  c.blocks           = s.blocks;
  c.persistentBlocks = s.persistentBlocks;
  c.bytes            = s.bytes;
  c.areas            = s.areas.size();
  for (const auto& [id, area] : s.areas)
    c.areaBlocks += area.blocks.size();
  c.pools         = s.poolNames.size();
  c.poolBlocks    = s.poolBlocks;
  c.poolBytes     = s.poolBytes;
  c.scratchBlocks = s.scratch.size();
  c.scratchMarks  = s.marks.size();
  return c;
}

std::size_t PoolsNamed(const std::string& name)
{
  MemoryState&                s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<std::size_t>(std::count_if(s.poolNames.begin(), s.poolNames.end(),
                                                [&](const auto& entry)
                                                { return entry.second == name; }));
}
} // namespace Vorn::System::Memory
