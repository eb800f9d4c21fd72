#include "objout/object_file.h"

#include <cstring>

#include "common/digits.h"
#include "common/run_files.h"

namespace {

constexpr int kBytesPerLine = 16;
// A row takes the code of several lines: about one row in seven lines in
// programs of code and tables, so the room for one in four lines is seldom
// outgrown.
constexpr std::size_t kLinesPerRow = 4;

// Appends "<address> " with at least four digits.
std::size_t PutAddress(char* out, uint64_t address) {
  std::size_t n = static_cast<std::size_t>(PutHex(out, address, 4) - out);
  out[n] = ' ';
  return n + 1;
}

// The row is made where it is kept, as the next records fill it.
void StartRow(ObjectOutput& data, int64_t address) {
  data.rows.emplace_back();
  data.rows.back().address = address;
}

// Places one raw record (an address as the raw object file prints it, and 1
// to 16 bytes) in the rows: it continues the open row when it starts at the
// row's next address (taken modulo 65536, as reading the record back gives
// it); a full row continues at the next address, also past FFFF.
void PlaceRecord(ObjectOutput& data, uint32_t recordAddress, const uint8_t* bytes, int count) {
  const int64_t address = recordAddress & 0xFFFFu;
  if (!data.rowOpen || data.expected != address) {
    data.rowOpen = true;
    data.expected = address;
    StartRow(data, address);
  }
  // As many bytes at a time as the open row has room for.
  for (int i = 0; i < count;) {
    if (data.rows.back().count == kBytesPerLine) StartRow(data, data.expected);
    DumpRow& row = data.rows.back();
    const int n = count - i < kBytesPerLine - row.count ? count - i : kBytesPerLine - row.count;
    std::memcpy(row.bytes + row.count, bytes + i, static_cast<std::size_t>(n));
    row.count += n;
    data.expected += n;
    i += n;
  }
  data.byteCount += static_cast<uint64_t>(count);
}

}  // namespace

std::size_t ObjectRowBytes(std::size_t lines) { return lines / kLinesPerRow * sizeof(DumpRow); }

void BeginObjectRecords(SharedState& state, ObjectOutput& object, std::size_t lines) {
  object.rowOpen = false;
  object.expected = 0;
  object.byteCount = 0;
  object.rows = RunVector<DumpRow>(RunAllocator<DumpRow>(state.runMemory));
  object.rows.reserve(lines / kLinesPerRow);
}

void EndObjectRecords(SharedState& state, ObjectOutput& object) { CloseOutput(state, object.rawFile); }

void WriteObjectRecord(SharedState& state, ObjectOutput& object) {
  int32_t count = state.lineCodeLength;
  if (count <= 0) return;
  if (static_cast<std::size_t>(count) > state.lineCode.size())
    count = static_cast<int32_t>(state.lineCode.size());
  if (object.byteCount + static_cast<uint64_t>(count) > object.maxBytes) {
    state.outOfMemory = true;
    return;
  }
  const int32_t start = state.lineStartAddress;
  const int32_t last = WrapAdd(start, count - 1);
  if (last > object.highestAddress) object.highestAddress = last;
  if (object.lowestAddress > start) object.lowestAddress = start;

  // One text line per 16 bytes, each opened by the address of its first byte.
  const uint8_t* bytes = state.lineCode.data();
  uint32_t sum = 0;
  char text[16 + 3 * kBytesPerLine + 2];
  for (int32_t k = 0; k < count; k += kBytesPerLine) {
    const uint32_t address = static_cast<uint32_t>(start) + static_cast<uint32_t>(k);
    std::size_t n = 0;
    text[n++] = ' ';
    n += PutAddress(text + n, address);
    int32_t end = count - k < kBytesPerLine ? count : k + kBytesPerLine;
    for (int32_t i = k; i < end; ++i) {
      PutHexByte(text + n, static_cast<uint8_t>(bytes[i]));
      text[n + 2] = ' ';
      n += 3;
      sum += bytes[i];
    }
    text[n++] = '\n';
    OutWrite(object.rawFile, text, n);
    PlaceRecord(object, address, bytes + k, end - k);
  }
  object.codeChecksum = WrapAdd(object.codeChecksum, static_cast<int32_t>(sum));
}

void WriteObjectDump(SharedState& state, ObjectOutput& object, const std::string& baseName) {
  OutFile dump;
  if (!OpenOutput(state, dump, baseName + ".h65")) return;
  char out[2 + 20 + 3 * kBytesPerLine];
  bool first = true;
  for (const DumpRow& row : object.rows) {
    std::size_t n = 0;
    if (!first) out[n++] = '\n';
    first = false;
    n += PutAddress(out + n, static_cast<uint64_t>(row.address));
    for (int i = 0; i < row.count; ++i) {
      PutHexByte(out + n, row.bytes[i]);
      out[n + 2] = ' ';
      n += 3;
    }
    OutWrite(dump, out, n);
  }
  CloseOutput(state, dump);
}
