// Raw object records, the merged dump, the three hex transfer formats and the ROM image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "captured_output.h"
#include "common/run_files.h"
#include "common/state.h"
#include "objout/hex_formats.h"
#include "objout/object_file.h"
#include "objout/rom_image.h"
#include "test_files.h"
#include "line/run_state.h"

namespace {

namespace fs = std::filesystem;



// Joins `times` copies of `piece`; a count of zero gives an empty string.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Each test gets a fresh fixture, and with it its own state, directory and captured texts. Code
// goes in through OpenRaw, Line and CloseRaw, in that order; WriteObjectDump and the writers then
// work on the rows in state_.object, which Rows can also fill directly. Outputs take their final
// names in Commit, so File and Exists have to come after it.
class ObjectOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
    // writable array.
    char pattern[] = "/tmp/orvik_objout_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    base_ = dir_ + "/PROG";
    // Capturing starts before the test body, so a test can compare the complete text, and an empty
    // capture shows that nothing was said.
    CaptureOutput(state_.shared.console);
    CaptureOutput(state_.shared.log);
  }
  void TearDown() override {
    // With an error_code remove_all reports a failure there instead of throwing, so a failed
    // clean-up does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Opens the raw object file as the driver does at the start of pass 4.
  void OpenRaw() {
    // A failed ASSERT returns from this helper alone; the test body goes on after the call.
    ASSERT_TRUE(OpenOutput(state_.shared, state_.object.rawFile, base_ + ".h6x"));
    BeginObjectRecords(state_.shared, state_.object, 0);
  }
  void CloseRaw() {
    // The records are ended before the flag is looked at, so a failure while finishing them counts
    // too.
    EndObjectRecords(state_.shared, state_.object);
    ASSERT_FALSE(state_.shared.outputFailed);
  }
  // The files written so far take their own names, as at the end of a run.
  void Commit() { CommitOutputs(state_.shared); }

  // One pass-4 line that produced `bytes` at `address`.
  void Line(int32_t address, const std::vector<uint8_t>& bytes) {
    state_.shared.lineStartAddress = address;
    // The length goes back to 0 before the bytes are added, or those of the previous call would be
    // written again at the new address. With empty `bytes` the record call still runs, as for a
    // source line that produces no code.
    state_.shared.lineCodeLength = 0;
    for (uint8_t b : bytes) AppendCodeByte(state_.shared, b);
    WriteObjectRecord(state_.shared, state_.object);
  }

  std::string File(const char* extension) const { return ReadFile(base_ + extension); }
  // Dump rows as the conversion would have built them, for the writers.
  void Rows(const std::vector<std::pair<int64_t, std::vector<uint8_t>>>& rows) {
    // Drops the rows of an earlier case and leaves none open. The lowest and highest address are
    // not derived from the rows, so a test that runs the ROM step on them sets both itself.
    state_.object.rows.clear();
    state_.object.rowOpen = false;
    state_.object.byteCount = 0;
    for (const auto& r : rows) {
      DumpRow row;
      row.address = r.first;
      row.count = static_cast<int>(r.second.size());
      for (std::size_t i = 0; i < r.second.size(); ++i) row.bytes[i] = r.second[i];
      state_.object.rows.push_back(row);
    }
  }
  bool Exists(const char* extension) const { return fs::exists(base_ + extension); }

  AssemblyState state_;
  std::string dir_;
  std::string base_;
};

// Bytes that count up from `first`; the cast wraps them after FF, so Counting(0xFE, 3) gives FE FF
// 00.
std::vector<uint8_t> Counting(int first, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
  return bytes;
}

// --- WriteObjectRecord ---

TEST_F(ObjectOutputTest, ObjectRecordSplitsEvery16BytesWithOwnAddress) {
  OpenRaw();
  // The 17 bytes break after sixteen, which puts the last one in a record at C000 + 10 = C010. The
  // next line starts at C011 and still gets its own record: raw records are not merged across
  // lines.
  Line(0xC000, Counting(0, 17));
  Line(0xC011, {0xA9, 0x00, 0x60});
  CloseRaw();
  Commit();
  EXPECT_EQ(File(".h6x"),
            " C000 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
            " C010 10 \n"
            " C011 A9 00 60 \n");
  // The values 0 to 16 add up to 136, and the 00 of the second line adds nothing.
  EXPECT_EQ(state_.object.codeChecksum, 136 + 0xA9 + 0x60);
  EXPECT_EQ(state_.object.lowestAddress, 0xC000);
  // The highest address is that of the last byte, C011 + 2, not the one after it.
  EXPECT_EQ(state_.object.highestAddress, 0xC013);
}

TEST_F(ObjectOutputTest, ObjectRecordKeepsAddressesOutside16Bits) {
  OpenRaw();
  Line(0x0200, {0xEA});
  Line(0xFFF0, std::vector<uint8_t>(33, 0xFF));  // runs past FFFF
  Line(-256, {0x01, 0x02});                     // printed as unsigned 32-bit
  CloseRaw();
  Commit();
  EXPECT_EQ(File(".h6x"),
            " 0200 EA \n"
            " FFF0 " + Repeat("FF ", 16) + "\n"
            " 10000 " + Repeat("FF ", 16) + "\n"
            " 10010 FF \n"
            " FFFFFF00 01 02 \n");
  // The range is compared as signed numbers: -256 is the lowest address although it prints as
  // FFFFFF00, and 10010 is kept without a cut to 16 bits.
  EXPECT_EQ(state_.object.lowestAddress, -256);
  EXPECT_EQ(state_.object.highestAddress, 0x10010);
  EXPECT_EQ(state_.object.codeChecksum, 0xEA + 33 * 0xFF + 3);
}

TEST_F(ObjectOutputTest, LinesWithoutCodeLeaveEverythingUnchanged) {
  OpenRaw();
  // 1234 lies below the starting lowest address and above the starting highest, so a line that
  // recorded its address without having code would change both.
  Line(0x1234, {});
  Line(0x0000, {});
  CloseRaw();
  EXPECT_EQ(state_.object.codeChecksum, 0);
  // These are the starting values: a lowest address above the highest is the mark of a program
  // without code.
  EXPECT_EQ(state_.object.lowestAddress, 65535);
  EXPECT_EQ(state_.object.highestAddress, 0);
  WriteObjectDump(state_.shared, state_.object, base_);
  Commit();
  EXPECT_EQ(File(".h6x"), "");
  EXPECT_EQ(File(".h65"), "");
  EXPECT_EQ(CapturedText(state_.shared.console), "");
}

TEST_F(ObjectOutputTest, ObjectRecordOfAWholeAddressSpaceLine) {
  std::vector<uint8_t> fill(65536, 0x5A);
  OpenRaw();
  Line(0, fill);
  CloseRaw();
  Commit();
  std::string raw = File(".h6x");
  // A full record has a blank, four address digits, a blank, sixteen groups of three characters
  // and a newline: 1 + 4 + 1 + 48 + 1 = 55. There are 65536 / 16 = 4096 of them.
  ASSERT_EQ(raw.size(), 4096u * 55u);
  EXPECT_EQ(raw.substr(0, 55), " 0000 " + Repeat("5A ", 16) + "\n");
  EXPECT_EQ(raw.substr(raw.size() - 55), " FFF0 " + Repeat("5A ", 16) + "\n");
  EXPECT_EQ(state_.object.highestAddress, 0xFFFF);
  // The sum is 5898240, so the checksum must be held in more than 16 bits.
  EXPECT_EQ(state_.object.codeChecksum, 65536 * 0x5A);
}

// --- WriteObjectDump ---

struct ConvertCase {
  const char* name;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> lines;  // pass-4 lines: address and bytes
  // The whole .h65 file: rows are parted by newlines, and the last one ends in its blank without a
  // newline.
  std::string dump;
};

TEST_F(ObjectOutputTest, ConvertMergesRecordsIntoRows) {
  // A record joins the open row if it starts right after the row's last byte, and a row holds at
  // most 16 bytes. In the last case the record at FFF8 runs on to 10007: eight bytes complete row
  // FFF0 and eight open row 10000. The next record, 10008, is reduced to 0008, which does not
  // follow 10007, so it starts a row of its own.
  const std::vector<ConvertCase> cases = {
      {"consecutive records share a row", {{0xC000, {0xA9, 0x00}}, {0xC002, {0x60}}}, "C000 A9 00 60 "},
      {"two 10-byte records make rows of 16 and 4",
       {{0x0200, Counting(0, 10)}, {0x020A, Counting(10, 10)}},
       "0200 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n0210 10 11 12 13 "},
      {"a gap starts a new row", {{0xC000, {0xA9, 0x00}}, {0xC010, {0x60}}}, "C000 A9 00 \nC010 60 "},
      {"overlapping code appears in both rows", {{0xC000, {0xA9, 0x00, 0x60}}, {0xC001, {0xEA}}},
       "C000 A9 00 60 \nC001 EA "},
      {"a 17-byte line continues in the next row", {{0xC000, Counting(0, 17)}},
       "C000 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \nC010 10 "},
      {"record addresses are taken modulo 65536", {{0x1C000, {0xA9}}, {-256, {0xEA, 0x60}}},
       "C000 A9 \nFF00 EA 60 "},
      {"rows past FFFF keep counting, address 0 starts anew",
       {{0xFFE0, Counting(1, 8)}, {0xFFE8, Counting(0x11, 16)}, {0xFFF8, Counting(0x21, 16)}, {0x10008, {0xAA}}},
       "FFE0 01 02 03 04 05 06 07 08 11 12 13 14 15 16 17 18 \n"
       "FFF0 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 \n"
       "10000 29 2A 2B 2C 2D 2E 2F 30 \n"
       "0008 AA "},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one state, so opening has to discard the rows of the case before; otherwise
    // they would lead the next dump.
    OpenRaw();
    for (const auto& line : c.lines) Line(line.first, line.second);
    CloseRaw();
    WriteObjectDump(state_.shared, state_.object, base_);
    Commit();
    EXPECT_EQ(File(".h65"), c.dump);
    EXPECT_EQ(CapturedText(state_.shared.console), "");
    EXPECT_FALSE(state_.shared.outputFailed);
  }
}

// --- hex transfer formats ---

struct HexCase {
  const char* name;
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> rows;
  // The checksum is the two's complement of the low byte of the sum over count, address, type and
  // data. For A9 00 60 at C000: 03 + C0 + 00 + 00 + A9 + 00 + 60 = 1CC, and 100 - CC = 34.
  std::string intel;
  // The count takes in two address bytes and the checksum, so three data bytes give 06. The
  // checksum is the one's complement: 06 + C0 + 00 + A9 + 00 + 60 = 1CF, and FF - CF = 30.
  std::string motorola;
  // The sum over count, address and data stands uncomplemented in four digits: 03 + C0 + 00 + A9 +
  // 00 + 60 = 01CC.
  std::string mos;
};

TEST_F(ObjectOutputTest, HexFormatsWriteOneRecordPerRow) {
  const std::string ff16 = Repeat("FF", 16);
  // Addresses are cut to four digits here, so row 10000 appears as 0000 in all three formats. The
  // .mos text ends in a newline, the other two do not.
  const std::vector<HexCase> cases = {
      {"worked example", {{0xC000, {0xA9, 0x00, 0x60}}}, ":03C00000A9006034\n:00000001FF",
       "S106C000A9006030\nS9030000FC", ";03C000A9006001CC\n;00\n"},
      {"16 bytes: counts 10, 13, 10 and a four-digit MOS checksum",
       {{0xFFF0, std::vector<uint8_t>(16, 0xFF)}}, ":10FFF000" + ff16 + "11\n:00000001FF",
       "S113FFF0" + ff16 + "0D\nS9030000FC", ";10FFF0" + ff16 + "11EF\n;00\n"},
      {"separate ranges and a row past FFFF", {{0x0200, {0x01, 0x02}}, {0x10000, {0x03}}, {0xC000, {0x04}}},
       ":020200000102F9\n:0100000003FC\n:01C00000043B\n:00000001FF",
       "S10502000102F5\nS104000003F8\nS104C0000437\nS9030000FC",
       ";02020001020007\n;010000030004\n;01C00004" "00C5\n;00\n"},
      {"an empty dump gives the end record alone", {}, ":00000001FF", "S9030000FC", ";00\n"},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rows(c.rows);
    // The three writers run on the same rows, so none of them may change or use up what the next
    // one reads.
    WriteIntelHexFile(state_.shared, state_.object, base_);
    WriteMotorolaFile(state_.shared, state_.object, base_);
    WriteMosTechnologyFile(state_.shared, state_.object, base_);
    Commit();
    EXPECT_EQ(File(".hex"), c.intel);
    EXPECT_EQ(File(".mot"), c.motorola);
    EXPECT_EQ(File(".mos"), c.mos);
  }
  // Checked once after the loop, since the captured text gathers the output of all cases.
  EXPECT_EQ(CapturedText(state_.shared.console), "");
  EXPECT_FALSE(state_.shared.outputFailed);
}

// From pass-4 lines through the dump to the transfer formats.
TEST_F(ObjectOutputTest, RecordsToDumpToHexFormats) {
  OpenRaw();
  // The first two lines meet at 020A and make 20 bytes on end, stored as rows of 16 and 4; 0300
  // comes after a gap and opens a third row.
  Line(0x0200, Counting(0, 10));
  Line(0x020A, Counting(10, 10));
  Line(0x0300, {0x60});
  CloseRaw();
  WriteObjectDump(state_.shared, state_.object, base_);
  // The dump needs its final name before it can be read; the formats written later need a commit
  // of their own.
  Commit();
  EXPECT_EQ(File(".h65"),
            "0200 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
            "0210 10 11 12 13 \n"
            "0300 60 ");
  WriteIntelHexFile(state_.shared, state_.object, base_);
  WriteMotorolaFile(state_.shared, state_.object, base_);
  WriteMosTechnologyFile(state_.shared, state_.object, base_);
  Commit();
  // Row 0200: the data bytes 00..0F add up to 78 (hex); row 0210: 10+11+12+13 = 46.
  EXPECT_EQ(File(".hex"),
            ":10020000000102030405060708090A0B0C0D0E0F76\n"
            ":0402100010111213A4\n"
            ":01030000609C\n"
            ":00000001FF");
  // Row 0200 has the count 10 + 3 = 13, and 13 + 02 + 00 + 78 = 8D, whose complement is 72.
  EXPECT_EQ(File(".mot"),
            "S1130200000102030405060708090A0B0C0D0E0F72\n"
            "S107021010111213A0\n"
            "S10403006098\n"
            "S9030000FC");
  EXPECT_EQ(File(".mos"),
            ";100200000102030405060708090A0B0C0D0E0F008A\n"
            ";04021010111213005C\n"
            ";010300600064\n"
            ";00\n");
}

// --- ROM image ---

struct RomCase {
  const char* name;
  int32_t romSize;
  std::string log;
  std::string console;
  // Whether a .bin file is expected; where it is not, exactly one warning is.
  bool image;
};

// Code from C000 to FFFF (one 16384-byte line with a recognisable pattern).
TEST_F(ObjectOutputTest, RomStepChecksSizesAndWarns) {
  std::vector<uint8_t> code(16384);
  // The factor 7 is odd, so the pattern passes through all 256 byte values before it repeats, and
  // code shifted by fewer than 256 places would not match.
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 7 + 3);
  OpenRaw();
  Line(0xC000, code);
  CloseRaw();
  WriteObjectDump(state_.shared, state_.object, base_);
  const std::string range = "LOROM = 49152, HIROM = 65535\n";
  // The program length is 65535 - 49152 + 1 = 16384, so 16383 is one byte short. A size above
  // 32768 is refused although the code would fit. The length warning repeats the ROMSIZE line on
  // the console; the size warning stands there alone.
  const std::vector<RomCase> cases = {
      {"exactly the program length", 16384, "ROMSIZE = 16384, " + range, "", true},
      {"one byte short", 16383,
       "ROMSIZE = 16383, " + range + "\n    WARNING! Program length exceeds ROM size.\n",
       "ROMSIZE = 16383, " + range + "WARNING! Program length exceeds ROM size.\n", false},
      {"the largest size", 32768, "ROMSIZE = 32768, " + range, "", true},
      {"one above the largest size", 32769,
       "ROMSIZE = 32769, " + range + "\n    WARNING! ROM size exceeds 32768.\n",
       "WARNING! ROM size exceeds 32768.\n", false},
      {"zero with code", 0,
       "ROMSIZE = 0, " + range + "\n    WARNING! Program length exceeds ROM size.\n",
       "ROMSIZE = 0, " + range + "WARNING! Program length exceeds ROM size.\n", false},
  };
  for (const RomCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An image left by an accepted case would make a rejected one look as if it had written a
    // file.
    std::remove((base_ + ".bin").c_str());
    ClearCaptured(state_.shared.log);
    ClearCaptured(state_.shared.console);
    // Starting from 3 shows that a warning adds one to the count instead of setting it.
    state_.shared.warningCount = 3;
    state_.shared.romSize = c.romSize;
    // A rejected case raises this flag, so it has to be lowered before the next case is judged.
    state_.shared.outputFailed = false;
    RunRomStep(state_.shared, state_.object, base_);
    Commit();
    EXPECT_EQ(CapturedText(state_.shared.log), c.log);
    EXPECT_EQ(CapturedText(state_.shared.console), c.console);
    EXPECT_EQ(state_.shared.warningCount, c.image ? 3 : 4);
    // A rejected image is a file the source asked for and did not get.
    EXPECT_EQ(state_.shared.outputFailed, !c.image);
    if (!c.image) {
      EXPECT_FALSE(Exists(".bin"));
      continue;
    }
    std::vector<uint8_t> expected = code;
    expected.resize(static_cast<std::size_t>(c.romSize), 0);
    std::string image = File(".bin");
    EXPECT_EQ(image, std::string(expected.begin(), expected.end()));
    // The last code byte: 16383 * 7 + 3 = 114684, whose low byte is FC. Without the cast it could
    // compare as -4, since plain char may be signed.
    EXPECT_EQ(static_cast<uint8_t>(image[16383]), static_cast<uint8_t>(16383 * 7 + 3));
  }
}

TEST_F(ObjectOutputTest, RomImagePadsWithZerosAfterCode) {
  OpenRaw();
  // Sixteen lines fill F000 to F0FF with the values 00 to FF, so each code byte equals its offset
  // in the image.
  for (int line = 0; line < 16; ++line) Line(0xF000 + 16 * line, Counting(16 * line, 16));
  CloseRaw();
  WriteObjectDump(state_.shared, state_.object, base_);
  state_.shared.romSize = 8192;
  RunRomStep(state_.shared, state_.object, base_);
  Commit();
  EXPECT_EQ(CapturedText(state_.shared.log), "ROMSIZE = 8192, LOROM = 61440, HIROM = 61695\n");
  std::vector<uint8_t> expected = Counting(0, 256);
  expected.resize(8192, 0);
  EXPECT_EQ(File(".bin"), std::string(expected.begin(), expected.end()));
}

TEST_F(ObjectOutputTest, RomImageWithoutCode) {
  // With no code the program length is 0 - 65535 + 1 = -65534.
  const std::vector<RomCase> cases = {
      {"1024 zeros", 1024, "ROMSIZE = 1024, LOROM = 65535, HIROM = 0\n", "", true},
      {"size 0", 0, "ROMSIZE = 0, LOROM = 65535, HIROM = 0\n", "", true},
      {"negative, not below the length", -65534, "ROMSIZE = -65534, LOROM = 65535, HIROM = 0\n",
       "", true},
      {"negative, below the length", -65535,
       "ROMSIZE = -65535, LOROM = 65535, HIROM = 0\n"
       "\n    WARNING! Program length exceeds ROM size.\n",
       "ROMSIZE = -65535, LOROM = 65535, HIROM = 0\n"
       "WARNING! Program length exceeds ROM size.\n",
       false},
  };
  OpenRaw();
  CloseRaw();
  WriteObjectDump(state_.shared, state_.object, base_);
  for (const RomCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((base_ + ".bin").c_str());
    ClearCaptured(state_.shared.log);
    ClearCaptured(state_.shared.console);
    state_.shared.warningCount = 0;
    state_.shared.romSize = c.romSize;
    RunRomStep(state_.shared, state_.object, base_);
    Commit();
    EXPECT_EQ(CapturedText(state_.shared.log), c.log);
    EXPECT_EQ(CapturedText(state_.shared.console), c.console);
    EXPECT_EQ(state_.shared.warningCount, c.image ? 0 : 1);
    // An accepted negative size gives an empty file. The expected length is held at 0, because the
    // cast would turn -65534 into a huge count.
    if (c.image)
      EXPECT_EQ(File(".bin"), std::string(static_cast<std::size_t>(c.romSize > 0 ? c.romSize : 0), '\0'));
    else
      EXPECT_FALSE(Exists(".bin"));
  }
}

TEST_F(ObjectOutputTest, RomImagePlacesRowsRelativeToLowestAddress) {
  // Bytes before the lowest address and past the end are dropped, the later
  // row wins where two overlap, and a row past FFFF lands after FFFF.
  Rows({{0xFFF7, {0x11, 0x22}}, {0xFFFA, {0x33}}, {0xFFFE, {0x44, 0x55, 0x66}}, {0xFFF8, {0x77}},
        {0x10000, {0x88}}, {0x10002, {0x99}}});
  // Offsets count from FFF8: 11 falls at -1 and is dropped, 22 at 0 is replaced by 77, 66 at 8 is
  // replaced by 88, and 99 at 10 lies just past the ten bytes.
  state_.object.lowestAddress = 0xFFF8;
  state_.object.highestAddress = 0xFFFF;
  state_.shared.romSize = 10;
  RunRomStep(state_.shared, state_.object, base_);
  Commit();
  // The explicit length is needed because the text contains zero bytes, at which a plain literal
  // would end.
  EXPECT_EQ(File(".bin"), std::string("\x77\x00\x33\x00\x00\x00\x44\x55\x88\x00", 10));
  EXPECT_EQ(CapturedText(state_.shared.console), "");
}

TEST_F(ObjectOutputTest, RomImageFillsGapsBetweenBlocks) {
  OpenRaw();
  Line(0x8000, {0x01, 0x02});
  Line(0x8010, {0x03});        // a gap of 14 bytes before it
  Line(0x8001, {0x09});        // ORG back over earlier code
  CloseRaw();
  WriteObjectDump(state_.shared, state_.object, base_);
  // The length is 8010 - 8000 + 1 = 17 (hex addresses), so three zeros follow the last code byte.
  state_.shared.romSize = 20;
  RunRomStep(state_.shared, state_.object, base_);
  Commit();
  std::string expected(20, '\0');
  expected[0] = 0x01;
  // Offset 1 gets 02 from the first row and then 09 from the later row at 8001.
  expected[1] = 0x09;
  expected[16] = 0x03;
  EXPECT_EQ(File(".bin"), expected);
  EXPECT_EQ(CapturedText(state_.shared.log), "ROMSIZE = 20, LOROM = 32768, HIROM = 32784\n");
}

// --- files that cannot be written ---

TEST_F(ObjectOutputTest, MissingDirectoryIsReportedForEveryFile) {
  const std::string base = dir_ + "/absent/PROG";
  Rows({{0xC000, {0xEA}}});
  WriteObjectDump(state_.shared, state_.object, base);
  WriteIntelHexFile(state_.shared, state_.object, base);
  WriteMotorolaFile(state_.shared, state_.object, base);
  WriteMosTechnologyFile(state_.shared, state_.object, base);
  state_.shared.romSize = 16;
  // One byte of code fits the size of 16, so the step gets as far as creating the file instead of
  // stopping at a size warning.
  state_.object.lowestAddress = 0xC000;
  state_.object.highestAddress = 0xC000;
  RunRomStep(state_.shared, state_.object, base);
  Commit();
  EXPECT_EQ(CapturedText(state_.shared.console),
            "Unable to create " + base + ".h65.\n"
            "Unable to create " + base + ".hex.\n"
            "Unable to create " + base + ".mot.\n"
            "Unable to create " + base + ".mos.\n"
            "Unable to create " + base + ".bin.\n");
  EXPECT_TRUE(state_.shared.outputFailed);
  // A file that cannot be created raises outputFailed but is not counted as a warning, unlike a
  // rejected image.
  EXPECT_EQ(state_.shared.warningCount, 0);
}

// Each file is made from the rows in memory: one that cannot be written
// spoils no other, and what stands in its place is left as it was.
TEST_F(ObjectOutputTest, OneUnwritableOutputLeavesTheOthers) {
  OpenRaw();
  Line(0xC000, {0xA9, 0x00, 0x60});
  CloseRaw();
  fs::create_directory(base_ + ".h65");  // not a file: refused
  WriteObjectDump(state_.shared, state_.object, base_);
  fs::create_directory(base_ + ".hex");
  ASSERT_EQ(symlink("/dev/full", (base_ + ".mot").c_str()), 0);  // a device: never opened
  WriteIntelHexFile(state_.shared, state_.object, base_);
  WriteMotorolaFile(state_.shared, state_.object, base_);
  WriteMosTechnologyFile(state_.shared, state_.object, base_);
  state_.shared.romSize = 4;
  fs::create_directory(base_ + ".bin");
  RunRomStep(state_.shared, state_.object, base_);
  // The commit still puts the good files in place although outputFailed is already set.
  Commit();
  EXPECT_EQ(CapturedText(state_.shared.console),
            "Unable to create " + base_ + ".h65.\n"
            "Unable to create " + base_ + ".hex.\n"
            "Unable to create " + base_ + ".mot.\n"
            "Unable to create " + base_ + ".bin.\n");
  // The rows are complete even though .h65 could not be created, and this format is written from
  // them.
  EXPECT_EQ(File(".mos"), ";03C000A9006001CC\n;00\n");
  EXPECT_EQ(File(".h6x"), " C000 A9 00 60 \n");
  EXPECT_TRUE(fs::is_directory(base_ + ".h65"));
  // The link itself is still there, so the commit did not put a regular file over it.
  EXPECT_TRUE(fs::is_symlink(base_ + ".mot"));
  EXPECT_TRUE(state_.shared.outputFailed);
}

}  // namespace
