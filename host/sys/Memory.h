#pragma once
// The host's memory services.
//
// SM_ blocks: SM_alloc gives a block for the current operation, SM_alloc_persistent one that the
// caller keeps beyond it (arrays handed back to the host). Both are freed with SM_free, which takes
// null quietly. SM_realloc and SM_realloc_persistent keep the block's contents up to the smaller
// size and its kind; a null block is a fresh allocation. A size of 0 gives a valid, unique block.
// SM_string_copy answers a zero-terminated copy (null for null) to be freed with SM_free. A block
// that was not made here handed to SM_free or SM_realloc is an internal error (ERROR_internal); the
// block is left alone.
//
// Areas (SM_create_area, answer an id > 0) are heaps of their own that are released as a whole
// with SM_free_area; SM_free_in_area gives one block back early.
//
// Pools (CMEM_private_create_pool) are named private heaps: blocks are taken from them and never
// freed one by one; deleting the pool frees all its blocks. The block-size argument is a hint and
// changes nothing here.
//
// Scratch memory: CMEM_set_scratch_mark notes the scratch level; CMEM_scratch_alloc blocks taken
// after it are freed by CMEM_release_to_scratch_mark(mark), which also releases every later mark.
//
// Counters (Memory::GetCounters) give what is alive right now, so a test sees a leak as a count
// that does not come back to where it started.

#include <cstddef>
#include <string>

void* SM_alloc(std::size_t size);
void* SM_alloc_persistent(std::size_t size);
void* SM_realloc(void* block, std::size_t size);
void* SM_realloc_persistent(void* block, std::size_t size);
void  SM_free(void* block);
char* SM_string_copy(const char* text);

int SM_create_area(const char* label, int sizeHint);
// A zero-filled block of count times size bytes in the area; null when that is no size or the
// block cannot be had.
void* SM_calloc_in_area(int area, std::size_t count, std::size_t size);
void  SM_free_in_area(int area, void* block);
void  SM_free_area(int area);

struct CMEM_pool_s;
CMEM_pool_s* CMEM_private_create_pool(int blockSizeHint, const char* name);
void*        CMEM_private_alloc_in_pool(CMEM_pool_s* pool, std::size_t size);
void         CMEM_private_delete_pool(CMEM_pool_s* pool);
const char*  CMEM_ask_pool_name(const CMEM_pool_s* pool);

using CMEM_scratch_mark_t = std::size_t;
CMEM_scratch_mark_t CMEM_set_scratch_mark();
void*               CMEM_scratch_alloc(std::size_t size);
void                CMEM_release_to_scratch_mark(CMEM_scratch_mark_t mark);

namespace Vorn::System::Memory
{
struct Counters
{
  std::size_t blocks           = 0; // SM_alloc blocks alive
  std::size_t persistentBlocks = 0; // SM_alloc_persistent blocks alive
  std::size_t bytes            = 0; // bytes of both kinds alive
  std::size_t areas            = 0; // areas not yet freed
  std::size_t areaBlocks       = 0;
  std::size_t pools            = 0; // pools not yet deleted
  std::size_t poolBlocks       = 0;
  std::size_t poolBytes        = 0;
  std::size_t scratchBlocks    = 0;
  std::size_t scratchMarks     = 0;
};

Counters GetCounters();
// Number of live pools of that name.
std::size_t PoolsNamed(const std::string& name);
} // namespace Vorn::System::Memory
