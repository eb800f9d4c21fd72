/*
 * Lays the dump rows over a flat 64 KiB image, finds the stretches that hold code, and writes the
 * span from the first stretch to the last as a program file.
 */
#include "objout/memory_image.h"

#include "common/run_files.h"

MemoryImage BuildMemoryImage(const ObjectOutput& object) {
  MemoryImage image;
  image.bytes.assign(kAddressSpace, 0);
  image.used.assign(kAddressSpace, false);
  for (const DumpRow& row : object.rows) {
    for (int k = 0; k < row.count; ++k) {
      // The mask works as a modulo because kAddressSpace is a power of two: a row at 65528 puts
      // its ninth byte at address 0.
      const uint32_t address = static_cast<uint32_t>((row.address + k) & (kAddressSpace - 1));
      image.bytes[address] = row.bytes[k];
      // Must come before the flag is set, so that an address written twice counts once.
      if (!image.used[address]) ++image.usedCount;
      image.used[address] = true;
    }
  }
  return image;
}

std::vector<CodeRun> CodeRuns(const MemoryImage& image) {
  std::vector<CodeRun> runs;
  for (uint32_t a = 0; a < kAddressSpace; ++a) {
    if (!image.used[a]) continue;
    uint32_t b = a;
    while (b + 1 < kAddressSpace && image.used[b + 1]) ++b;
    runs.push_back({a, b});
    // The loop's own increment then moves past the end of this run.
    a = b;
  }
  return runs;
}

void WritePrgFile(SharedState& state, ObjectOutput& object, const std::string& name) {
  const MemoryImage image = BuildMemoryImage(object);
  const std::vector<CodeRun> runs = CodeRuns(image);
  OutFile out;
  if (!OpenOutput(state, out, name)) return;
  if (!runs.empty()) {
    const uint32_t low = runs.front().first;
    const uint32_t high = runs.back().last;
    const char load[2] = {static_cast<char>(low & 0xFF), static_cast<char>(low >> 8)};
    OutWrite(out, load, 2);
    OutWrite(out, reinterpret_cast<const char*>(image.bytes.data() + low), high - low + 1);
  }
  CloseOutput(state, out);
}
