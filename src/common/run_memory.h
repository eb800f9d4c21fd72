// One block of memory for the large buffers of a run, which the system may back with large pages: far fewer first touches of fresh memory than a block per buffer.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

// The large-page size the block is laid out in (2 MiB on x86-64 and on
// 64-bit Arm with 4 KiB pages).
inline constexpr std::size_t kLargePageSize = std::size_t{2} << 20;

// The block is handed out from its start, each piece once; a piece given
// back is not used again (the buffers that take pieces live as long as the
// run).
struct RunBlock {
  char* base = nullptr;
  std::size_t size = 0;
  std::size_t used = 0;

  RunBlock() = default;
  RunBlock(const RunBlock&) = delete;
  RunBlock& operator=(const RunBlock&) = delete;
  ~RunBlock();
};

// The run's block, if it has one. Without it (a state made by a test, a
// small source), every piece comes from the heap. The block stays where it
// is when the RunMemory is moved, so the pieces handed out stay valid.
struct RunMemory {
  std::unique_ptr<RunBlock> block;
};

// Sets up the block for buffers of about `size` bytes in all, rounded up to
// whole large pages, and asks the system to back it with large pages; only
// the pages that are used are ever touched. Nothing happens below half a
// large page's worth (the pages touched then cost less than clearing a large
// page), or when a block exists already or cannot be had.
void ReserveRunMemory(RunMemory& memory, std::size_t size);
// Makes the block exactly `size` bytes, aligned to large pages, without
// asking for large pages: what ReserveRunMemory does once it has sized the
// block, and what a test or the fuzz target does to get a block that the
// run's buffers outgrow. False, and no block, when the memory cannot be had.
bool MakeRunBlock(RunMemory& memory, std::size_t size);
// The next `bytes` bytes of `block`, aligned for any object; nullptr when
// there is no block or they do not fit.
void* TakeRunMemory(RunBlock* block, std::size_t bytes);
// True when `piece` lies in `block`.
bool HoldsRunMemory(const RunBlock* block, const void* piece);

// An allocator that takes its pieces from a run's block, and from the heap
// when they do not fit or there is no block.
template <class T>
struct RunAllocator {
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  RunBlock* block = nullptr;

  RunAllocator() = default;
  explicit RunAllocator(const RunMemory& memory) : block(memory.block.get()) {}
  template <class U>
  RunAllocator(const RunAllocator<U>& other) : block(other.block) {}

  T* allocate(std::size_t n) {
    if (n <= static_cast<std::size_t>(-1) / sizeof(T)) {
      if (void* piece = TakeRunMemory(block, n * sizeof(T))) return static_cast<T*>(piece);
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* piece, std::size_t n) {
    if (!HoldsRunMemory(block, piece)) std::allocator<T>().deallocate(piece, n);
  }
};

template <class T, class U>
bool operator==(const RunAllocator<T>& a, const RunAllocator<U>& b) {
  return a.block == b.block;
}
template <class T, class U>
bool operator!=(const RunAllocator<T>& a, const RunAllocator<U>& b) {
  return a.block != b.block;
}

// A growable array whose storage may come from a run's block.
template <class T>
using RunVector = std::vector<T, RunAllocator<T>>;
