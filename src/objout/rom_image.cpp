#include "objout/rom_image.h"

#include <vector>

#include "common/diagnostics.h"
#include "common/run_files.h"

namespace {

// Writes baseName + ".bin" from the rows of the object dump: state.romSize
// bytes (none when it is 0 or less) with index 0 at object.lowestAddress,
// zeros where the dump has no code.
void WriteRomImage(SharedState& state, ObjectOutput& object, const std::string& baseName) {
  int32_t size = state.romSize;
  if (size < 0) size = 0;
  if (size > kRomImageCapacity) size = kRomImageCapacity;
  std::vector<uint8_t> image(static_cast<std::size_t>(size), 0);

  // Rows go in in dump order, so code assembled twice at one address keeps
  // its later bytes; bytes outside the image are dropped.
  for (const DumpRow& row : object.rows) {
    for (int k = 0; k < row.count; ++k) {
      int64_t index = row.address + k - object.lowestAddress;
      if (index >= 0 && index < size) image[static_cast<std::size_t>(index)] = row.bytes[k];
    }
  }

  OutFile out;
  if (!OpenOutput(state, out, baseName + ".bin")) return;
  if (!image.empty()) OutWrite(out, reinterpret_cast<const char*>(image.data()), image.size());
  CloseOutput(state, out);
}

}  // namespace

void RunRomStep(SharedState& state, ObjectOutput& object, const std::string& baseName) {
  LogRomFigures(state, state.romSize, object.lowestAddress, object.highestAddress);
  if (state.romSize > kRomImageCapacity) {
    ReportRomTooLarge(state);
    state.warningCount = WrapAdd(state.warningCount, 1);
    // The image the source asked for is not written: the run did not succeed.
    state.outputFailed = true;
    return;
  }
  // Without code the length is 0 - 65535 + 1; it is compared as it stands, so
  // only a ROMSIZE below that refuses an empty program.
  const int64_t programLength =
      static_cast<int64_t>(object.highestAddress) - object.lowestAddress + 1;
  if (programLength > state.romSize) {
    ReportProgramTooLong(state, state.romSize, object.lowestAddress, object.highestAddress);
    state.warningCount = WrapAdd(state.warningCount, 1);
    state.outputFailed = true;
    return;
  }
  WriteRomImage(state, object, baseName);
}
