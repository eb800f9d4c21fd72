/*
 * Turns the rows of the object dump into three hexadecimal transfer formats. The public writers
 * differ only in extension, format and end record; WriteTransferFile opens the output, has
 * FormatRecord build each row's line in a small buffer, and adds the end record.
 */
#include "objout/hex_formats.h"

#include "common/digits.h"
#include "common/run_files.h"

namespace {

enum TransferFormat { FORMAT_INTEL, FORMAT_MOTOROLA, FORMAT_MOS };

// Puts one data record for `row` into `out` and returns its length. The
// address is taken modulo 65536 so that rows past FFFF still give
// well-formed records.
std::size_t FormatRecord(TransferFormat format, const DumpRow& row, char* out) {
  const unsigned address = static_cast<unsigned>(static_cast<uint64_t>(row.address) & 0xFFFFu);
  const unsigned high = address >> 8;
  const unsigned low = address & 0xFFu;
  const unsigned count = static_cast<unsigned>(row.count);
  std::size_t n = 0;
  unsigned countField = count;
  switch (format) {
    case FORMAT_INTEL:
      out[n++] = ':';
      break;
    case FORMAT_MOTOROLA:
      out[n++] = 'S';
      out[n++] = '1';
      // A full row of 16 bytes gives 19, written as 13 in hexadecimal.
      countField = count + 3;  // address, data and checksum
      break;
    case FORMAT_MOS:
      out[n++] = ';';
      break;
  }
  PutHexByte(out + n, static_cast<uint8_t>(countField));
  PutHexByte(out + n + 2, static_cast<uint8_t>(high));
  PutHexByte(out + n + 4, static_cast<uint8_t>(low));
  n += 6;
  if (format == FORMAT_INTEL) {
    out[n++] = '0';  // record type 00: data
    out[n++] = '0';
  }
  // The sum starts with the count field as written, so the Motorola sum includes its extra 3. The
  // Intel record type is 00 and adds nothing.
  unsigned sum = countField + high + low;
  for (unsigned k = 0; k < count; ++k) {
    PutHexByte(out + n, static_cast<uint8_t>(row.bytes[k]));
    n += 2;
    sum += row.bytes[k];
  }
  // For the single byte A9 at C000, the Intel sum is 01 + C0 + 00 + A9 = 16A, so its checksum is
  // 100 - 6A = 96. Motorola counts 04, sums to 16D and writes FF - 6D = 92. MOS writes the 16-bit
  // sum itself, 016A.
  switch (format) {
    case FORMAT_INTEL:
      // The outer mask turns 256 into 00 when the sum's low byte is 0.
      PutHexByte(out + n, static_cast<uint8_t>((256u - (sum & 0xFFu)) & 0xFFu));
      n += 2;
      break;
    case FORMAT_MOTOROLA:
      PutHexByte(out + n, static_cast<uint8_t>(255u - (sum & 0xFFu)));
      n += 2;
      break;
    case FORMAT_MOS:
      n += static_cast<std::size_t>(PutHex(out + n, sum & 0xFFFFu, 4) - (out + n));
      break;
  }
  out[n++] = '\n';
  return n;
}

void WriteTransferFile(SharedState& state, ObjectOutput& object, const std::string& baseName, const char* extension,
                       TransferFormat format, const char* endRecord) {
  OutFile out;
  if (!OpenOutput(state, out, baseName + extension)) return;
  // A row holds at most 16 bytes, so the longest record takes 44 characters with its line end.
  char record[64];
  for (const DumpRow& row : object.rows) OutWrite(out, record, FormatRecord(format, row, record));
  OutPuts(out, endRecord);
  CloseOutput(state, out);
}

}  // namespace

void WriteIntelHexFile(SharedState& state, ObjectOutput& object, const std::string& baseName) {
  WriteTransferFile(state, object, baseName, ".hex", FORMAT_INTEL, ":00000001FF");
}

void WriteMotorolaFile(SharedState& state, ObjectOutput& object, const std::string& baseName) {
  WriteTransferFile(state, object, baseName, ".mot", FORMAT_MOTOROLA, "S9030000FC");
}

void WriteMosTechnologyFile(SharedState& state, ObjectOutput& object, const std::string& baseName) {
  WriteTransferFile(state, object, baseName, ".mos", FORMAT_MOS, ";00\n");
}
