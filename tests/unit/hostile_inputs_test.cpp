// Hostile inputs: each row is one whole run in a fresh directory, with the
// console text, the exit status and every file left that it must give. Every
// run also proves that the sources are unchanged and no work file remains.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "captured_output.h"
#include "driver/driver.h"
#include "test_files.h"
#include "line/run_state.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

struct SourceFile {
  std::string name;
  std::string text;
};

// Something in the run's directory besides the sources, made before the run.
// Names may lead out of it ("../notes.txt" lies beside the run's directory).
struct Entry {
  enum Kind { kSymlink, kHardLink, kFifo, kFile } kind;
  std::string name;
  std::string target;  // what a link leads to; a file's text
};

struct HostileCase {
  std::string name;
  std::vector<SourceFile> sources;
  std::vector<std::string> directories;  // created before the run
  std::vector<std::string> args;         // after the program name
  int status;
  std::string console;
  std::vector<std::string> files;                             // everything left, sorted, directories with '/'
  std::vector<std::pair<std::string, std::string>> contents;  // exact file contents
  std::vector<std::pair<std::string, std::string>> excerpts;  // text a file must hold
};

// Failure messages name the row.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }



struct RunResult {
  int status = -1;
  std::string console;
  std::vector<std::string> files;
  std::vector<std::pair<std::string, std::string>> outputs;  // name, contents
  std::vector<std::string> links;                            // names still symbolic links
  std::vector<std::pair<std::string, std::string>> outside;  // files made outside the run's directory, after it
};

// Runs the assembler in a fresh directory holding `sources`, `directories`
// and `entries`; the directory itself lies in a fresh one of its own.
RunResult RunInFreshDirectory(const std::vector<SourceFile>& sources, const std::vector<std::string>& directories,
                              const std::vector<std::string>& args, const std::vector<Entry>& entries = {}) {
  static int counter = 0;
  fs::path root =
      fs::temp_directory_path() / ("orvik-hostile-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  fs::path dir = root / "run";
  fs::remove_all(root);
  fs::create_directories(dir);
  for (const std::string& d : directories) fs::create_directories(dir / d);
  for (const SourceFile& f : sources) {
    std::ofstream(dir / f.name, std::ios::binary) << f.text;
  }
  for (const Entry& e : entries) {
    switch (e.kind) {
      case Entry::kSymlink: fs::create_symlink(e.target, dir / e.name); break;
      case Entry::kHardLink: fs::create_hard_link(dir / e.target, dir / e.name); break;
      case Entry::kFifo: EXPECT_EQ(mkfifo((dir / e.name).c_str(), 0600), 0) << e.name; break;
      case Entry::kFile: std::ofstream(dir / e.name, std::ios::binary) << e.target; break;
    }
  }

  RunResult r;
  OrvikRun run = RunOrvikIn(dir, args);
  r.status = run.status;
  r.console = run.console;

  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string rel = entry.path().lexically_relative(dir).generic_string();
    r.files.push_back(entry.is_directory() ? rel + "/" : rel);
    if (entry.is_symlink()) r.links.push_back(rel);
    if (entry.is_regular_file()) r.outputs.emplace_back(rel, ReadFile(entry.path()));
  }
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path() != dir && entry.is_regular_file())
      r.outside.emplace_back("../" + entry.path().filename().string(), ReadFile(entry.path()));
  }
  std::sort(r.files.begin(), r.files.end());
  fs::remove_all(root);
  return r;
}

const std::string* Output(const RunResult& r, const std::string& name) {
  for (const auto& o : r.outputs) {
    if (o.first == name) return &o.second;
  }
  return nullptr;
}

// Shows a long text in a failure message by its length and its two ends.
std::string Shorten(const std::string& text) {
  if (text.size() <= 400) return text;
  return text.substr(0, 200) + "\n...[" + std::to_string(text.size()) + " bytes]...\n" + text.substr(text.size() - 200);
}

// `entries` were made before the run; `links` must still be symbolic links after it.
void CheckRun(const HostileCase& c, const RunResult& r, const std::vector<Entry>& entries = {},
              const std::vector<std::string>& links = {}) {
  EXPECT_EQ(r.status, c.status);
  // What the run found in its way is left as it was: links that were not
  // replaced stay links, files outside its directory keep their text.
  EXPECT_EQ(r.links, links);
  for (const Entry& e : entries) {
    if (e.kind != Entry::kFile || e.name.rfind("../", 0) != 0) continue;
    bool found = false;
    for (const auto& o : r.outside) {
      if (o.first != e.name) continue;
      found = true;
      EXPECT_TRUE(o.second == e.target) << e.name << " was changed";
    }
    EXPECT_TRUE(found) << e.name << " is gone";
  }
  EXPECT_TRUE(r.console == c.console) << "console:\n" << Shorten(r.console) << "\nexpected:\n" << Shorten(c.console);
  EXPECT_EQ(r.files, c.files);
  for (const SourceFile& f : c.sources) {
    const std::string* now = Output(r, f.name);
    ASSERT_NE(now, nullptr) << f.name << " is gone";
    EXPECT_TRUE(*now == f.text) << f.name << " was changed";
  }
  for (const auto& want : c.contents) {
    const std::string* got = Output(r, want.first);
    ASSERT_NE(got, nullptr) << want.first << " was not written";
    EXPECT_TRUE(*got == want.second) << "contents of " << want.first << ":\n"
                                     << Shorten(*got) << "\nexpected:\n"
                                     << Shorten(want.second);
  }
  for (const auto& want : c.excerpts) {
    const std::string* got = Output(r, want.first);
    ASSERT_NE(got, nullptr) << want.first << " was not written";
    EXPECT_NE(got->find(want.second), std::string::npos) << want.first << " lacks:\n" << Shorten(want.second);
  }
}

// --- expected texts ---

const std::string kPasses = "pass 1\npass 2\npass 3\npass 4\n";
const std::string kPassesTo2 = "pass 1\npass 2\n";
// The listing's first page starts with the title, the empty line that ends
// it, the empty line added after pass 2 (no TITLE) and the listing's own.
const std::string kListingHead = " prog.orv   Orvik v.1.00a, Dec 21 2026  -- Wed Jan 01 00:00:00 2025\n\n\n\n";
const std::vector<std::string> kCompleted = {"PROG.h65", "PROG.h6x", "PROG.log", "PROG.lst", "prog.orv"};
const std::vector<std::string> kLogOnly = {"PROG.log", "prog.orv"};
const std::vector<std::string> kSourceOnly = {"prog.orv"};

std::string LineError(const std::string& message, int line, const std::string& file, const std::string& text) {
  return "ERROR! " + message + " in line " + std::to_string(line) + " of file " + file + "\n" + text;
}

// A single-page listing: `rows` counted rows after the four of the head,
// the blank closing row, the symbol count, the filling and the footer.
std::string OnePageListing(const std::string& body, int rows, int symbols) {
  int count = 4 + rows + 1;
  return kListingHead + body + "\nNUMBER OF SYMBOLS: " + std::to_string(symbols) + "\n" +
         std::string(static_cast<std::size_t>(56 - count), '\n') + "                              page 1\n\f\n";
}

// One listing row with source line numbers: the tag of a main-file line, the
// address column (empty for none), the code column and the text, no line end.
std::string Row(int line, const std::string& address, const std::string& code, const std::string& text) {
  char tag[16];
  std::snprintf(tag, sizeof tag, " %.6d ", line);
  std::string column = code;
  column.resize(12, ' ');
  return tag + (address.empty() ? std::string(5, ' ') : address + " ") + column + text;
}

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// The raw object lines of one source line's bytes from `address`, 16 to a line.
std::string Records(uint32_t address, const std::vector<int>& bytes) {
  std::string s;
  char text[16];
  for (std::size_t k = 0; k < bytes.size(); k += 16) {
    std::snprintf(text, sizeof text, " %.4X ", static_cast<unsigned>(address + k));
    s += text;
    for (std::size_t i = k; i < bytes.size() && i < k + 16; ++i) {
      std::snprintf(text, sizeof text, "%.2X ", static_cast<unsigned>(bytes[i]));
      s += text;
    }
    s += "\n";
  }
  return s;
}

// Raw object lines of `count` bytes of `byte` from `address`, 16 to a line.
std::string RawRecord(uint32_t address, int count, int byte) {
  return Records(address, std::vector<int>(static_cast<std::size_t>(count), byte));
}

std::string Program(const std::string& body) { return "        .ORG $1000\n" + body + "        .END\n"; }

// --- the table ---

std::vector<HostileCase> Cases() {
  std::vector<HostileCase> t;
  const std::string longText(100000, 'x');

  // An empty source has no line at all: the passes run over nothing and say
  // that END and ORG are missing; the object files are empty.
  t.push_back({"empty_source",
               {{"prog.orv", ""}},
               {},
               {"prog.orv"},
               0,
               "pass 1\npass 2\nWARNING! No .END directive. Assuming End-Of-File.\n"
               "WARNING! No ORG directive.\npass 3\npass 4\n",
               kCompleted,
               {{"PROG.h6x", ""}, {"PROG.h65", ""}},
               {{"PROG.log", "NUMBER OF SOURCE LINES: 0\n"}}});

  // A NUL byte ends the text of its line: the rest of the line is not read.
  t.push_back({"nul_in_label_column",
               {{"prog.orv", Program("\0ABEL   NOP\n        NOP\n"s)}},
               {},
               {"prog.orv"},
               0,
               kPasses,
               kCompleted,
               {{"PROG.h6x", " 1000 EA \n"}},
               {{"PROG.lst", Row(2, "", "", "") + "\n" + Row(3, "1000", "EA", "        NOP\n")}}});
  t.push_back({"nul_in_mnemonic",
               {{"prog.orv", Program("        LD\0A #1\n"s)}},
               {},
               {"prog.orv"},
               1,
               kPassesTo2 + LineError("Invalid opcode or expression", 2, "prog.orv", "        LD\n"),
               kLogOnly,
               {},
               {}});
  t.push_back({"nul_in_operand",
               {{"prog.orv", Program("        LDA #\0 1\n"s)}},
               {},
               {"prog.orv"},
               1,
               kPassesTo2 + LineError("Syntax error", 2, "prog.orv", "        LDA #\n"),
               kLogOnly,
               {},
               {}});
  t.push_back({"nul_in_string",
               {{"prog.orv", Program("        .STR 'A\0B'\n"s)}},
               {},
               {"prog.orv"},
               1,
               kPassesTo2 + LineError("Syntax error", 2, "prog.orv", "        .STR 'A\n"),
               kLogOnly,
               {},
               {}});
  // The character constant then takes the line end that follows the quote.
  t.push_back({"nul_in_character_constant",
               {{"prog.orv", Program("        LDA #'\0'\n"s)}},
               {},
               {"prog.orv"},
               0,
               kPasses,
               kCompleted,
               {{"PROG.h6x", " 1000 A9 0A \n"}},
               {}});
  t.push_back({"nul_in_comment",
               {{"prog.orv", Program("        NOP ; a\0b\n"s)}},
               {},
               {"prog.orv"},
               0,
               kPasses,
               kCompleted,
               {{"PROG.h6x", " 1000 EA \n"}},
               {{"PROG.lst", Row(2, "1000", "EA", "        NOP ; a\n")}}});

  // Lines of 100000 characters. The listing cuts the text to the page width.
  t.push_back({"long_comment_line",
               {{"prog.orv", Program("        NOP ;" + longText + "\n")}},
               {},
               {"prog.orv"},
               0,
               kPasses,
               kCompleted,
               {{"PROG.h6x", " 1000 EA \n"}},
               {{"PROG.lst", Row(2, "1000", "EA", "        NOP ;" + std::string(40, 'x') + "\n")}}});
  t.push_back({"long_label",
               {{"prog.orv", Program(std::string(100000, 'L') + "  NOP\n")}},
               {},
               {"prog.orv"},
               0,
               "pass 1\n WARNING! Label truncated in line 2\npass 2\npass 3\npass 4\n",
               kCompleted,
               {{"PROG.h6x", " 1000 EA \n"}},
               {{"PROG.lst", Row(2, "1000", "EA", std::string(53, 'L') + "\n")}}});
  {
    // Byte and word lists longer than the items their count keeps track of:
    // the later items are found by scanning on, and every one is there.
    std::string list, words;
    std::vector<int> bytes, more = {'A', 'B'}, wordBytes;
    for (int i = 0; i < 100; ++i) {
      list += (i == 0 ? "" : ",") + std::to_string(i);
      bytes.push_back(i);
      more.push_back(i);
    }
    for (int i = 0; i < 70; ++i) {
      words += (i == 0 ? "" : ",") + std::to_string(1000 + i);
      wordBytes.push_back((1000 + i) & 0xFF);
      wordBytes.push_back((1000 + i) >> 8);
    }
    t.push_back({"long_byte_and_word_lists",
                 {{"prog.orv", Program("        .BYTE " + list + "\n        .BYTE 'A','B'," + list + "\n        .WORD " +
                                       words + "\n")}},
                 {},
                 {"prog.orv"},
                 0,
                 kPasses,
                 kCompleted,
                 {{"PROG.h6x", Records(0x1000, bytes) + Records(0x1064, more) + Records(0x10CA, wordBytes)}},
                 {}});
  }
  {
    // Parentheses nest 1000 deep at most; the 1001st is a syntax error, and
    // the evaluation never recurses deeper than that.
    std::string line = "X       .EQU " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n";
    t.push_back({"long_line_of_open_parentheses",
                 {{"prog.orv", Program(line)}},
                 {},
                 {"prog.orv"},
                 1,
                 kPassesTo2 + LineError("Syntax error", 2, "prog.orv", line),
                 kLogOnly,
                 {},
                 {}});
    std::string bytes = "        .BYTE " + std::string(100000, '(') + "\n";
    t.push_back({"long_byte_list_of_open_parentheses",
                 {{"prog.orv", Program(bytes)}},
                 {},
                 {"prog.orv"},
                 1,
                 kPassesTo2 + LineError("Syntax error", 2, "prog.orv", bytes),
                 kLogOnly,
                 {},
                 {}});
  }
  {
    // 50000 binary operators in one expression: evaluated in a loop, not by recursion.
    std::string equ = "X       .EQU 1" + Repeat("+1", 50000) + "\n";
    t.push_back({"long_line_of_binary_operators",
                 {{"prog.orv", Program(equ)}},
                 {},
                 {"prog.orv"},
                 0,
                 kPasses,
                 kCompleted,
                 {{"PROG.h6x", ""}},
                 {{"PROG.lst", Row(2, "", "=(50001)", "X       .EQU 1+1+1+1+1")}}});
    std::string lda = "        LDA 1" + Repeat("+1", 49999) + ",X\n";
    t.push_back({"long_indexed_operand",
                 {{"prog.orv", Program(lda)}},
                 {},
                 {"prog.orv"},
                 0,
                 kPasses,
                 kCompleted,
                 {{"PROG.h6x", " 1000 BD 50 C3 \n"}},
                 {}});
    std::string unary = "        .BYTE " + std::string(100000, '-') + "1\n";
    t.push_back({"long_line_of_unary_operators",
                 {{"prog.orv", Program(unary)}},
                 {},
                 {"prog.orv"},
                 1,
                 kPassesTo2 + LineError("Syntax error", 2, "prog.orv", unary),
                 kLogOnly,
                 {},
                 {}});
  }

  // Line limits of a file: 99999 lines, whatever its length.
  t.push_back({"source_of_200000_lines",
               {{"prog.orv", Repeat("        NOP\n", 200000)}},
               {},
               {"prog.orv"},
               1,
               "ERROR! Too many lines in prog.orv.\n",
               kSourceOnly,
               {},
               {}});
  t.push_back({"include_of_100000_lines",
               {{"prog.orv", Program("        .INCLUDE BIG.INC\n")}, {"BIG.INC", Repeat("        NOP\n", 100000)}},
               {},
               {"prog.orv"},
               1,
               "ERROR! Too many lines in BIG.INC.\n    Called from: prog.orv, line 2.\n",
               {"BIG.INC", "prog.orv"},
               {},
               {}});

  // Include nesting: levels 1 to 9 below the main file.
  t.push_back({"main_file_includes_itself",
               {{"prog.orv", "        .INCLUDE prog.orv\n        .END\n"}},
               {},
               {"prog.orv"},
               1,
               "ERROR! Include files nested too deeply: PROG.ORV.\n    Called from: PROG.ORV, line 1.\n",
               kSourceOnly,
               {},
               {}});
  {
    std::vector<SourceFile> chain = {{"prog.orv", Program("        .INCLUDE L1.INC\n")}};
    std::vector<std::string> left;
    for (int i = 1; i <= 10; ++i) {
      std::string name = "L" + std::to_string(i) + ".INC";
      chain.push_back({name, "        .INCLUDE L" + std::to_string(i + 1) + ".INC\n"});
      left.push_back(name);
    }
    left.push_back("prog.orv");
    std::sort(left.begin(), left.end());
    t.push_back({"include_chain_of_ten_levels",
                 chain,
                 {},
                 {"prog.orv"},
                 1,
                 "ERROR! Include files nested too deeply: L10.INC.\n    Called from: L9.INC, line 1.\n",
                 left,
                 {},
                 {}});
  }

  // Names: the extension is found in the file name, never in a directory
  // part, and a base name as long as the file system allows works.
  for (const std::string dir : {"x.orv", ".orvik"}) {
    std::vector<std::string> left;
    for (const char* name : {"/", "/PROG.h65", "/PROG.h6x", "/PROG.log", "/PROG.lst", "/prog.orv"}) left.push_back(dir + name);
    t.push_back({dir == "x.orv" ? "directory_named_x_orv" : "directory_named_orvik",
                 {{dir + "/prog.orv", Program("        NOP\n")}},
                 {dir},
                 {dir + "/prog.orv"},
                 0,
                 kPasses,
                 left,
                 {{dir + "/PROG.h6x", " 1000 EA \n"}},
                 {}});
  }
  {
    // 250 characters and ".lst" is 254; the temporary name of each output is
    // cut to fit the limit of 255.
    const std::string stem(250, 'p');
    const std::string base(250, 'P');
    std::vector<std::string> left = {base + ".h65", base + ".h6x", base + ".hex", base + ".log", base + ".lst",
                                     stem + ".orv"};
    t.push_back({"base_name_of_250_characters",
                 {{stem + ".orv", Program("        NOP\n        .FILES INTHEX\n")}},
                 {},
                 {stem + ".orv"},
                 0,
                 kPasses,
                 left,
                 {{base + ".h6x", " 1000 EA \n"}, {base + ".hex", ":01100000EA05\n:00000001FF"}},
                 {}});
  }

  // Directories where files are expected.
  t.push_back({"include_name_is_a_directory",
               {{"prog.orv", Program("        .INCLUDE SUBDIR\n")}},
               {"SUBDIR"},
               {"prog.orv"},
               1,
               "ERROR! Unable to open SUBDIR.\n    Called from: prog.orv, line 2.\n",
               {"SUBDIR/", "prog.orv"},
               {},
               {}});
  t.push_back({"source_is_a_directory",
               {},
               {"prog.orv"},
               {"prog.orv"},
               1,
               "Unable to open prog.orv.\n",
               {"prog.orv/"},
               {},
               {}});
  const std::string simple = Program("START   LDA #1\n        .FILES BIN=16\n");
  t.push_back({"work_file_name_is_a_directory",
               {{"prog.orv", simple}},
               {"PROG.aux"},
               {"prog.orv"},
               1,
               "Unable to create PROG.aux.\n",
               {"PROG.aux/", "prog.orv"},
               {},
               {}});
  t.push_back({"log_name_is_a_directory",
               {{"prog.orv", simple}},
               {"PROG.log"},
               {"prog.orv"},
               1,
               "Unable to create PROG.log.\n",
               {"PROG.log/", "prog.orv"},
               {},
               {}});
  t.push_back({"listing_name_is_a_directory",
               {{"prog.orv", simple}},
               {"PROG.lst"},
               {"prog.orv"},
               1,
               kPasses + "Unable to create PROG.lst.\n",
               {"PROG.bin", "PROG.h65", "PROG.h6x", "PROG.log", "PROG.lst/", "prog.orv"},
               {{"PROG.h6x", " 1000 A9 01 \n"}, {"PROG.h65", "1000 A9 01 "}},
               {{"PROG.log", "NUMBER OF CPU INSTRUCTIONS: 1\n"}}});
  t.push_back({"rom_image_name_is_a_directory",
               {{"prog.orv", simple}},
               {"PROG.bin"},
               {"prog.orv"},
               1,
               kPasses + "Unable to create PROG.bin.\n",
               {"PROG.bin/", "PROG.h65", "PROG.h6x", "PROG.log", "PROG.lst", "prog.orv"},
               {{"PROG.h65", "1000 A9 01 "}},
               {}});
  t.push_back({"cross_reference_name_is_a_directory",
               {{"prog.orv", Program("START   LDA #1\n        .FILES XREF\n")}},
               {"PROG.xrf"},
               {"prog.orv"},
               1,
               kPasses + "Unable to create PROG.xrf.\n",
               {"PROG.h65", "PROG.h6x", "PROG.log", "PROG.lst", "PROG.xrf/", "prog.orv"},
               {},
               {}});

  // Sizes beyond what a line can hold.
  t.push_back({"fill_of_100000_bytes",
               {{"prog.orv", Program("        .FILL 100000,0\n")}},
               {},
               {"prog.orv"},
               1,
               kPassesTo2 + LineError("Wrong size for type", 2, "prog.orv", "        .FILL 100000,0\n"),
               kLogOnly,
               {},
               {}});
  {
    // ALIGN produces every fill byte it needs: 65535 of them from 0001 here.
    std::string source = "        .ORG $0000\n        NOP\n        .ALIGN $10000,0\n        NOP\n        .END\n";
    std::string raw = " 0000 EA \n" + RawRecord(0x0001, 65535, 0x00) + " 10000 EA \n";
    std::string dump = "0000 EA " + Repeat("00 ", 15);
    for (uint32_t row = 0x0010; row <= 0xFFF0; row += 16) {
      char head[8];
      std::snprintf(head, sizeof head, "\n%.4X ", row);
      dump += head + Repeat("00 ", 16);
    }
    dump += "\n0000 EA ";
    t.push_back({"align_to_64k_with_fill",
                 {{"prog.orv", source}},
                 {},
                 {"prog.orv"},
                 0,
                 kPasses,
                 kCompleted,
                 {{"PROG.h6x", raw}, {"PROG.h65", dump}},
                 {{"PROG.lst", Row(3, "0001", "00 00 00 00", "        .ALIGN $10000,0\n        0005 00 00 00 00 \n")},
                  {"PROG.lst", "        FFFD 00 00 00 \n" + Row(4, "10000", "EA", "        NOP\n")},
                  {"PROG.log", "NUMBER OF LISTING LINES: 16388\n"}}});
    t.push_back({"align_fill_beyond_64k",
                 {{"prog.orv", "        .ORG $0000\n        NOP\n        .ALIGN $20000,0\n        .END\n"}},
                 {},
                 {"prog.orv"},
                 1,
                 kPassesTo2 + LineError("Wrong size for type", 3, "prog.orv", "        .ALIGN $20000,0\n"),
                 kLogOnly,
                 {},
                 {}});
  }

  // Addresses below 0 and above FFFF, in every output.
  {
    std::string source =
        "        .ORG -1\nFIRST   NOP\nSECOND  NOP\n        .FILES INTHEX,MOTSREC,MOSHEX,XREF,BIN=4\n        .END\n";
    std::string listing = Row(1, "FFFFFFFF", "", "        .ORG -1\n") + Row(2, "FFFFFFFF", "EA", "FIRST   NOP\n") +
                          Row(3, "0000", "EA", "SECOND  NOP\n") +
                          Row(4, "", "", "        .FILES INTHEX,MOTSREC,MOSHEX,XREF,BIN=4\n") +
                          Row(5, "", "", "        .END\n");
    // The dump takes the address modulo 65536; the image counts from the
    // lowest address, -1, so the byte at FFFF falls outside it.
    t.push_back({"origin_minus_one",
                 {{"prog.orv", source}},
                 {},
                 {"prog.orv"},
                 0,
                 kPasses,
                 {"PROG.bin", "PROG.h65", "PROG.h6x", "PROG.hex", "PROG.log", "PROG.lst", "PROG.mos", "PROG.mot",
                  "PROG.xrf", "prog.orv"},
                 {{"PROG.h6x", " FFFFFFFF EA \n 0000 EA \n"},
                  {"PROG.h65", "FFFF EA \n0000 EA "},
                  {"PROG.hex", ":01FFFF00EA17\n:01000000EA15\n:00000001FF"},
                  {"PROG.mot", "S104FFFFEA13\nS1040000EA11\nS9030000FC"},
                  {"PROG.mos", ";01FFFFEA02E9\n;010000EA00EB\n;00\n"},
                  {"PROG.bin", "\x00\xEA\x00\x00"s},
                  {"PROG.lst", OnePageListing(listing, 5, 2)}},
                 {{"PROG.log", "OK\n\nROMSIZE = 4, LOROM = -1, HIROM = 0\nNUMBER OF SOURCE LINES: 5\n"},
                  {"PROG.xrf",
                   " 00000  FIRST      = 65535 ($FFFF)      2*   ---\n"
                   " 00001  SECOND     = 0     ($0000)      3*   ---\n"}}});
  }
  {
    std::string source =
        "        .ORG $1000\n        .DS -70000\nLOW     NOP\n        .FILES INTHEX,MOTSREC,MOSHEX,XREF,BIN=1\n"
        "        .END\n";
    std::string listing = Row(1, "1000", "", "        .ORG $1000\n") + Row(2, "1000", "", "        .DS -70000\n") +
                          Row(3, "FFFEFE90", "EA", "LOW     NOP\n") +
                          Row(4, "", "", "        .FILES INTHEX,MOTSREC,MOSHEX,XREF,BIN=1\n") +
                          Row(5, "", "", "        .END\n");
    t.push_back(
        {"reserve_minus_70000",
         {{"prog.orv", source}},
         {},
         {"prog.orv"},
         1,
         kPasses + "ROMSIZE = 1, LOROM = -65904, HIROM = 0\nWARNING! Program length exceeds ROM size.\n",
         {"PROG.h65", "PROG.h6x", "PROG.hex", "PROG.log", "PROG.lst", "PROG.mos", "PROG.mot", "PROG.xrf", "prog.orv"},
         {{"PROG.h6x", " FFFEFE90 EA \n"},
          {"PROG.h65", "FE90 EA "},
          {"PROG.hex", ":01FE9000EA87\n:00000001FF"},
          {"PROG.mot", "S104FE90EA83\nS9030000FC"},
          {"PROG.mos", ";01FE90EA0279\n;00\n"},
          {"PROG.lst", OnePageListing(listing, 5, 1)}},
         {{"PROG.log",
           "OK\n\nROMSIZE = 1, LOROM = -65904, HIROM = 0\n\n    WARNING! Program length exceeds ROM size.\n"},
          {"PROG.log", "NUMBER OF ASSEMBLER WARNINGS: 1\n"},
          {"PROG.xrf", " 00000  LOW        = 65168 ($FE90)      3*   ---\n"}}});
  }
  {
    std::string source =
        "        .ORG $FFF0\n"
        "TOP     .BYTE 0,1,2,3,4,5,6,7\n"
        "        .BYTE 8,9,10,11,12,13,14,15,16,17,18,19\n"
        "NEXT    NOP\n"
        "        .FILES INTHEX,MOTSREC,MOSHEX,XREF,BIN=21\n"
        "        .END\n";
    std::string listing =
        Row(1, "FFF0", "", "        .ORG $FFF0\n") + Row(2, "FFF0", "00 01 02 03", "TOP     .BYTE 0,1,2,3,4,5,6,7\n") +
        "        FFF4 04 05 06 07 \n" +
        Row(3, "FFF8", "08 09 0A 0B", "        .BYTE 8,9,10,11,12,13,14,15,16,17,18,19\n") +
        "        FFFC 0C 0D 0E 0F \n"
        "        10000 10 11 12 13 \n" +
        Row(4, "10004", "EA", "NEXT    NOP\n") + Row(5, "", "", "        .FILES INTHEX,MOTSREC,MOSHEX,XREF,BIN=21\n") +
        Row(6, "", "", "        .END\n");
    // A dump row that runs on past FFFF starts at 10000; a record there
    // starts a new row at its address modulo 65536, which the image then
    // places before its lowest address: the NOP is not in it.
    t.push_back(
        {"code_above_ffff",
         {{"prog.orv", source}},
         {},
         {"prog.orv"},
         0,
         kPasses,
         {"PROG.bin", "PROG.h65", "PROG.h6x", "PROG.hex", "PROG.log", "PROG.lst", "PROG.mos", "PROG.mot", "PROG.xrf",
          "prog.orv"},
         {{"PROG.h6x", " FFF0 00 01 02 03 04 05 06 07 \n FFF8 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 \n 10004 EA \n"},
          {"PROG.h65", "FFF0 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n10000 10 11 12 13 \n0004 EA "},
          {"PROG.hex", ":10FFF000000102030405060708090A0B0C0D0E0F89\n:0400000010111213B6\n:01000400EA11\n:00000001FF"},
          {"PROG.mot", "S113FFF0000102030405060708090A0B0C0D0E0F85\nS107000010111213B2\nS1040004EA0D\nS9030000FC"},
          {"PROG.mos", ";10FFF0000102030405060708090A0B0C0D0E0F0277\n;04000010111213004A\n;010004EA00EF\n;00\n"},
          {"PROG.bin", "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x00"s},
          {"PROG.lst", OnePageListing(listing, 9, 2)}},
         {{"PROG.log", "ROMSIZE = 21, LOROM = 65520, HIROM = 65540\n"},
          {"PROG.xrf",
           " 00000  NEXT       = 4     ($0004)      4*   ---\n"
           " 00001  TOP        = 65520 ($FFF0)      2*   ---\n"}}});
  }

  // ROM sizes outside 1 to 32768.
  auto rom = [](const std::string& size) {
    return "        .ORG $C000\n        NOP\n        .FILES BIN=" + size + "\n        .END\n";
  };
  const std::string tooLong = "WARNING! Program length exceeds ROM size.\n";
  t.push_back({"romsize_zero",
               {{"prog.orv", rom("0")}},
               {},
               {"prog.orv"},
               1,
               kPasses + "ROMSIZE = 0, LOROM = 49152, HIROM = 49152\n" + tooLong,
               kCompleted,
               {},
               {}});
  t.push_back({"romsize_zero_without_code",
               {{"prog.orv", "        .FILES BIN=0\n        .ORG $C000\n        .END\n"}},
               {},
               {"prog.orv"},
               0,
               kPasses,
               {"PROG.bin", "PROG.h65", "PROG.h6x", "PROG.log", "PROG.lst", "prog.orv"},
               {{"PROG.bin", ""}},
               {{"PROG.log", "ROMSIZE = 0, LOROM = 65535, HIROM = 0\n"}}});
  t.push_back({"romsize_negative",
               {{"prog.orv", rom("-5")}},
               {},
               {"prog.orv"},
               1,
               kPasses + "ROMSIZE = -5, LOROM = 49152, HIROM = 49152\n" + tooLong,
               kCompleted,
               {},
               {}});
  t.push_back(
      {"romsize_32769",
       {{"prog.orv", rom("32769")}},
       {},
       {"prog.orv"},
       1,
       kPasses + "WARNING! ROM size exceeds 32768.\n",
       kCompleted,
       {},
       {{"PROG.log", "ROMSIZE = 32769, LOROM = 49152, HIROM = 49152\n\n    WARNING! ROM size exceeds 32768.\n"}}});
  t.push_back({"romsize_largest_integer",
               {{"prog.orv", rom("$7FFFFFFF")}},
               {},
               {"prog.orv"},
               1,
               kPasses + "WARNING! ROM size exceeds 32768.\n",
               kCompleted,
               {},
               {}});

  // Capacities are limits, not allocations.
  {
    std::string source =
        "        .ORG $C000\n@       NOP\nSTART   BNE @B\n        BNE @F\n@       JMP START\n        .END\n";
    t.push_back({"largest_capacities",
                 {{"prog.orv", source}},
                 {},
                 {"-s=2147483647", "-a=2147483647", "prog.orv"},
                 0,
                 kPasses,
                 kCompleted,
                 {{"PROG.h6x", " C000 EA \n C001 D0 FD \n C003 D0 00 \n C005 4C 01 C0 \n"}},
                 {{"PROG.log", "NUMBER OF ANONYMOUS LABELS: 2\n"}}});
  }

  // Every operator at the ends of the 32-bit range: each item is 1 when the
  // wrapped result is the expected one.
  {
    std::string source =
        "        .ORG $C000\n"
        "        .BYTE $7FFFFFFF+1 EQ $80000000, $80000000-1 EQ $7FFFFFFF, $7FFFFFFF+$7FFFFFFF EQ -2\n"
        "        .BYTE $10000*$10000 EQ 0, $7FFFFFFF*$7FFFFFFF EQ 1, $80000000*-1 EQ $80000000\n"
        "        .BYTE $80000000/-1 EQ $80000000, $80000000 % -1 EQ 0, $80000000 % 3 EQ -2, -7/2 EQ -3\n"
        "        .BYTE -$80000000 EQ $80000000, -2147483648 EQ $80000000\n"
        "        .BYTE 1 SHL 31 EQ $80000000, 1 SHL 32 EQ 1, 3 SHL 63 EQ $80000000, $80000000 SHR 31 EQ -1\n"
        "        .BYTE -1 SHR 32 EQ -1, $40000000 SHR -1 EQ 0, 1 SHL -1 EQ $80000000\n"
        "        .BYTE ~$80000000 EQ $FFFF, <$80000000 EQ 0, >$80000000 EQ -8388608, NOT $80000000 EQ 0\n"
        "        .BYTE 4294967296 EQ 0, 4294967297 EQ 1, 99999999999 EQ 1215752191, $123456789 EQ $23456789\n"
        "        .BYTE %100000000000000000000000000000000 EQ 0, %10000000000000000000000000000000 EQ $80000000\n"
        "        .BYTE %12 EQ 4, $80000000 < 0, $7FFFFFFF GT $80000000, ($80000000 | 1) EQ -2147483647\n"
        "        .BYTE ($80000000 ^ -1) EQ $7FFFFFFF, ($80000000 & -1) EQ $80000000, $80000000 AND -1\n"
        "        .BYTE 0 OR $80000000, $80000000 XOR 0, $80000000 NEQ $7FFFFFFF+1 EQ 0\n"
        "        .BYTE $80000000 LE $80000000, $80000000 GE $80000000\n"
        "        .END\n";
    std::string raw =
        " C000 01 01 01 \n C003 01 01 01 \n C006 01 01 01 01 \n C00A 01 01 \n C00C 01 01 01 01 \n"
        " C010 01 01 01 \n C013 01 01 01 01 \n C017 01 01 01 01 \n C01B 01 01 \n C01D 01 01 01 01 \n"
        " C021 01 01 01 \n C024 01 01 01 \n C027 01 01 \n";
    t.push_back({"expressions_overflowing_every_operator",
                 {{"prog.orv", source}},
                 {},
                 {"prog.orv"},
                 0,
                 kPasses,
                 kCompleted,
                 {{"PROG.h6x", raw}},
                 {}});
  }

  // 1000 lines that fail in pass 4 only: six are reported, then the pass
  // gives up; the run completes, writes every output and fails: no "OK"
  // closes pass 4 in the log and the status is 1.
  {
    std::string source = "        .ORG $C000\n" + Repeat("        BNE @F\n", 1000) + "        .END\n";
    std::string console = kPasses;
    for (int line = 2; line <= 7; ++line)
      console += LineError("Symbol not found", line, "prog.orv", "        BNE @F\n");
    console += "Aborting assembly. Too many errors.\n";
    t.push_back({"thousand_errors_in_pass_4",
                 {{"prog.orv", source}},
                 {},
                 {"prog.orv"},
                 1,
                 console,
                 kCompleted,
                 {{"PROG.h6x", ""}, {"PROG.h65", ""}},
                 {{"PROG.log",
                   "\n    ERROR! Symbol not found in line 7 of file prog.orv\n        BNE @F\n"
                   "NUMBER OF SOURCE LINES: 7\nNUMBER OF LISTING LINES: 7\n"}}});
  }
  return t;
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, GivesItsMessageStatusAndFiles) {
  const HostileCase& c = GetParam();
  RunResult r = RunInFreshDirectory(c.sources, c.directories, c.args);
  CheckRun(c, r);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Only regular files are read: a device would give a line that never ends,
// and a pipe could block the run.
TEST(HostileInput, DevicesAreNotRead) {
  HostileCase include{"include_of_a_device",
                      {{"prog.orv", Program("        .INCLUDE /dev/zero\n")}},
                      {},
                      {"prog.orv"},
                      1,
                      "ERROR! Unable to open /DEV/ZERO.\n    Called from: prog.orv, line 2.\n",
                      kSourceOnly,
                      {},
                      {}};
  CheckRun(include, RunInFreshDirectory(include.sources, {}, include.args));

  HostileCase source{"source_is_a_device", {}, {}, {"prog.orv"}, 1, "Unable to open prog.orv.\n", kSourceOnly, {}, {}};
  const std::vector<Entry> device = {{Entry::kSymlink, "prog.orv", "/dev/zero"}};
  CheckRun(source, RunInFreshDirectory({}, {}, source.args, device), device, {"prog.orv"});
}

// Bytes 128 to 255 belong to no character class: as the first character of a
// line, in a mnemonic, after a label or in an expression they are refused;
// in a string, a character constant or a comment they are data.
TEST(HostileInput, EveryHighByteInEveryPositionOfALine) {
  for (int b = 128; b <= 255; ++b) {
    const std::string c(1, static_cast<char>(b));
    struct Position {
      const char* where;
      std::string line;
      int status;
      const char* message;  // for status 1
      std::string raw;      // for status 0
    };
    char code[4];
    std::snprintf(code, sizeof code, "%.2X", b);
    const Position positions[] = {
        {"label column", c + "ABEL   NOP\n", 1, "Invalid opcode or expression", ""},
        {"inside a label", "LAB" + c + "    NOP\n", 1, "Invalid opcode or expression", ""},
        {"mnemonic", "        LD" + c + " #1\n", 1, "Invalid opcode or expression", ""},
        {"operand", "        LDA " + c + "\n", 1, "Syntax error", ""},
        {"string", "        .STR '" + c + c + "'\n", 0, nullptr, " 1000 " + std::string(code) + " " + code + " \n"},
        {"character constant", "        LDA #'" + c + "'\n", 0, nullptr, " 1000 A9 " + std::string(code) + " \n"},
        {"comment", "        NOP ; " + c + "\n", 0, nullptr, " 1000 EA \n"},
    };
    for (const Position& p : positions) {
      SCOPED_TRACE(std::string(p.where) + ", byte " + std::to_string(b));
      HostileCase hc;
      hc.sources = {{"prog.orv", Program(p.line)}};
      hc.status = p.status;
      if (p.status == 0) {
        hc.console = kPasses;
        hc.files = kCompleted;
        hc.contents = {{"PROG.h6x", p.raw}};
      } else {
        hc.console = kPassesTo2 + LineError(p.message, 2, "prog.orv", p.line);
        hc.files = kLogOnly;
      }
      RunResult r = RunInFreshDirectory(hc.sources, {}, {"prog.orv"});
      CheckRun(hc, r);
    }
  }
}

// --- the surroundings of a run: links, FIFOs, inputs named like outputs ---

// A run whose directory holds more than its sources before it starts.
struct SurroundingsCase {
  HostileCase run;
  std::vector<Entry> entries;
  std::vector<std::string> links;  // names still symbolic links after the run
};

void PrintTo(const SurroundingsCase& c, std::ostream* os) { *os << c.run.name; }

std::vector<SurroundingsCase> SurroundingsCases() {
  std::vector<SurroundingsCase> t;
  const std::string program = Program("START   LDA #1\n        .FILES INTHEX,MOTSREC\n");
  const std::vector<std::string> all = {"PROG.h65", "PROG.h6x", "PROG.hex", "PROG.log",
                                        "PROG.lst", "PROG.mot", "prog.orv"};
  const std::string intel = ":02100000A90144\n:00000001FF";
  const std::string motorola = "S1051000A90140\nS9030000FC";
  const std::string isSource = ": it is one of the sources.\n";
  const Entry notes{Entry::kFile, "../notes.txt", "notes that are not the run's\n"};

  // Links and hard links to the source: nothing is ever written to it.
  t.push_back({{"output_link_to_source", {{"prog.orv", program}}, {}, {"prog.orv"}, 1,
                kPasses + "Unable to create PROG.lst" + isSource, all, {{"PROG.hex", intel}}, {}},
               {{Entry::kSymlink, "PROG.lst", "prog.orv"}},
               {"PROG.lst"}});
  t.push_back({{"output_hard_link_to_source", {{"prog.orv", program}}, {}, {"prog.orv"}, 1,
                kPasses + "Unable to create PROG.mot" + isSource, all, {{"PROG.mot", program}}, {}},
               {{Entry::kHardLink, "PROG.mot", "prog.orv"}},
               {}});
  t.push_back({{"work_file_link_to_source", {{"prog.orv", program}}, {}, {"prog.orv"}, 1,
                "Unable to create PROG.aux" + isSource, {"PROG.aux", "prog.orv"}, {}, {}},
               {{Entry::kSymlink, "PROG.aux", "prog.orv"}},
               {"PROG.aux"}});
  t.push_back({{"log_link_to_source", {{"prog.orv", program}}, {}, {"prog.orv"}, 1,
                "Unable to create PROG.log" + isSource, {"PROG.log", "prog.orv"}, {}, {}},
               {{Entry::kSymlink, "PROG.log", "prog.orv"}},
               {"PROG.log"}});
  // The same for an included file, and for an include that is simply named like an output.
  const std::string including = Program("        .INCLUDE DEFS.INC\n        .FILES INTHEX,MOTSREC\n");
  const SourceFile defs{"DEFS.INC", "START   LDA #1\n"};
  std::vector<std::string> withDefs = all;
  withDefs.insert(withDefs.begin(), "DEFS.INC");
  t.push_back({{"output_link_to_include", {{"prog.orv", including}, defs}, {}, {"prog.orv"}, 1,
                kPasses + "Unable to create PROG.hex" + isSource, withDefs, {{"PROG.mot", motorola}}, {}},
               {{Entry::kSymlink, "PROG.hex", "DEFS.INC"}},
               {"PROG.hex"}});
  t.push_back({{"output_hard_link_to_include", {{"prog.orv", including}, defs}, {}, {"prog.orv"}, 1,
                kPasses + "Unable to create PROG.hex" + isSource, withDefs, {{"PROG.hex", defs.text}}, {}},
               {{Entry::kHardLink, "PROG.hex", "DEFS.INC"}},
               {}});
  t.push_back({{"include_named_like_an_output",
                {{"prog.orv", Program("        .INCLUDE PROG.hex\n        .FILES INTHEX,MOTSREC\n")},
                 {"PROG.hex", "START   LDA #1\n"}},
                {},
                {"prog.orv"},
                1,
                kPasses + "Unable to create PROG.hex" + isSource,
                all,
                {{"PROG.mot", motorola}},
                {}},
               {},
               {}});
  // A link to any other file is replaced by the new file; what it led to is untouched.
  t.push_back({{"output_link_to_unrelated_file", {{"prog.orv", program}}, {}, {"prog.orv"}, 0, kPasses, all,
                {{"PROG.mot", motorola}, {"PROG.hex", intel}}, {}},
               {notes, {Entry::kSymlink, "PROG.mot", "../notes.txt"}},
               {}});
  t.push_back({{"output_hard_link_to_unrelated_file", {{"prog.orv", program}}, {}, {"prog.orv"}, 0, kPasses, all,
                {{"PROG.hex", intel}}, {{"PROG.lst", "START   LDA #1\n"}}},
               {notes, {Entry::kHardLink, "PROG.lst", "../notes.txt"}},
               {}});
  t.push_back({{"work_file_link_to_unrelated_file", {{"prog.orv", program}}, {}, {"prog.orv"}, 0, kPasses, all,
                {{"PROG.hex", intel}}, {}},
               {notes, {Entry::kSymlink, "PROG.aux", "../notes.txt"}},
               {}});
  t.push_back({{"stale_work_file", {{"prog.orv", program}}, {}, {"prog.orv"}, 0, kPasses, all, {{"PROG.hex", intel}}, {}},
               {{Entry::kFile, "PROG.aux", "left by a run that was killed\n"}},
               {}});
  t.push_back({{"dangling_output_link", {{"prog.orv", program}}, {}, {"prog.orv"}, 0, kPasses, all,
                {{"PROG.hex", intel}}, {{"PROG.lst", "START   LDA #1\n"}}},
               {{Entry::kSymlink, "PROG.lst", "nowhere.txt"}},
               {}});
  // A FIFO is never opened: no run waits for a reader.
  t.push_back({{"output_name_is_a_fifo", {{"prog.orv", program}}, {}, {"prog.orv"}, 1,
                kPasses + "Unable to create PROG.lst.\n", all, {{"PROG.hex", intel}}, {}},
               {{Entry::kFifo, "PROG.lst", ""}},
               {}});
  t.push_back({{"work_file_name_is_a_fifo", {{"prog.orv", program}}, {}, {"prog.orv"}, 1,
                "Unable to create PROG.aux.\n", {"PROG.aux", "prog.orv"}, {}, {}},
               {{Entry::kFifo, "PROG.aux", ""}},
               {}});

  // A read error is not the end of the file.
  if (fs::exists("/proc/self/mem")) {
    t.push_back({{"include_read_error", {{"prog.orv", Program("        .INCLUDE /proc/self/mem\n")}}, {}, {"prog.orv"}, 1,
                  "ERROR! Unable to read /PROC/SELF/MEM.\n    Called from: prog.orv, line 2.\n", kSourceOnly, {}, {}},
                 {},
                 {}});
    t.push_back({{"source_read_error", {}, {}, {"prog.orv"}, 1, "ERROR! Unable to read prog.orv.\n", kSourceOnly, {}, {}},
                 {{Entry::kSymlink, "prog.orv", "/proc/self/mem"}},
                 {"prog.orv"}});
  }

  // Includes that fan out stop at 16,777,215 expanded lines: the 20th line of
  // B.INC, included from line 877 of the 799th A.INC, would be one more.
  t.push_back({{"includes_that_fan_out",
                {{"prog.orv", Repeat("        .INCLUDE A.INC\n", 1000)},
                 {"A.INC", Repeat("        .INCLUDE B.INC\n", 1000)},
                 {"B.INC", std::string(20, '\n')}},
                {},
                {"prog.orv"},
                1,
                "ERROR! Source too large after including B.INC.\n    Called from: A.INC, line 877.\n",
                {"A.INC", "B.INC", "prog.orv"},
                {},
                {}},
               {},
               {}});
  // One page of 2^31 rows asks for a listing of more than 1 GiB: the listing
  // fails like a full disk, the other files are written.
  t.push_back({{"page_of_two_billion_rows", {{"prog.orv", Program("        .PRINT ROWS=2147483647\n        .PAGE\n        NOP\n")}},
                {}, {"prog.orv"}, 1, kPasses + "Unable to create PROG.lst.\n",
                {"PROG.h65", "PROG.h6x", "PROG.log", "prog.orv"}, {{"PROG.h6x", " 1000 EA \n"}}, {}},
               {},
               {}});
  return t;
}

class Surroundings : public ::testing::TestWithParam<SurroundingsCase> {};

TEST_P(Surroundings, NothingIsWrittenOntoAnInputOrThroughALink) {
  const SurroundingsCase& c = GetParam();
  RunResult r = RunInFreshDirectory(c.run.sources, c.run.directories, c.run.args, c.entries);
  CheckRun(c.run, r, c.entries, c.links);
}

INSTANTIATE_TEST_SUITE_P(Table, Surroundings, ::testing::ValuesIn(SurroundingsCases()),
                         [](const ::testing::TestParamInfo<SurroundingsCase>& info) { return info.param.run.name; });

// The object code a run keeps is bounded; past the bound the run ends as
// when memory runs out. (The bound is lowered here; it is 512 MiB.)
TEST(HostileInput, ObjectCodeBeyondItsBoundEndsTheRun) {
  EXPECT_EQ(AssemblyState{}.object.maxBytes, kMaxObjectBytes);
  fs::path dir = fs::temp_directory_path() / ("orvik-object-bound-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string source = Program(Repeat("        .FILL 256,$EA\n", 20));
  std::ofstream(dir / "prog.orv", std::ios::binary) << source;
  fs::path before = fs::current_path();
  fs::current_path(dir);
  AssemblyState state;
  CaptureOutput(state.shared.console);
  state.object.maxBytes = 4096;  // 16 of the 20 lines fit
  const char* argv[] = {"orvik", "prog.orv"};
  int status = RunAssembler(state, 2, argv, nullptr);
  fs::current_path(before);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(CapturedText(state.shared.console), kPasses + "ERROR! Not enough memory.\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, kLogOnly);
  std::string log = ReadFile((dir / "PROG.log").string());
  EXPECT_NE(log.find("Pass 4: \n    ERROR! Not enough memory.\n"), std::string::npos) << log;
  fs::remove_all(dir);
}

// SOURCE_DATE_EPOCH fixes the title's time stamp when it is a number of
// seconds, blanks around it allowed; anything else, and an instant whose
// year an int cannot hold, gives the time of the run.
TEST(HostileInput, SourceDateEpochValues) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string runYear = std::to_string(local.tm_year + 1900);
  const struct {
    const char* value;
    const char* stamp;  // nullptr: the time of the run
  } cases[] = {
      {"1735689600", "Wed Jan 01 00:00:00 2025"},
      {" 1735689600 ", "Wed Jan 01 00:00:00 2025"},
      {"\t1735689600\n", "Wed Jan 01 00:00:00 2025"},
      {"-1", "Wed Dec 31 23:59:59 1969"},
      {"253402300800", "Sat Jan 01 00:00:00 10000"},
      {"67767976233532800", nullptr},
      {"1735689600x", nullptr},
      {"1 2", nullptr},
      {"", nullptr},
  };
  fs::path dir = fs::temp_directory_path() / ("orvik-epoch-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "prog.orv", std::ios::binary) << Program("        NOP\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("SOURCE_DATE_EPOCH=\"") + c.value + "\"");
    EXPECT_EQ(RunOrvikIn(dir, {"prog.orv"}, "", c.value).status, 0);
    std::string log = ReadFile((dir / "PROG.log").string());
    std::string title = log.substr(0, log.find('\n'));
    const std::string head = " prog.orv   Orvik v.1.00a, Dec 21 2026  -- ";
    ASSERT_EQ(title.substr(0, head.size()), head);
    std::string stamp = title.substr(head.size());
    if (c.stamp != nullptr) {
      EXPECT_EQ(stamp, c.stamp);
    } else {
      ASSERT_GE(stamp.size(), 24u) << stamp;
      EXPECT_EQ(stamp.substr(20), runYear) << stamp;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
