/*
 * Carves one large-page-aligned block into pieces by moving an offset forward; nothing here moves
 * it back, so the room is freed only with the whole block.
 */
#include "common/run_memory.h"

#include <functional>
#include <new>

#include "common/platform.h"

RunBlock::~RunBlock() {
  // Memory from the aligned new in MakeRunBlock must go back through delete with the same
  // alignment.
  if (base != nullptr) ::operator delete(base, std::align_val_t{kLargePageSize});
}

void ReserveRunMemory(RunMemory& memory, std::size_t size) {
  if (memory.block != nullptr || size < kLargePageSize / 2) return;
  // A size this large is refused by the heap anyway; the buffers then go there.
  if (size > (static_cast<std::size_t>(-1) >> 2)) return;
  // Rounds up, so 3 MiB becomes 4 MiB; the bound above keeps the sum from wrapping.
  const std::size_t rounded = (size + kLargePageSize - 1) / kLargePageSize * kLargePageSize;
  if (MakeRunBlock(memory, rounded)) AdviseLargePages(memory.block->base, rounded);
}

bool MakeRunBlock(RunMemory& memory, std::size_t size) {
  memory.block.reset();
  void* base = ::operator new(size, std::align_val_t{kLargePageSize}, std::nothrow);
  if (base == nullptr) return false;
  memory.block.reset(new RunBlock);
  memory.block->base = static_cast<char*>(base);
  memory.block->size = size;
  return true;
}

void* TakeRunMemory(RunBlock* block, std::size_t bytes) {
  if (block == nullptr) return nullptr;
  constexpr std::size_t kAlign = alignof(std::max_align_t);
  // With an alignment of 16, a `used` of 20 gives a start of 32.
  const std::size_t start = (block->used + kAlign - 1) / kAlign * kAlign;
  // Testing `start` first keeps the subtraction from wrapping below zero.
  if (start > block->size || bytes > block->size - start) return nullptr;
  block->used = start + bytes;
  return block->base + start;
}

bool HoldsRunMemory(const RunBlock* block, const void* piece) {
  if (block == nullptr) return false;
  const char* p = static_cast<const char*>(piece);
  const std::less<const char*> before;
  return !before(p, block->base) && before(p, block->base + block->size);
}
