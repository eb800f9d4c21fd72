// The work file in memory: line tags written and read back, each line's text prepared, the cursor of a pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "captured_output.h"
#include "common/outfile.h"
#include "common/state.h"
#include "source/work_file.h"
#include "line/run_state.h"

namespace {

// The work file's text as it is written to disk.
std::string WorkText(const WorkFile& work) {
  OutFile out;
  CaptureOutput(out);
  WriteWorkText(out, work);
  return CapturedText(out);
}

// Each line's tag becomes the current line's; the deepest level only rises,
// and each level keeps the number of its own last line.
TEST(LineTag, AppliedLineByLine) {
  WorkFile work;
  AppendWorkLine(work, 3, 2, "x\n", 2);
  AppendWorkLine(work, 1, 7, "x\n", 2);
  AppendWorkLine(work, 0, 5, "x\n", 2);
  EXPECT_EQ(WorkText(work), "i300002 x\ni100007 x\n 000005 x\n");
  EndWorkLines(work);
  auto state = std::make_unique<AssemblyState>();
  WorkCursor cursor;
  PassLine line;
  auto next = [&] {
    if (!NextWorkLine(work, cursor, line)) return false;
    EnterLine(state->shared, line);
    return true;
  };
  ASSERT_TRUE(next());
  EXPECT_EQ(state->shared.includeLevel, 3);
  EXPECT_EQ(state->shared.sourceLineNumber, 2);
  ASSERT_TRUE(next());
  EXPECT_EQ(state->shared.includeLevel, 1);
  EXPECT_EQ(state->shared.maxIncludeLevel, 3);
  ASSERT_TRUE(next());
  EXPECT_EQ(state->shared.includeLevel, 0);
  EXPECT_EQ(state->shared.maxIncludeLevel, 3);
  EXPECT_EQ(state->shared.sourceLineNumber, 5);
  EXPECT_EQ(state->shared.levelLineNumbers[3], 2);
  EXPECT_EQ(state->shared.levelLineNumbers[1], 7);
  EXPECT_EQ(state->shared.levelLineNumbers[0], 5);
  EXPECT_FALSE(next());
}

// The two tag forms, " %.6d " and "i%1d%.5d ".
TEST(LineTag, WrittenInBothForms) {
  const struct {
    int level;
    int32_t number;
    const char* tag;
  } cases[] = {{0, 1, " 000001 "},   {0, 12, " 000012 "},   {0, 99999, " 099999 "}, {0, 45078, " 045078 "},
               {2, 34, "i200034 "},   {9, 1, "i900001 "},    {1, 99999, "i199999 "}, {3, 10203, "i310203 "}};
  for (const auto& c : cases) {
    char tag[kLineTagLength + 1] = {};
    WriteLineTag(tag, c.level, c.number);
    EXPECT_STREQ(tag, c.tag);
  }
}

// Folded outside quotes and cut at the first ';' after the first character;
// whether a '.' stands in what is left.
TEST(PrepareLineText, FoldsAndCutsTheComment) {
  const struct {
    const char* text;
    const char* prepared;
    bool dotted;
    bool changed;
  } cases[] = {
      {"loop lda #'a' ; count\n", "LOOP LDA #'a' ", false, true},
      {" .byte 'a;b' \n", " .BYTE 'a", true, true},  // quotes give no protection from the comment
      {"; all comment. \n", "; all comment. \n", false, false},
      {";x; y\n", ";x", false, true},  // a ';' in the first column stays: the line is empty
      {"\n", "\n", false, false},
      {"", "", false, false},
      {"lab\"x;y\"z\n", "LAB\"x", false, true},
      {"  lda #'.' ; .end\n", "  LDA #'.' ", true, true},
      {"  nop ; .end\n", "  NOP ", false, true},
      {"  NOP\n", "  NOP\n", false, false},
      {"  LDA #'a'\n", "  LDA #'a'\n", false, false},  // a quoted letter is not folded
      {"START .EQU $C000 ;\n", "START .EQU $C000 ", true, true},
      {"  .BYTE \"x;\"\n", "  .BYTE \"x", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    bool changed = !c.changed;
    const bool dotted = PrepareLineText(text.data(), &text[0], text.size(), &changed);
    EXPECT_STREQ(text.c_str(), c.prepared);
    EXPECT_EQ(dotted, c.dotted);
    EXPECT_EQ(changed, c.changed);
    // The same, written beside the text as read.
    const std::size_t length = std::strlen(c.text);
    std::string beside(length, '#');
    changed = !c.changed;
    EXPECT_EQ(PrepareLineText(c.text, &beside[0], length, &changed), c.dotted);
    EXPECT_STREQ(beside.c_str(), c.prepared);
    EXPECT_EQ(changed, c.changed);
  }
}

// The cursor hands out every line with its tag applied, its text as read and
// prepared; a line that lacks its line end gets one when a line follows it
// (its text ended at a NUL byte), the last line of all keeps none.
TEST(WorkFile, AppendedAndReadLineByLine) {
  WorkFile work;
  AppendWorkLine(work, 0, 1, "start lda #1 ; one\n", 19);
  AppendWorkLine(work, 1, 1, ".include x", 10);  // its text ended at a NUL
  AppendWorkLine(work, 0, 2, "@ nop\n", 6);
  AppendWorkLine(work, 0, 3, "", 0);
  EXPECT_EQ(WorkText(work), " 000001 start lda #1 ; one\ni100001 .include x\n 000002 @ nop\n 000003 ");
  EndWorkLines(work);
  ASSERT_EQ(work.lines.size(), 4u);
  AssemblyState state;
  WorkCursor cursor;
  PassLine line;
  std::vector<std::string> texts, raws;
  std::vector<int32_t> numbers;
  std::vector<int> levels;
  for (int pass = 0; pass < 2; ++pass) {
    cursor = WorkCursor{};
    texts.clear();
    raws.clear();
    numbers.clear();
    levels.clear();
    while (NextWorkLine(work, cursor, line)) {
      texts.push_back(line.text);
      raws.emplace_back(line.raw, line.rawLength);
      numbers.push_back(line.number);
      levels.push_back(line.level);
      EXPECT_EQ(line.index, static_cast<int32_t>(texts.size() - 1));
      EXPECT_EQ(line.textLength, line.rawLength);
      EXPECT_EQ(line.kept, nullptr);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"START LDA #1 ", ".INCLUDE X\n", "@ NOP\n", ""}));
    EXPECT_EQ(raws, (std::vector<std::string>{"start lda #1 ; one\n", ".include x\n", "@ nop\n", ""}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 0, 0}));
  }
}

// A line that preparing leaves as it is keeps no copy of its own: a pass
// reads it in the work file's text, ended where the next line's tag stood
// (after the line end it was given, if it lacked one); the others read their copy.
TEST(WorkFile, UnchangedLinesAreReadInPlace) {
  WorkFile work;
  AppendWorkLine(work, 0, 1, "  NOP\n", 6);
  AppendWorkLine(work, 0, 2, "  LDA #'a' ; x\n", 15);
  AppendWorkLine(work, 1, 1, "X .EQU 1", 8);  // its text ended at a NUL
  AppendWorkLine(work, 0, 3, "  RTS", 5);
  EXPECT_EQ(WorkText(work), " 000001   NOP\n 000002   LDA #'a' ; x\ni100001 X .EQU 1\n 000003   RTS");
  std::vector<int> own;
  for (const WorkLine& info : work.lines) own.push_back(static_cast<int>(info.ownText));
  EXPECT_EQ(own, (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(work.folded.size, 16u);  // the one copy, terminated
  EndWorkLines(work);
  WorkCursor cursor;
  PassLine line;
  std::vector<std::string> texts;
  std::vector<bool> inPlace;
  while (NextWorkLine(work, cursor, line)) {
    texts.push_back(line.text);
    inPlace.push_back(line.text == line.raw);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"  NOP\n", "  LDA #'a' ", "X .EQU 1\n", "  RTS"}));
  EXPECT_EQ(inPlace, (std::vector<bool>{true, false, true, true}));
}

}  // namespace
