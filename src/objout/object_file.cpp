#include "objout/object_file.h"

#include "common/digits.h"

#include <cstring>

#include "common/file_errors.h"

namespace {

// Raw object lines carry an address and at most 16 bytes; a line with more
// numbers than that is malformed, and the parser stops looking after 19.
constexpr int kRawNumberLimit = 19;
constexpr int kRawNumberMost = 17;
constexpr int kDumpNumberLimit = 17;
constexpr int kBytesPerLine = 16;

// Class of every byte for the number parser: a hex digit's value, kSpace for
// C white space, kOther for anything else.
constexpr int8_t kSpace = -1;
constexpr int8_t kOther = -2;

struct HexClassTable {
  int8_t value[256];
};

constexpr HexClassTable MakeHexClassTable() {
  HexClassTable t{};
  for (int c = 0; c < 256; ++c) {
    int8_t v = kOther;
    if (c >= '0' && c <= '9') v = static_cast<int8_t>(c - '0');
    if (c >= 'A' && c <= 'F') v = static_cast<int8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') v = static_cast<int8_t>(c - 'a' + 10);
    if (c == ' ' || (c >= '\t' && c <= '\r')) v = kSpace;
    t.value[c] = v;
  }
  return t;
}

constexpr HexClassTable kHexClass = MakeHexClassTable();

inline int8_t HexClass(char c) { return kHexClass.value[static_cast<unsigned char>(c)]; }

// The next piece of at most kObjectReadLimit characters; false at the end of the file.
bool NextPiece(ObjectTextReader& reader, const char*& text, std::size_t& length) {
  if (reader.used >= reader.lines.lineSize) {
    if (!LineReaderNext(reader.lines)) return false;
    reader.used = 0;
  }
  std::size_t rest = reader.lines.lineSize - reader.used;
  length = rest < kObjectReadLimit ? rest : kObjectReadLimit;
  text = reader.lines.lineData + reader.used;
  reader.used += length;
  // A NUL byte ends the text that a line buffer yields.
  const void* nul = std::memchr(text, '\0', length);
  if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  return true;
}

// Reads up to `limit` hexadecimal numbers separated by white space, stopping
// at the first text that is not one. Values wrap modulo 2^32.
int ParseHexNumbers(const char* text, std::size_t length, uint32_t* numbers, int limit) {
  std::size_t i = 0;
  int count = 0;
  while (count < limit) {
    while (i < length && HexClass(text[i]) == kSpace) ++i;
    if (i >= length || HexClass(text[i]) < 0) break;
    uint32_t value = 0;
    for (int8_t digit; i < length && (digit = HexClass(text[i])) >= 0; ++i)
      value = value * 16u + static_cast<uint32_t>(digit);
    numbers[count++] = value;
  }
  return count;
}

// Opens a new row of the dump cache; false (the cache given up) when it is full.
bool StartCachedRow(DumpRowCache& cache, int64_t address) {
  if (cache.rows.size() >= kDumpCacheRows) {
    cache.rows.clear();
    return false;
  }
  DumpRow row;
  row.address = address;
  row.count = 0;
  cache.rows.push_back(row);
  return true;
}

// Appends "<address> " with at least four digits.
std::size_t PutAddress(char* out, uint64_t address) {
  std::size_t n = static_cast<std::size_t>(PutHex(out, address, 4) - out);
  out[n] = ' ';
  return n + 1;
}

}  // namespace

namespace {

// The dump being written and the running row state of the conversion.
struct DumpBuilder {
  OutFile& dump;
  DumpRowCache& cache;
  bool keep;                // the rows still fit the cache
  bool rowOpen = false;     // false while the next expected address is "none"
  int64_t expected = 0;     // next expected address, not wrapped at 65536
  int fill = 0;             // bytes in the current row
};

// Places one record (an address and 1 to 16 bytes) in the dump: it continues
// the current row when it starts at the next expected address.
void PlaceRecord(DumpBuilder& b, const uint32_t* numbers, int count) {
  char out[2 * (1 + 17 + 1) + 3 * kBytesPerLine];
  const int64_t address = numbers[0] & 0xFFFFu;
  std::size_t n = 0;
  if (!b.rowOpen || b.expected != address) {
    if (b.rowOpen) out[n++] = '\n';
    n += PutAddress(out + n, static_cast<uint64_t>(address));
    b.rowOpen = true;
    b.expected = address;
    b.fill = 0;
    if (b.keep) b.keep = StartCachedRow(b.cache, address);
  }
  for (int i = 1; i < count; ++i) {
    if (b.fill == kBytesPerLine) {
      out[n++] = '\n';
      n += PutAddress(out + n, static_cast<uint64_t>(b.expected));
      b.fill = 0;
      if (b.keep) b.keep = StartCachedRow(b.cache, b.expected);
    }
    PutHexByte(out + n, static_cast<uint8_t>(numbers[i]));
    out[n + 2] = ' ';
    n += 3;
    if (b.keep) {
      DumpRow& row = b.cache.rows.back();
      row.bytes[row.count++] = static_cast<uint8_t>(numbers[i]);
    }
    ++b.expected;
    ++b.fill;
  }
  OutWrite(b.dump, out, n);
}

}  // namespace

void BeginObjectRecords(AssemblyState& state) {
  state.rawCache.lines.clear();
  state.rawCache.valid = OutIsOpen(state.rawObject);
}

void EndObjectRecords(AssemblyState& state) {
  if (!OutIsOpen(state.rawObject)) return;
  std::string name = state.rawObject.name;
  if (!OutClose(state.rawObject)) {
    ReportCannotCreate(state, name);
    state.rawCache.valid = false;
  }
}

void WriteObjectRecord(AssemblyState& state) {
  int32_t count = state.lineCodeLength;
  if (count <= 0) return;
  if (static_cast<std::size_t>(count) > state.lineCode.size())
    count = static_cast<int32_t>(state.lineCode.size());
  const int32_t start = state.lineStartAddress;
  const int32_t last = WrapAdd(start, count - 1);
  if (last > state.highestAddress) state.highestAddress = last;
  if (state.lowestAddress > start) state.lowestAddress = start;

  // One text line per 16 bytes, each opened by the address of its first byte.
  const uint8_t* bytes = state.lineCode.data();
  uint32_t sum = 0;
  char text[16 + 3 * kBytesPerLine + 2];
  for (int32_t k = 0; k < count; k += kBytesPerLine) {
    std::size_t n = 0;
    text[n++] = ' ';
    n += PutAddress(text + n, static_cast<uint32_t>(start) + static_cast<uint32_t>(k));
    int32_t end = count - k < kBytesPerLine ? count : k + kBytesPerLine;
    for (int32_t i = k; i < end; ++i) {
      PutHexByte(text + n, static_cast<uint8_t>(bytes[i]));
      text[n + 2] = ' ';
      n += 3;
      sum += bytes[i];
    }
    text[n++] = '\n';
    OutWrite(state.rawObject, text, n);
    RawObjectCache& cache = state.rawCache;
    if (cache.valid) {
      if (cache.lines.size() >= kRawCacheLines) {
        cache.valid = false;
        cache.lines.clear();
        cache.lines.shrink_to_fit();
      } else {
        RawObjectLine line;
        line.address = static_cast<uint32_t>(start) + static_cast<uint32_t>(k);
        line.count = static_cast<uint8_t>(end - k);
        std::memcpy(line.bytes, bytes + k, line.count);
        cache.lines.push_back(line);
      }
    }
  }
  state.codeChecksum = WrapAdd(state.codeChecksum, static_cast<int32_t>(sum));
}

void ConvertRawObjectFile(AssemblyState& state, const std::string& baseName) {
  ObjectTextReader raw;
  raw.name = baseName + ".h6x";
  const std::string dumpName = baseName + ".h65";
  bool haveInput = LineReaderOpen(raw.lines, raw.name, false);
  // Without its input the dump is still created, empty, so that no writer
  // reads a dump left over from an earlier run.
  if (!haveInput) ReportCannotOpen(state, raw.name);
  DumpRowCache& cache = state.dumpCache;
  cache.rows.clear();
  cache.valid = false;
  OutFile dump;
  if (!OutOpen(dump, dumpName, false)) {
    ReportCannotCreate(state, dumpName);
    LineReaderClose(raw.lines);
    return;
  }
  state.rawCache.valid = state.rawCache.valid && haveInput;

  DumpBuilder builder{dump, cache, true};
  if (state.rawCache.valid) {
    // The lines pass 4 wrote, as reading the file back would give them.
    for (const RawObjectLine& line : state.rawCache.lines) {
      uint32_t numbers[kRawNumberLimit];
      numbers[0] = line.address;
      for (int i = 0; i < line.count; ++i) numbers[i + 1] = line.bytes[i];
      PlaceRecord(builder, numbers, line.count + 1);
    }
  } else {
    int32_t lineCounter = 0;
    const char* text = nullptr;
    std::size_t length = 0;
    while (haveInput && NextPiece(raw, text, length)) {
      lineCounter = WrapAdd(lineCounter, 1);
      uint32_t numbers[kRawNumberLimit];
      int count = ParseHexNumbers(text, length, numbers, kRawNumberLimit);
      if (count == 0) continue;
      if (count == 1 || count > kRawNumberMost) {
        OutPrintf(state.console, "Bad data in line %d.\n --> ", lineCounter);
        OutWrite(state.console, text, length);
        break;
      }
      PlaceRecord(builder, numbers, count);
    }
  }
  bool written = OutClose(dump);
  if (!written) ReportCannotCreate(state, dumpName);
  state.rawCache.lines.clear();
  state.rawCache.lines.shrink_to_fit();
  state.rawCache.valid = false;
  if (haveInput) CloseDump(state, raw);
  cache.valid = builder.keep && written;
  if (!cache.valid) {
    cache.rows.clear();
    cache.rows.shrink_to_fit();
  }
}

bool OpenDump(AssemblyState& state, const std::string& baseName, ObjectTextReader& reader) {
  reader.name = baseName + ".h65";
  reader.used = 0;
  reader.rows = nullptr;
  reader.nextRow = 0;
  // The rows the conversion wrote are exactly what reading the dump back gives.
  if (state.dumpCache.valid && baseName == state.baseName) {
    reader.rows = &state.dumpCache.rows;
    return true;
  }
  if (LineReaderOpen(reader.lines, reader.name, false)) return true;
  ReportCannotOpen(state, reader.name);
  return false;
}

bool ReadDumpRow(ObjectTextReader& reader, DumpRow& row) {
  if (reader.rows != nullptr) {
    if (reader.nextRow >= reader.rows->size()) return false;
    row = (*reader.rows)[reader.nextRow++];
    return true;
  }
  const char* text = nullptr;
  std::size_t length = 0;
  while (NextPiece(reader, text, length)) {
    uint32_t numbers[kDumpNumberLimit];
    int count = ParseHexNumbers(text, length, numbers, kDumpNumberLimit);
    if (count < 2) continue;
    row.address = numbers[0];
    row.count = count - 1;
    for (int i = 1; i < count; ++i) row.bytes[i - 1] = static_cast<uint8_t>(numbers[i]);
    return true;
  }
  return false;
}

void CloseDump(AssemblyState& state, ObjectTextReader& reader) {
  if (reader.rows != nullptr) return;
  if (reader.lines.readError) ReportCannotOpen(state, reader.name);
  LineReaderClose(reader.lines);
}
