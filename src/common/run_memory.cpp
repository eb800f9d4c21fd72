#include "common/run_memory.h"

#include <functional>
#include <new>

#include "common/platform.h"

RunBlock::~RunBlock() {
  // Memory from the aligned new in MakeRunBlock must go back through delete with the same
  // alignment.
  if (base != nullptr) ::operator delete(base, std::align_val_t{kLargePageSize});
}

namespace {

std::size_t WholeLargePages(std::size_t size) {
  return (size + kLargePageSize - 1) / kLargePageSize * kLargePageSize;
}

// Adds a block of exactly `size` bytes, aligned to large pages; false when
// there is no room for one more or the memory cannot be had.
bool AddBlock(RunBlocks& blocks, std::size_t size) {
  if (blocks.count == kMaxRunBlocks) return false;
  void* base = ::operator new(size, std::align_val_t{kLargePageSize}, std::nothrow);
  if (base == nullptr) return false;
  RunBlock& block = blocks.blocks[blocks.count++];
  block.base = static_cast<char*>(base);
  block.size = size;
  block.used = 0;
  return true;
}

// A size this large is refused by the heap anyway; the buffers then go there.
constexpr std::size_t kLargestBlock = static_cast<std::size_t>(-1) >> 2;

}  // namespace

void ReserveRunMemory(RunMemory& memory, std::size_t size) {
  if (memory.blocks == nullptr) {
    memory.blocks.reset(new (std::nothrow) RunBlocks);
    if (memory.blocks == nullptr) return;
  }
  RunBlocks& blocks = *memory.blocks;
  if (!blocks.grows || blocks.count != 0 || size < kLargePageSize / 2 || size > kLargestBlock) return;
  const std::size_t rounded = WholeLargePages(size);
  if (AddBlock(blocks, rounded)) AdviseLargePages(blocks.blocks[0].base, rounded);
}

void ExpectSource(RunMemory& memory, uint64_t bytes) {
  memory.sourceBytes += bytes;
  if (memory.blocks == nullptr || memory.blocks->count != 0 || memory.bytesPerKiB == 0) return;
  const uint64_t kib = memory.sourceBytes / 1024;
  if (kib > kLargestBlock / memory.bytesPerKiB) return;
  ReserveRunMemory(memory, memory.fixedBytes + static_cast<std::size_t>(kib) * memory.bytesPerKiB);
}

bool MakeRunBlock(RunMemory& memory, std::size_t size) {
  memory.blocks.reset(new (std::nothrow) RunBlocks);
  if (memory.blocks == nullptr) return false;
  memory.blocks->grows = false;
  if (AddBlock(*memory.blocks, size)) return true;
  memory.blocks.reset();
  return false;
}

void* TakeRunMemory(RunBlocks* blocks, std::size_t bytes) {
  if (blocks == nullptr) return nullptr;
  constexpr std::size_t kAlign = alignof(std::max_align_t);
  if (blocks->count != 0) {
    RunBlock& block = blocks->blocks[blocks->count - 1];
    const std::size_t start = (block.used + kAlign - 1) / kAlign * kAlign;
    if (start <= block.size && bytes <= block.size - start) {
      block.used = start + bytes;
      return block.base + start;
    }
  }
  // A run that has blocks is a large one: its pieces of a few large pages'
  // worth go to a new block as well. Each new block is at least as large as
  // all before it, so that a few follow a program of any size.
  std::size_t before = 0;
  for (int i = 0; i < blocks->count; ++i) before += blocks->blocks[i].size;
  const std::size_t smallest = before == 0 ? kLargePageSize / 2 : kLargePageSize / 32;
  if (!blocks->grows || bytes < smallest || bytes > kLargestBlock || before > kLargestBlock) return nullptr;
  const std::size_t rounded = WholeLargePages(bytes > before ? bytes : before);
  if (!AddBlock(*blocks, rounded)) return nullptr;
  RunBlock& block = blocks->blocks[blocks->count - 1];
  AdviseLargePages(block.base, rounded);
  block.used = bytes;
  return block.base;
}

bool HoldsRunMemory(const RunBlocks* blocks, const void* piece) {
  if (blocks == nullptr) return false;
  const char* p = static_cast<const char*>(piece);
  const std::less<const char*> before;
  for (int i = 0; i < blocks->count; ++i) {
    const RunBlock& block = blocks->blocks[i];
    if (!before(p, block.base) && before(p, block.base + block.size)) return true;
  }
  return false;
}
