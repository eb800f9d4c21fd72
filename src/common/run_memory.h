// A few blocks of memory for the large buffers of a run, which the system may back with large pages: far fewer first touches of fresh memory than the heap gives.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

// The large-page size the block is laid out in (2 MiB on x86-64 and on
// 64-bit Arm with 4 KiB pages).
inline constexpr std::size_t kLargePageSize = std::size_t{2} << 20;

// A block is handed out from its start, each piece once; a piece given back
// is not used again (the buffers that take pieces live as long as the run).
struct RunBlock {
  char* base = nullptr;
  std::size_t size = 0;
  std::size_t used = 0;

  RunBlock() = default;
  RunBlock(const RunBlock&) = delete;
  RunBlock& operator=(const RunBlock&) = delete;
  ~RunBlock();
};

// The most blocks a run has: the first, sized from the source, and the ones
// that large buffers that find no room get (an included file's text, the
// passes' buffers of a program that came through its includes).
inline constexpr int kMaxRunBlocks = 8;

// The blocks of a run, pieces taken from the newest. It stays where it is
// while the run lasts, so that the buffers that take pieces can point to it.
struct RunBlocks {
  RunBlock blocks[kMaxRunBlocks];
  int count = 0;
  // A large piece that does not fit gets a block of its own; false for a
  // block of an exact size (MakeRunBlock), which the buffers are meant to outgrow.
  bool grows = true;
};

// The run's blocks, once the run has planned its memory. Without them (a
// state made by a test), every piece comes from the heap. They stay where
// they are when the RunMemory is moved, so the pieces handed out stay valid.
struct RunMemory {
  std::unique_ptr<RunBlocks> blocks;
  // The run's memory plan: its buffers take about fixedBytes, and
  // bytesPerKiB for each KiB of source. The source read so far is
  // sourceBytes; the first block is sized from the plan as it grows
  // (ExpectSource).
  std::size_t fixedBytes = 0;
  std::size_t bytesPerKiB = 0;
  uint64_t sourceBytes = 0;
};

// Makes the run's blocks and the first one, for buffers of about `size`
// bytes in all, rounded up to whole large pages, and asks the system to back
// it with large pages; only the pages that are used are ever touched. No
// first block is made below half a large page's worth (the pages touched
// then cost less than clearing a large page), when a block exists already
// or blocks are not to grow, or when it cannot be had.
void ReserveRunMemory(RunMemory& memory, std::size_t size);
// Counts `bytes` more bytes of source (an included file about to be read);
// while the run has no block, one is made (ReserveRunMemory) as soon as the
// plan's size for the source so far asks for one.
void ExpectSource(RunMemory& memory, uint64_t bytes);
// Makes the only block exactly `size` bytes, aligned to large pages, without
// asking for large pages and without blocks for what does not fit: what a
// test or the fuzz target does to get a block that the run's buffers
// outgrow. It replaces the blocks there were, so it comes before any buffer
// takes a piece. False, and no block, when the memory cannot be had.
bool MakeRunBlock(RunMemory& memory, std::size_t size);
// The next `bytes` bytes of the newest block, aligned for any object. A piece
// that does not fit gets a new block, of whole large pages, at least as
// large as the blocks before it together, when it is of half a large page
// or more (of 64 KiB or more once there are blocks). nullptr when there are
// no blocks, or the piece does not fit and gets no block.
void* TakeRunMemory(RunBlocks* blocks, std::size_t bytes);
// True when `piece` lies in one of the blocks.
bool HoldsRunMemory(const RunBlocks* blocks, const void* piece);

// An allocator that takes its pieces from a run's blocks, and from the heap
// when they do not fit or there are no blocks.
template <class T>
struct RunAllocator {
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  RunBlocks* blocks = nullptr;

  RunAllocator() = default;
  explicit RunAllocator(const RunMemory& memory) : blocks(memory.blocks.get()) {}
  template <class U>
  RunAllocator(const RunAllocator<U>& other) : blocks(other.blocks) {}

  T* allocate(std::size_t n) {
    if (n <= static_cast<std::size_t>(-1) / sizeof(T)) {
      if (void* piece = TakeRunMemory(blocks, n * sizeof(T))) return static_cast<T*>(piece);
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* piece, std::size_t n) {
    if (!HoldsRunMemory(blocks, piece)) std::allocator<T>().deallocate(piece, n);
  }
};

template <class T, class U>
bool operator==(const RunAllocator<T>& a, const RunAllocator<U>& b) {
  return a.blocks == b.blocks;
}
template <class T, class U>
bool operator!=(const RunAllocator<T>& a, const RunAllocator<U>& b) {
  return a.blocks != b.blocks;
}

// A growable array whose storage may come from a run's blocks.
template <class T>
using RunVector = std::vector<T, RunAllocator<T>>;
