// The bundled example (examples/monitor.orv with io.orv and math.orv) is
// assembled in-process in a copy of examples/. Its ROM image is checked twice:
// against a hand-checked set of addresses and bytes, and against 64tass, to
// which the example is translated line by line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRomBase = 0xE000;
constexpr std::size_t kRomSize = 0x2000;


std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::string text = ReadFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The example assembled once for all tests of this file.
struct Assembly {
  fs::path dir;
  int status = -1;
  std::string console;
  std::vector<uint8_t> rom;
};

const Assembly& AssembleExample() {
  static Assembly result = [] {
    Assembly a;
    a.dir = fs::temp_directory_path() / ("orvik-example-" + std::to_string(getpid()));
    fs::remove_all(a.dir);
    fs::create_directories(a.dir);
    fs::copy(fs::path(ORVIK_SOURCE_DIR) / "examples", a.dir, fs::copy_options::recursive);
    OrvikRun run = RunOrvikIn(a.dir, {"monitor.orv"});
    a.status = run.status;
    a.console = run.console;
    a.rom = ReadBytes(a.dir / "MONITOR.bin");
    return a;
  }();
  return result;
}

class Example : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { fs::remove_all(AssembleExample().dir); }

  const Assembly& a = AssembleExample();

  // The ROM byte at a 6502 address.
  int At(int32_t address) const {
    std::size_t index = static_cast<std::size_t>(address - kRomBase);
    return index < a.rom.size() ? a.rom[index] : -1;
  }
  std::vector<int> Range(int32_t address, int count) const {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(At(address + i));
    return out;
  }
  int32_t Word(int32_t address) const { return At(address) | (At(address + 1) << 8); }
  // The address of `bytes` in the ROM, or -1.
  int32_t Find(const std::string& bytes) const {
    auto it = std::search(a.rom.begin(), a.rom.end(), bytes.begin(), bytes.end(),
                          [](uint8_t x, char y) { return x == static_cast<uint8_t>(y); });
    return it == a.rom.end() ? -1 : kRomBase + static_cast<int32_t>(it - a.rom.begin());
  }
};

TEST_F(Example, AssemblesWithoutErrorOrWarning) {
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.console, "pass 1\npass 2\npass 3\npass 4\n");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(a.dir)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"MONITOR.bin", "MONITOR.h65", "MONITOR.h6x", "MONITOR.hex",
                                             "MONITOR.log", "MONITOR.lst", "MONITOR.mos", "MONITOR.mot",
                                             "MONITOR.xrf", "io.orv", "math.orv", "monitor.orv"}));
  std::string log = ReadFile(a.dir / "MONITOR.log");
  EXPECT_NE(log.find("ROMSIZE = 8192, LOROM = 57344, HIROM = 65535\n"), std::string::npos) << log;
  EXPECT_NE(log.find("NUMBER OF ASSEMBLER WARNINGS: 0\n"), std::string::npos) << log;
}

// Bytes worked out by hand from the source; addresses of routines are taken
// from the operands that point at them and then checked by the routine's
// first instructions.
TEST_F(Example, HandCheckedBytes) {
  ASSERT_EQ(a.rom.size(), kRomSize);

  // Vectors: NMI, RESET, IRQ. RESET is the first code byte of the ROM.
  const int32_t nmi = Word(0xFFFA), reset = Word(0xFFFC), irq = Word(0xFFFE);
  EXPECT_EQ(reset, 0xE000);
  // IRQ: PHA TXA PHA TSX LDA $0103,X AND #$10 BNE BREAK PLA TAX PLA; NMI: RTI
  EXPECT_EQ(Range(irq, 11), (std::vector<int>{0x48, 0x8A, 0x48, 0xBA, 0xBD, 0x03, 0x01, 0x29, 0x10, 0xD0, 0x04}));
  EXPECT_EQ(nmi, irq + 14);
  EXPECT_EQ(Range(irq + 11, 4), (std::vector<int>{0x68, 0xAA, 0x68, 0x40}));
  // BREAK: LDA $0104,X SEC SBC #2 STA ADDR ($12) LDA $0105,X
  EXPECT_EQ(Range(nmi + 1, 10), (std::vector<int>{0xBD, 0x04, 0x01, 0x38, 0xE9, 0x02, 0x85, 0x12, 0xBD, 0x05}));

  // RESET: SEI CLD LDX #$FF TXS JSR ACIAINIT LDA #<BANNER LDY #>BANNER JSR PUTS
  EXPECT_EQ(Range(0xE000, 6), (std::vector<int>{0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0x20}));
  const int32_t aciaInit = Word(0xE006);
  // LDA #$1E STA $8403 LDA #$0B STA $8402 RTS
  EXPECT_EQ(Range(aciaInit, 11), (std::vector<int>{0xA9, 0x1E, 0x8D, 0x03, 0x84, 0xA9, 0x0B, 0x8D, 0x02, 0x84, 0x60}));
  // GETCH follows: LDA $8401 AND #$08 BEQ GETCH LDA $8400 RTS
  EXPECT_EQ(Range(aciaInit + 11, 11),
            (std::vector<int>{0xAD, 0x01, 0x84, 0x29, 0x08, 0xF0, 0xF9, 0xAD, 0x00, 0x84, 0x60}));
  const int32_t banner = At(0xE009) | (At(0xE00B) << 8);
  EXPECT_EQ(At(0xE008), 0xA9);
  EXPECT_EQ(At(0xE00A), 0xA0);
  // .STRA '','Orvik ...' and .BYTE 0: an empty line, the text, the line end, 0
  const std::string bannerBytes = "\r\nOrvik monitor 1.0 - type ? for help\r\n" + std::string(1, '\0');
  EXPECT_EQ(Find(bannerBytes), banner);
  // PROMPT follows the banner: CR LF '>' 0
  const int32_t prompt = At(0xE010) | (At(0xE012) << 8);
  EXPECT_EQ(prompt, banner + static_cast<int32_t>(bannerBytes.size()));
  EXPECT_EQ(Range(prompt, 4), (std::vector<int>{0x0D, 0x0A, 0x3E, 0x00}));

  // MAIN: ... JSR GETLINE JSR RUNCMD JMP MAIN
  EXPECT_EQ(Range(0xE01C, 3), (std::vector<int>{0x4C, 0x0F, 0xE0}));
  const int32_t runCmd = Word(0xE01A);
  EXPECT_EQ(runCmd, 0xE01F);

  // The tables start at a page boundary after the sixteen NOPs of PATCH,
  // which follow the last RTS of math.orv, and the $FF fill of .ALIGN.
  const int32_t keys = Find("DMG*/#?");
  ASSERT_GT(keys, 0);
  EXPECT_EQ(keys % 256, 0);
  int32_t patchEnd = keys;
  while (At(patchEnd - 1) == 0xFF) --patchEnd;
  EXPECT_EQ(Range(patchEnd - 17, 17), (std::vector<int>{0x60, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA,
                                                        0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA}));
  const int32_t cmdAddr = keys + 7;
  const int32_t msgs = cmdAddr + 14;
  const int32_t skipsp = Word(runCmd + 1);
  // RUNCMD up to PUTMSG, every byte from the source by hand.
  std::vector<int> expected = {
      0x20, skipsp & 0xFF, skipsp >> 8,            // JSR SKIPSP
      0xF0, 0x1B,                                  // BEQ RCDONE
      0xE6, 0x21,                                  // INC INPOS
      0xA2, 0x00,                                  // LDX #0
      0xDD, keys & 0xFF, keys >> 8,                // @ CMP `CMDKEYS,X
      0xF0, 0x07,                                  // BEQ @F
      0xE8,                                        // INX
      0xE0, 0x07,                                  // CPX #NCMDS
      0xD0, 0xF6,                                  // BNE @B
      0xF0, 0x0C,                                  // BEQ BADCMD
      0x8A, 0x0A, 0xAA,                            // @ TXA ASL TAX
      0xBD, (cmdAddr + 1) & 0xFF, (cmdAddr + 1) >> 8,  // LDA `CMDADDR+1,X
      0x48,                                        // PHA
      0xBD, cmdAddr & 0xFF, cmdAddr >> 8,          // LDA `CMDADDR,X
      0x48, 0x60,                                  // PHA; RCDONE RTS
      0xA2, 0x00, 0x2C,                            // BADCMD LDX #0; .SKIPW
      0xA2, 0x03,                                  // BADARG LDX #MSGARG-MSGS
      0xBD, msgs & 0xFF, msgs >> 8,                // PUTMSG @ LDA `MSGS,X
      0xF0, 0x06,                                  // BEQ @F
      0x20};                                       // JSR PUTCH
  EXPECT_EQ(Range(runCmd, static_cast<int>(expected.size())), expected);
  const int32_t putchAddr = Word(runCmd + static_cast<int32_t>(expected.size()));
  EXPECT_EQ(Range(runCmd + static_cast<int32_t>(expected.size()) + 2, 4), (std::vector<int>{0xE8, 0xD0, 0xF5, 0x60}));
  // SKIPSP: LDX INPOS; @ LDA INBUF,X; CMP #' '; BNE @F; INX; BNE @B; @ STX INPOS; CMP #0; RTS
  EXPECT_EQ(Range(skipsp, 17), (std::vector<int>{0xA6, 0x21, 0xBD, 0x00, 0x02, 0xC9, 0x20, 0xD0, 0x03, 0xE8, 0xD0,
                                                 0xF6, 0x86, 0x21, 0xC9, 0x00, 0x60}));
  // PUTCH: PHA; @ LDA $8401; AND #$10; BEQ @B; PLA; STA $8400; RTS
  EXPECT_EQ(Range(putchAddr, 13),
            (std::vector<int>{0x48, 0xAD, 0x01, 0x84, 0x29, 0x10, 0xF0, 0xF9, 0x68, 0x8D, 0x00, 0x84, 0x60}));

  // The command table: each entry is the routine's address - 1 for the RTS
  // trick, and every routine starts by reading its numbers.
  for (int i = 0; i < 6; ++i) {
    int32_t routine = Word(cmdAddr + 2 * i) + 1;
    EXPECT_EQ(At(routine), 0x20) << "command " << i << " at " << routine;  // JSR GETNUM / GET2NUM
    EXPECT_EQ(At(routine + 3), 0x90) << "command " << i;                    // BCC BADARG / BADARG2
  }
  const int32_t help = Word(cmdAddr + 12) + 1;
  EXPECT_EQ(At(help), 0xA9);  // LDA #<HELPTXT
  const int32_t helpText = At(help + 1) | (At(help + 5) << 8);

  // The messages: zero-ended, at the offsets the LDX instructions use.
  const struct {
    int32_t offset;
    std::string text;
  } messages[] = {{0, " ?"}, {3, " ? number"}, {13, " ? division by zero"}, {33, " R "}, {37, "\r\nBRK at "}};
  for (const auto& m : messages) EXPECT_EQ(Find(m.text + std::string(1, '\0')), msgs + m.offset) << m.text;

  // The help text right after the prompt: seven .STRX strings, each with
  // bit 7 set in its last character.
  EXPECT_EQ(helpText, prompt + 4);
  const char* helpLines[] = {"D aaaa          dump 128 bytes", "M aaaa bb ...   store bytes",
                             "G aaaa          run a program",  "* aaaa bbbb     multiply",
                             "/ aaaa bbbb     divide",         "# aaaa          in decimal",
                             "?               this list"};
  std::vector<int> helpBytes;
  for (const char* line : helpLines) {
    for (const char* c = line; *c != '\0'; ++c) helpBytes.push_back(static_cast<unsigned char>(*c));
    helpBytes.back() |= 0x80;
  }
  EXPECT_EQ(Range(helpText, static_cast<int>(helpBytes.size())), helpBytes);

  // Between the end of the texts and the vectors the ROM is empty.
  for (int32_t address = helpText + static_cast<int32_t>(helpBytes.size()); address < 0xFFFA; ++address) {
    ASSERT_EQ(At(address), 0) << std::hex << address;
  }
}

// The object dump holds exactly the bytes of the ROM image, at their addresses.
TEST_F(Example, DumpAgreesWithTheRomImage) {
  ASSERT_EQ(a.rom.size(), kRomSize);
  std::istringstream dump(ReadFile(a.dir / "MONITOR.h65"));
  std::string row;
  std::vector<bool> covered(kRomSize, false);
  while (std::getline(dump, row)) {
    std::istringstream fields(row);
    unsigned address = 0;
    fields >> std::hex >> address;
    unsigned byte = 0;
    while (fields >> std::hex >> byte) {
      ASSERT_GE(address, static_cast<unsigned>(kRomBase)) << row;
      std::size_t index = address - static_cast<unsigned>(kRomBase);
      ASSERT_LT(index, kRomSize) << row;
      EXPECT_FALSE(covered[index]) << "address " << std::hex << address << " twice";
      covered[index] = true;
      EXPECT_EQ(a.rom[index], byte) << "address " << std::hex << address;
      ++address;
    }
  }
  for (std::size_t i = 0; i < kRomSize; ++i) {
    if (!covered[i]) {
      ASSERT_EQ(a.rom[i], 0) << "uncovered address " << std::hex << (kRomBase + i);
    }
  }
}

// ---------------------------------------------------------------------------
// The translation to 64tass. Orvik's lines map one to one: labels stay, an
// EQU becomes an assignment, the data directives become .byte, .word, .text,
// .null, .shift, .fill and .align, the force-absolute backquote becomes @w,
// and the listing and output directives are dropped. Every '@' line gets a
// named label; since each of the example's '@' lines carries code and the
// addresses rise through the source, the label that an @F or @B finds by
// address is the one that the line order gives.


std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || std::string("_.:@?").find(c) != std::string::npos; }

// The lines of `name` with every included file in place of its .INCLUDE line.
void ExpandSource(const fs::path& dir, const std::string& name, std::vector<std::string>& out) {
  std::istringstream in(ReadFile(dir / name));
  ASSERT_TRUE(fs::exists(dir / name)) << name;
  std::string line;
  while (std::getline(in, line)) {
    std::string code = Trim(line.substr(0, line.find(';')));
    if (Upper(code).rfind(".INCLUDE", 0) == 0) {
      ExpandSource(dir, Trim(code.substr(8)), out);
    } else {
      out.push_back(line);
    }
  }
}

struct Translation {
  std::vector<std::string> lines;
  std::vector<std::string> problems;
};

Translation TranslateTo64tass(const std::vector<std::string>& source) {
  Translation t;
  std::vector<std::size_t> anonymousLines;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (!source[i].empty() && source[i][0] == '@') anonymousLines.push_back(i);
  }
  auto anonymousName = [&](long index, std::size_t line) {
    if (index < 0 || index >= static_cast<long>(anonymousLines.size())) {
      t.problems.push_back("no anonymous label for line " + std::to_string(line + 1));
      return std::string("UNRESOLVED");
    }
    return "ANON_" + std::to_string(index);
  };
  long anonymousBefore = 0;  // '@' lines before the current one
  for (std::size_t i = 0; i < source.size(); ++i) {
    std::string code = source[i].substr(0, source[i].find(';'));
    while (!code.empty() && std::isspace(static_cast<unsigned char>(code.back()))) code.pop_back();
    std::string label;
    std::size_t pos = 0;
    bool anonymous = false;
    if (!code.empty() && (std::isalpha(static_cast<unsigned char>(code[0])) || code[0] == '_')) {
      while (pos < code.size() && IsNameChar(code[pos])) ++pos;
      label = code.substr(0, pos);
      if (label.back() == ':') label.pop_back();
    } else if (!code.empty() && code[0] == '@') {
      anonymous = true;
      label = anonymousName(anonymousBefore, i);
      pos = 1;
    }
    std::string rest = Trim(code.substr(pos));
    auto emit = [&](const std::string& text) {
      t.lines.push_back(label + "\t" + text);
      label.clear();
    };
    if (rest.empty()) {
      if (!label.empty()) t.lines.push_back(label);
    } else if (rest[0] == '.') {
      std::size_t end = 1;
      while (end < rest.size() && std::isalpha(static_cast<unsigned char>(rest[end]))) ++end;
      std::string name = Upper(rest.substr(1, end - 1));
      std::string operand = Trim(rest.substr(end));
      if (name == "EQU") {
        t.lines.push_back(label + " = " + operand);
      } else if (name == "ORG") {
        if (!label.empty()) t.lines.push_back(label);
        t.lines.push_back("* = " + operand);
      } else if (name == "BYTE" || name == "BY" || name == "DB") {
        emit(".byte " + operand);
      } else if (name == "WORD" || name == "WO" || name == "DW") {
        emit(".word " + operand);
      } else if (name == "DS") {
        emit(".fill " + operand);
      } else if (name == "FILL") {
        emit(".fill " + operand);
      } else if (name == "ALIGN") {
        emit(".align " + operand);
      } else if (name == "SKIPB") {
        emit(".byte $24");
      } else if (name == "SKIPW") {
        emit(".byte $2c");
      } else if (name == "TEXT" || name == "STR" || name == "STRZ" || name == "STRA" || name == "STRX") {
        std::size_t p = 0;
        for (;;) {
          char delimiter = operand[p];
          std::size_t close = operand.find(delimiter, p + 1);
          if (close == std::string::npos) {
            t.problems.push_back("unclosed string in line " + std::to_string(i + 1));
            break;
          }
          std::string text = operand.substr(p + 1, close - p - 1);
          std::string quoted = (delimiter == '\'' ? "'" : "\"") + text + (delimiter == '\'' ? "'" : "\"");
          if (name == "STRX") {
            emit(".shift " + quoted);
          } else if (!text.empty()) {
            emit(".text " + quoted);
          }
          if (name == "STRZ") emit(".byte 0");
          if (name == "STRA") emit(".byte 13,10");
          p = close + 1;
          if (p >= operand.size() || operand[p] != ',') break;
          ++p;
        }
      } else if (name == "END") {
        if (!label.empty()) t.lines.push_back(label);
        break;
      } else if (name == "TITLE" || name == "PRINT" || name == "FILES" || name == "LIST" || name == "NOLIST" ||
                 name == "PAGE") {
        if (!label.empty()) t.lines.push_back(label);
      } else {
        t.problems.push_back("no translation for ." + name + " in line " + std::to_string(i + 1));
      }
    } else if (rest[0] == '*') {
      std::size_t eq = rest.find('=');
      if (!label.empty()) t.lines.push_back(label);
      t.lines.push_back("* = " + Trim(rest.substr(eq + 1)));
    } else {
      std::string mnemonic = rest.substr(0, 3);
      std::string operand = Trim(rest.substr(3));
      if (!operand.empty() && operand[0] == '`') {
        operand = "@w " + operand.substr(1);
      } else if (operand.size() >= 2 && operand[0] == '@') {
        long count = std::isdigit(static_cast<unsigned char>(operand[2])) ? std::stol(operand.substr(2)) : 0;
        long self = anonymous ? 1 : 0;
        long index = operand[1] == 'F' ? anonymousBefore + self + count : anonymousBefore + self - 1 - count;
        operand = anonymousName(index, i);
      }
      emit(mnemonic + " " + operand);
    }
    if (anonymous) ++anonymousBefore;
  }
  return t;
}

TEST_F(Example, RomImageMatches64tass) {
  fs::path tool = FindOnPath("64tass");
  if (tool.empty()) {
    GTEST_SKIP() << "64tass is not installed (not found on PATH): the example was NOT compared with an "
                    "independent assembler; only the hand-checked bytes were";
  }
  ASSERT_EQ(a.rom.size(), kRomSize);
  std::vector<std::string> source;
  ExpandSource(a.dir, "monitor.orv", source);
  Translation t = TranslateTo64tass(source);
  ASSERT_TRUE(t.problems.empty()) << t.problems.front();

  fs::path work = a.dir / "oracle";
  fs::create_directories(work);
  {
    std::ofstream out(work / "monitor.s");
    for (const std::string& line : t.lines) out << line << "\n";
  }
  std::string command = "cd \"" + work.string() + "\" && \"" + tool.string() +
                        "\" --quiet --nostart -o monitor.bin monitor.s > monitor.txt 2>&1";
  int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << "64tass failed on the translation:\n" << ReadFile(work / "monitor.txt");
  std::vector<uint8_t> oracle = ReadBytes(work / "monitor.bin");

  // 64tass writes from the lowest to the highest byte of code, with the gaps
  // as zeros: $E000 to $FFFF, the same span as the ROM image.
  ASSERT_EQ(oracle.size(), a.rom.size());
  int reported = 0;
  for (std::size_t i = 0; i < oracle.size() && reported < 10; ++i) {
    if (oracle[i] != a.rom[i]) {
      ADD_FAILURE() << "address " << std::hex << std::uppercase << (kRomBase + i) << ": orvik " << int{a.rom[i]}
                    << ", 64tass " << int{oracle[i]};
      ++reported;
    }
  }
}

}  // namespace
