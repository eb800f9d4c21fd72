// The Intel HEX, Motorola and MOS Technology files read back by srecord's srec_cat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "captured_output.h"
#include "common/run_files.h"
#include "common/state.h"
#include "driver/driver.h"
#include "objout/hex_formats.h"
#include "objout/object_file.h"
#include "objout/rom_image.h"
#include "test_files.h"
#include "line/run_state.h"

namespace {

namespace fs = std::filesystem;



// Lines of srec_cat's diagnostics other than the missing S0 header, which
// the Motorola file never has.
std::string UnexpectedDiagnostics(const std::string& text) {
  // getline drops the line end and the loop puts it back, so the result is empty exactly when
  // srec_cat printed nothing else. Comparing it with "" makes a failing test show the unexpected
  // lines themselves.
  std::istringstream lines(text);
  std::string line, rest;
  while (std::getline(lines, line))
    if (line.find("no header record") == std::string::npos) rest += line + "\n";
  return rest;
}

// Removes the temporary directory however the test ends.
struct DirectoryGuard {
  std::string path;
  ~DirectoryGuard() {
    // The error_code overload reports a failed removal instead of throwing; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// A run of code bytes from address through address + count - 1, so {0xFFFA, 6} ends at 0xFFFF.
struct Block {
  int32_t address;
  int count;
};

TEST(SrecCatClient, ReadsAllThreeFormatsBackToTheRomImage) {
  // The shell's command -v returns a nonzero status when it finds no srec_cat. The test is then
  // skipped, not failed, before it has created anything.
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "srec_cat (package srecord) is not installed; the hex files were not read back";

  // mkdtemp writes the chosen name over the six X's, so this must be a writable array, and it is
  // copied to dir after the call.
  char pattern[] = "/tmp/orvik_srec_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  // Declared once the directory exists. A failed ASSERT below returns from the function, which
  // still runs this destructor.
  DirectoryGuard guard{dir};
  const std::string base = dir + "/PROG";

  // Code blocks with gaps between them, some running across 16-byte rows,
  // one line longer than a row, and the vectors at the top of memory.
  const std::vector<Block> blocks = {
      {0xE000, 20}, {0xE014, 3}, {0xE017, 9}, {0xE105, 40}, {0xE200, 1},
      {0xE3F0, 16}, {0xE400, 200}, {0xF7FF, 2}, {0xFFFA, 6},
  };
  const int32_t low = 0xE000;
  // 0x2000 bytes, counted so that the last index, 0x1FFF, stands for address 0xFFFF.
  const int32_t size = 0x10000 - low;

  AssemblyState state;
  CaptureOutput(state.shared.console);
  CaptureOutput(state.shared.log);
  ASSERT_TRUE(OpenOutput(state.shared, state.object.rawFile, base + ".h6x"));
  BeginObjectRecords(state.shared, state.object, 0);
  // The elements are int because -1 has to stay distinct from a code byte of 0xFF.
  std::vector<int> covered(static_cast<std::size_t>(size), -1);  // byte at each index, -1 = gap
  uint32_t seed = 12345;
  for (const Block& block : blocks) {
    // The start address is set and the length cleared before the bytes are appended, so each block
    // is handed over as the code of one source line.
    state.shared.lineStartAddress = block.address;
    state.shared.lineCodeLength = 0;
    for (int k = 0; k < block.count; ++k) {
      // The fixed seed gives the same bytes in each run, and unsigned arithmetic wraps modulo
      // 2^32. The first step yields 0xD3DC167E, so the shift by 16 puts 0xDC at address 0xE000.
      seed = seed * 1103515245u + 12345u;
      uint8_t byte = static_cast<uint8_t>(seed >> 16);
      AppendCodeByte(state.shared, byte);
      // The index is the distance from low: the second byte of the block at 0xF7FF lands at 0xF800
      // - 0xE000 = 0x1800.
      covered[static_cast<std::size_t>(block.address + k - low)] = byte;
    }
    WriteObjectRecord(state.shared, state.object);
  }
  EndObjectRecords(state.shared, state.object);
  WriteObjectDump(state.shared, state.object, base);
  WriteIntelHexFile(state.shared, state.object, base);
  WriteMotorolaFile(state.shared, state.object, base);
  WriteMosTechnologyFile(state.shared, state.object, base);
  state.shared.romSize = size;
  RunRomStep(state.shared, state.object, base);
  // The files are read back after this call, once all five writers have run.
  CommitOutputs(state.shared);
  ASSERT_EQ(CapturedText(state.shared.console), "");
  ASSERT_EQ(state.object.lowestAddress, low);
  // The highest address is inclusive: the last block starts at 0xFFFA and its sixth byte is at
  // 0xFFFF.
  ASSERT_EQ(state.object.highestAddress, 0xFFFF);

  const std::string image = ReadFile(base + ".bin");
  ASSERT_EQ(image.size(), static_cast<std::size_t>(size));
  // Filled with FF instead, the gaps show whether any record bridged one.
  std::string coverage(static_cast<std::size_t>(size), '\xFF');
  for (std::size_t i = 0; i < covered.size(); ++i)
    if (covered[i] >= 0) coverage[i] = static_cast<char>(covered[i]);

  const struct {
    const char* extension;
    const char* format;
  } formats[] = {{".hex", "-Intel"}, {".mot", "-Motorola"}, {".mos", "-MOS_Technologies"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    const std::string input = base + f.extension;
    const std::string output = dir + "/back.bin";
    const std::string errors = dir + "/errors.txt";
    // Two fills are needed. A record that bridged a gap with zeros would still match the image
    // under 0x00, but under 0xFF its zeros would differ from coverage.
    for (const char* fill : {"0x00", "0xFF"}) {
      // The offset of -57344 moves address 0xE000 to 0, since a binary file starts at address 0.
      // The fill range 0 to 8192 excludes its end, which gives a file as long as the image.
      const std::string command = "srec_cat " + input + " " + f.format + " -offset -" +
                                  std::to_string(low) + " -fill " + fill + " 0 " +
                                  std::to_string(size) + " -o " + output + " -Binary 2>" + errors;
      ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadFile(errors);
      EXPECT_EQ(UnexpectedDiagnostics(ReadFile(errors)), "");
      EXPECT_EQ(ReadFile(output), std::string(fill) == "0x00" ? image : coverage);
    }
    // A damaged checksum is refused, so the accepted files had right ones.
    std::string text = ReadFile(input);
    // In all three formats the checksum is the last field of a record, so the character before the
    // line end is its last digit.
    std::size_t lineEnd = text.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    // Choosing between '0' and '1' changes the digit whatever it was.
    text[lineEnd - 1] = text[lineEnd - 1] == '0' ? '1' : '0';
    // This overwrites the good file, so it has to come after both fill runs.
    WriteFile(input, text);
    const std::string command =
        "srec_cat " + input + " " + f.format + " -o " + output + " -Binary 2>" + errors;
    EXPECT_NE(std::system(command.c_str()), 0) << "srec_cat accepted a damaged checksum";
    // A nonzero status alone could come from another failure, such as a file that cannot be
    // opened, so the message must name the checksum too.
    EXPECT_NE(ReadFile(errors).find("checksum"), std::string::npos) << ReadFile(errors);
  }
}

// A whole program with gaps between its code blocks, assembled as a user
// would: srec_cat reads each hex file back to exactly the ROM image's bytes.
TEST(SrecCatClient, AssembledProgramReadsBackToItsRomImage) {
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "srec_cat (package srecord) is not installed; the hex files were not read back";

  char pattern[] = "/tmp/orvik_srec_prog_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  DirectoryGuard guard{dir};
  // Addresses skip ahead at .DS, .ALIGN and the later .ORG lines. The three vectors take the last
  // six bytes, $FFFA to $FFFF.
  WriteFile(dir + "/prog.orv",
            "        .FILES INTHEX,MOTSREC,MOSHEX,BIN=$2000\n"
            "        .ORG $E000\n"
            "RESET   SEI\n"
            "        LDX #$FF\n"
            "        TXS\n"
            "LOOP    LDA TABLE,X\n"
            "        STA $0200,X\n"
            "        DEX\n"
            "        BNE LOOP\n"
            "        JMP MAIN\n"
            "        .DS 37\n"
            "TABLE   .BYTE 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19\n"
            "        .ORG $E400\n"
            "MAIN    JSR SUB\n"
            "        JMP MAIN\n"
            "        .ALIGN 256\n"
            "SUB     LDY #0\n"
            "@       INY\n"
            "        BNE @B\n"
            "        RTS\n"
            "        .STRZ 'ORVIK'\n"
            "        .ORG $FFFA\n"
            "        .WORD RESET,RESET,RESET\n"
            "        .END\n");

  OrvikRun run = RunOrvikIn(dir, {"prog.orv"});
  ASSERT_EQ(run.status, 0);
  // The comparison is exact, so a warning or error printed between the passes would fail the test
  // as well.
  ASSERT_EQ(run.console, "pass 1\npass 2\npass 3\npass 4\n");

  const std::string image = ReadFile(dir + "/PROG.bin");
  ASSERT_EQ(image.size(), 0x2000u);
  // The gaps between the blocks are zeros in the image, and the vectors end it.
  EXPECT_EQ(image.substr(0, 3), std::string("\x78\xA2\xFF", 3));
  // The vectors start at 0xFFFA - 0xE000 = 0x1FFA, and RESET, $E000, is stored low byte first. The
  // length of 6 is given because the text begins with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(image.substr(0x1FFA), std::string("\x00\xE0\x00\xE0\x00\xE0", 6));

  const struct {
    const char* extension;
    const char* format;
  } formats[] = {{".hex", "-Intel"}, {".mot", "-Motorola"}, {".mos", "-MOS_Technologies"}};
  for (const auto& f : formats) {
    SCOPED_TRACE(f.format);
    const std::string output = dir + "/back.bin";
    const std::string errors = dir + "/errors.txt";
    // The numbers are those of BIN=$2000 and .ORG $E000 in the program above; if either changes,
    // the offset and the fill range must follow.
    const std::string command = "srec_cat " + dir + "/PROG" + f.extension + " " + f.format +
                                " -offset -0xE000 -fill 0x00 0 0x2000 -o " + output + " -Binary 2>" + errors;
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << ReadFile(errors);
    EXPECT_EQ(UnexpectedDiagnostics(ReadFile(errors)), "");
    EXPECT_EQ(ReadFile(output), image);
  }
}

}  // namespace
