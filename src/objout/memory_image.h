// The 64 KiB that the code of pass 4 fills: which addresses received code and their last bytes, for the program file and the memory map.
#pragma once

#include <cstdint>
#include <vector>

#include "common/state.h"
#include "objout/object_file.h"

inline constexpr uint32_t kAddressSpace = 65536;

// The dump rows laid over the 64 KiB, their addresses taken modulo 65536 as
// the transfer formats take them: where code was assembled twice for one
// address, the later row's byte stands.
struct MemoryImage {
  std::vector<uint8_t> bytes;  // kAddressSpace bytes, 0 where no code went
  std::vector<bool> used;      // kAddressSpace flags
  uint32_t usedCount = 0;
};
MemoryImage BuildMemoryImage(const ObjectOutput& object);

// A run of consecutive addresses that received code: [first, last].
struct CodeRun {
  uint32_t first = 0;
  uint32_t last = 0;
};
std::vector<CodeRun> CodeRuns(const MemoryImage& image);

// Writes `name` as a Commodore program file: the lowest address with code,
// low byte first, then every byte from there to the highest address with
// code (0 where none was assembled). Without code the file is empty.
void WritePrgFile(SharedState& state, ObjectOutput& object, const std::string& name);
