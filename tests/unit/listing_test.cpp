#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "captured_output.h"
#include "common/chars.h"
#include "common/state.h"
#include "driver/driver.h"
#include "reports/listing.h"
#include "source/work_file.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

// A title of three text lines, as the driver builds it, with a '%' that must
// be written as itself.
const char kTitle[] = " C:\\100%s.ORV   Orvik v.1.00a\n\n\n";

std::string Tag(int line) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, " %06d ", line);
  return buffer;
}

std::string Footer(int page) { return "                              page " + std::to_string(page) + "\n\f\n"; }

// The value column of a label that is not found ("=(?????)    ", split so
// that no trigraph is formed).
const std::string kUnknownValue = "=(?????" ")    ";

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string LineEnds(int n) { return std::string(static_cast<std::size_t>(n), '\n'); }

// Pass 4 as the driver runs it for the listing: a fresh state, the listing in
// memory, the title written, then one WriteListingLine per source line.
struct Listing {
  AssemblyState state;
  std::string work;
  std::string folded;

  Listing() {
    CaptureOutput(state.pages.listing);
    state.shared.titleText = kTitle;
    EnterPass(state, 4);
    state.pages.pageNumber = 1;
    state.shared.listingLineNumber = 1;
    state.shared.optionFlags = OPT_LIST;
    ResetSymbols(state.symbols, state.symbols.capacity);
    StartListing(state.shared, state.pages);
  }

  // One pass-4 line: its work-file line (tag included: the level and number
  // the driver would have set), bytes and flags.
  void Line(const std::string& workLine, const std::vector<uint8_t>& bytes = {}, int32_t address = 0,
            uint32_t flags = 0, bool instruction = false) {
    work = workLine.size() > kLineTagLength ? workLine.substr(kLineTagLength) : std::string();
    folded = work;
    bool changed = false;
    PrepareLineText(folded.data(), &folded[0], folded.size(), &changed);
    folded.resize(std::strlen(folded.c_str()));
    // The tag: 'i' and the level for an included file, then the number.
    state.shared.includeLevel = workLine[0] == 'i' ? workLine[1] - '0' : 0;
    state.shared.sourceLineNumber = std::atoi(workLine.substr(2, kLineTagLength - 2).c_str());
    PassLine line;
    line.raw = work.data();
    line.rawLength = work.size();
    line.text = folded.c_str();
    line.textLength = work.size();
    state.shared.lineFlags = flags;
    state.shared.lineIsInstruction = instruction;
    state.shared.lineStartAddress = address;
    state.shared.lineCodeLength = 0;
    for (uint8_t b : bytes) AppendCodeByte(state.shared, b);
    WriteListingLine(EvaluationOf(state), state.pages, line);
  }

  // Everything after the title and its blank line.
  std::string Body() { return CapturedText(state.pages.listing).substr(sizeof kTitle - 1 + 1); }

  void Define(const char* name, int32_t value) {
    EXPECT_EQ(DefineSymbol(state.symbols, name, 1).code, ERR_NONE) << name;
    SetSymbolValue(state.symbols, state.shared, FindSymbol(state.symbols, name), value);
  }
};

TEST(ListingTest, StartWritesTitleAndBlankLine) {
  Listing l;
  EXPECT_EQ(CapturedText(l.state.pages.listing), std::string(kTitle) + "\n");
  EXPECT_EQ(l.state.pages.rowCount, 4);
  EXPECT_EQ(l.state.pages.report, &l.state.pages.listing);
}

// The five columns for the kinds of line, one row each.
TEST(ListingTest, RowColumns) {
  struct Case {
    const char* what;
    std::string work;
    std::vector<uint8_t> bytes;
    int32_t address;
    uint32_t flags;
    std::string row;
  };
  const std::string noAddress = Blanks(5);
  const std::string noCode = Blanks(12);
  const std::vector<Case> cases = {
      {"one byte", Tag(1) + " NOP\n", {0xEA}, 0xC000, 0,
       Tag(1) + "C000 " + "EA " + "   " + "   " + "   " + " NOP\n"},
      {"three bytes, text as typed", Tag(2) + "loop lda $1234,x ; go\n", {0xBD, 0x34, 0x12}, 0xC001,
       LF_SHOW_ADDRESS, Tag(2) + "C001 " + "BD 34 12 " + "   " + "loop lda $1234,x ; go\n"},
      {"four bytes", Tag(3) + " .BYTE 1,2,3,255\n", {1, 2, 3, 255}, 0x0300, LF_SHOW_ADDRESS,
       Tag(3) + "0300 " + "01 02 03 FF " + " .BYTE 1,2,3,255\n"},
      {"comment line", Tag(4) + "; 100% comment\n", {}, 0x1234, 0,
       Tag(4) + noAddress + noCode + "; 100% comment\n"},
      {"no bytes, show address", Tag(5) + " .ORG $C000\n", {}, 0xC000, LF_SHOW_ADDRESS,
       Tag(5) + "C000 " + noCode + " .ORG $C000\n"},
      {"address above 16 bits", Tag(6) + " NOP\n", {0xEA}, 0x12345, 0,
       Tag(6) + "12345 " + "EA " + "   " + "   " + "   " + " NOP\n"},
      {"included line keeps its tag", "i200034  RTS\n", {0x60}, 0x0010, 0,
       "i200034 0010 60 " + Blanks(9) + " RTS\n"},
      {"format characters are text", Tag(7) + " .TEXT \"%s%d%n\"\n", {'%', 's'}, 0, 0,
       Tag(7) + "0000 25 73 " + Blanks(6) + " .TEXT \"%s%d%n\"\n"},
      {"empty text", Tag(8) + "\n", {}, 0, 0, Tag(8) + noAddress + noCode + "\n"},
      {"last line without line end keeps its last character", Tag(9) + " RTS", {0x60}, 0x0200, 0,
       Tag(9) + "0200 60 " + Blanks(9) + " RTS\n"},
      {"a tag alone", Tag(10), {}, 0, 0, Tag(10) + noAddress + noCode + "\n"},
      {"text ends at a NUL byte", Tag(11) + std::string(" NOP\0X\n", 7), {0xEA}, 0, 0,
       Tag(11) + "0000 EA " + Blanks(9) + " NOP\n"},
  };
  for (const Case& c : cases) {
    Listing l;
    l.Line(c.work, c.bytes, c.address, c.flags);
    EXPECT_EQ(l.Body(), c.row) << c.what;
    EXPECT_EQ(l.state.shared.listingLineNumber, 2) << c.what;
    EXPECT_EQ(l.state.pages.rowCount, 5) << c.what;
  }
}

// A label line without code shows the label's value; an EQU line shows no address.
TEST(ListingTest, LabelLineValue) {
  Listing l;
  l.Define("FIVE", 5);
  l.Define("START", 0xC000);
  l.Define("MINUS", -1);
  l.Line(Tag(1) + "five .equ 5 ; the count\n");
  l.Line(Tag(2) + "START:\n", {}, 0xC000, LF_SHOW_ADDRESS);
  l.Line(Tag(3) + "MINUS .EQU -1\n");
  l.Line(Tag(4) + "UNKNOWN\n", {}, 0xC000, LF_SHOW_ADDRESS);
  l.Line(Tag(5) + "_X = 3\n");
  EXPECT_EQ(l.Body(), Tag(1) + Blanks(5) + "=(00005)    " + "five .equ 5 ; the count\n" +  //
                          Tag(2) + "C000 " + "=(49152)    " + "START:\n" +                   //
                          Tag(3) + Blanks(5) + "=(65535)    " + "MINUS .EQU -1\n" +            //
                          Tag(4) + "C000 " + kUnknownValue + "UNKNOWN\n" +                  //
                          Tag(5) + Blanks(5) + kUnknownValue + "_X = 3\n");
  EXPECT_EQ(l.state.shared.pass->pass, 4);
}

// The value is read with the references left alone, so pass 4 records no
// reference, and the pass's own mode is back afterwards.
TEST(ListingTest, LabelValueRecordsNoReference) {
  Listing l;
  l.Define("LOOP", 0x0400);
  int32_t value = 0;
  EnterPass(l.state, 2);
  LookUpSymbol(l.state.symbols, l.state.shared, "LOOP", &value);
  SetUpReferenceSlots(l.state.symbols);
  ASSERT_EQ(l.state.symbols.referenceList.size(), 1u);
  EnterPass(l.state, 4);
  l.Line(Tag(7) + "LOOP\n", {}, 0x0400, LF_SHOW_ADDRESS);
  EXPECT_EQ(l.Body(), Tag(7) + "0400 =(01024)    LOOP\n");
  EXPECT_EQ(l.state.symbols.referenceList[0], 0);
  EXPECT_EQ(l.state.shared.referenceMode, REF_RECORD);
  EXPECT_EQ(l.state.shared.pass->pass, 4);
}

TEST(ListingTest, SourceLinesOffNumbersRows) {
  Listing l;
  l.state.shared.showSourceLines = false;
  l.Line(Tag(10) + " NOP\n", {0xEA}, 0x1000);
  l.Line("i100003 ; included\n");
  l.state.shared.listingLineNumber = 1234567;  // more than six digits widens the column
  l.Line(Tag(12) + " RTS\n", {0x60}, 0x1001);
  EXPECT_EQ(l.Body(), " 000001 1000 EA " + Blanks(9) + " NOP\n" +  //
                          " 000002 " + Blanks(17) + "; included\n" +    //
                          " 1234567 1001 60 " + Blanks(9) + " RTS\n");
}

std::string LineField(long long number) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %.6d ", static_cast<int>(number));
  return buffer;
}
std::string AddressField(long long address) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4X ", static_cast<unsigned>(address));
  return buffer;
}
std::string ValueField(long long value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "=(%05u)    ", static_cast<unsigned>(value));
  return buffer;
}

// The hand-formatted fields give the bytes of their printf formats
// at the edges of their ranges: " %.6d " for the line number, "%.4X " for
// addresses, "%.2X " for bytes, "=(%05u)    " for a label's value.
TEST(ListingTest, FieldsMatchTheirPrintfFormats) {
  const long long lineNumbers[] = {1, 9, 10, 99, 100, 99999, 999999, 1000000, 2147483647, -7};
  const long long addresses[] = {0, 0xF, 0x10, 0xFFF, 0x1000, 0xFFFF, 0x10000, 0xABCDEF, 0x7FFFFFFF, -1,
                                 -2147483647 - 1};
  for (long long number : lineNumbers) {
    for (long long address : addresses) {
      Listing l;
      l.state.shared.showSourceLines = false;
      l.state.shared.listingLineNumber = static_cast<int32_t>(number);
      l.Line(Tag(1) + " X\n", {0x00, 0x7F, 0x80, 0xFF, 0x0A, 0xA0}, static_cast<int32_t>(address));
      EXPECT_EQ(l.Body(), LineField(number) + AddressField(address) + "00 7F 80 FF " + " X\n" +
                              LineField(number + 1) + AddressField(static_cast<uint32_t>(address) + 4u) +
                              "0A A0 \n")
          << number << " " << address;
    }
  }
  const long long values[] = {0, 7, 99, 12345, 65535, 70000, -70000, 2147483647};
  for (long long value : values) {
    Listing l;
    l.Define("A", 0);
    std::string text = "A+" + std::to_string(value) + "\n";
    l.Line(Tag(1) + text);
    EXPECT_EQ(l.Body(), Tag(1) + Blanks(5) + ValueField(value) + text) << value;
  }
}

// COLS cuts the text so the row is at most COLS wide; below the fixed
// columns (25, or 29 with CYCLES) the text is written whole.
TEST(ListingTest, ColumnsCutText) {
  struct Case {
    int32_t cols;
    bool cycles;
    std::string text;
  };
  const std::vector<Case> cases = {
      {78, false, "ABCDEFGHIJ"}, {35, false, "ABCDEFGHIJ"}, {30, false, "ABCDE"},  {26, false, "A"},
      {25, false, ""},           {24, false, "ABCDEFGHIJ"}, {0, false, "ABCDEFGHIJ"},
      {-2147483647 - 1, false, "ABCDEFGHIJ"},              {39, true, "ABCDEFGHIJ"}, {34, true, "ABCDE"},
      {29, true, ""},            {28, true, "ABCDEFGHIJ"},
  };
  for (const Case& c : cases) {
    Listing l;
    l.state.shared.listingColumns = c.cols;
    if (c.cycles) l.state.shared.optionFlags |= OPT_CYCLES;
    l.Line(Tag(1) + "ABCDEFGHIJ\n", {1}, 0x0800, LF_SHOW_ADDRESS);
    std::string cyclesColumn = c.cycles ? Blanks(4) : std::string();
    EXPECT_EQ(l.Body(), Tag(1) + "0800 01 " + Blanks(9) + cyclesColumn + c.text + "\n")
        << "COLS " << c.cols << (c.cycles ? " with CYCLES" : "");
  }
}

// The cycles column: count and mark by the opcode's mark class.
TEST(ListingTest, CyclesMarks) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t flags;
    bool instruction;
    const char* column;
  };
  const std::vector<Case> cases = {
      {{0xA9, 0x05}, 0, true, "~2  "},                          // class 0: LDA #n
      {{0xBD, 0x00, 0x12}, 0, true, "~4  "},                    // class 1, low byte 0
      {{0xBD, 0x01, 0x12}, 0, true, "~4, "},                    // class 1, low byte 1
      {{0xB9, 0x7F, 0x12}, 0, true, "~4, "},                    // class 1, low byte 127
      {{0xBD, 0x80, 0x12}, 0, true, "~4' "},                    // class 1, low byte 128
      {{0xBD, 0xFF, 0x12}, 0, true, "~4' "},                    // class 1, low byte 255
      {{0x9D, 0x80, 0x12}, 0, true, "~5  "},                    // STA nn,X is class 0
      {{0xD0, 0xFE}, 0, true, "~2- "},                          // class 2, same page
      {{0xD0, 0x10}, LF_BRANCH_PAGE_CROSS, true, "~2= "},       // class 2, other page
      {{0xB1, 0x80}, 0, true, "~5  "},                          // class 3: LDA (n),Y
      {{0x20, 0x00, 0xC0}, 0, true, "~6  "},                    // JSR nn
      {{0xBD, 0x80, 0x12}, 0, false, "    "},                   // data bytes
      {{}, 0, true, "    "},                                    // failed instruction, no bytes
  };
  for (const Case& c : cases) {
    Listing l;
    l.state.shared.optionFlags |= OPT_CYCLES;
    l.Line(Tag(1) + " X\n", c.bytes, 0x1000, c.flags, c.instruction);
    std::string row = l.Body();
    ASSERT_GE(row.size(), 29u);
    EXPECT_EQ(row.substr(25, 4), c.column) << "opcode " << (c.bytes.empty() ? -1 : c.bytes[0]);
    EXPECT_EQ(row.substr(29), " X\n");
  }
  // A label line under CYCLES keeps the value column and four blanks.
  Listing l;
  l.state.shared.optionFlags |= OPT_CYCLES;
  l.Define("HERE", 16);
  l.Line(Tag(2) + "HERE\n", {}, 16, LF_SHOW_ADDRESS);
  EXPECT_EQ(l.Body(), Tag(2) + "0010 =(00016)    " + Blanks(4) + "HERE\n");
}

// Bytes past the fourth go to continuation rows of four at their own addresses.
TEST(ListingTest, ContinuationRows) {
  std::vector<uint8_t> nine = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
  {
    Listing l;
    l.Line(Tag(5) + " .BYTE 1\n", nine, 0x0300, LF_SHOW_ADDRESS);
    EXPECT_EQ(l.Body(), Tag(5) + "0300 A0 A1 A2 A3  .BYTE 1\n" +  //
                            "        0304 A4 A5 A6 A7 \n" +         //
                            "        0308 A8 \n");
    EXPECT_EQ(l.state.shared.listingLineNumber, 4);
    EXPECT_EQ(l.state.pages.rowCount, 7);
  }
  {
    Listing l;
    l.state.shared.showSourceLines = false;
    l.Line(Tag(5) + " .BYTE 1\n", nine, 0xFFFE, LF_SHOW_ADDRESS);
    l.Line(Tag(6) + " .BYTE 2\n", {1, 2, 3, 4, 5, 6, 7, 8}, 0x10007, LF_SHOW_ADDRESS);
    l.Line(Tag(7) + " .BYTE 3\n", {1, 2, 3, 4}, 0x2000, LF_SHOW_ADDRESS);
    EXPECT_EQ(l.Body(), " 000001 FFFE A0 A1 A2 A3  .BYTE 1\n"
                        " 000002 10002 A4 A5 A6 A7 \n"
                        " 000003 10006 A8 \n"
                        " 000004 10007 01 02 03 04  .BYTE 2\n"
                        " 000005 1000B 05 06 07 08 \n"
                        " 000006 2000 01 02 03 04  .BYTE 3\n");
  }
}

// NOLIST stretches write nothing and move no counter, continuation rows included.
TEST(ListingTest, NolistStretch) {
  Listing l;
  l.state.shared.showSourceLines = false;
  l.Line(Tag(1) + " NOP\n", {0xEA}, 0x0400);
  l.state.shared.optionFlags &= ~OPT_LIST;  // NOLIST clears the option before its own row
  l.Line(Tag(2) + " .NOLIST\n");
  l.Line(Tag(3) + " .BYTE 1,2,3,4,5,6\n", {1, 2, 3, 4, 5, 6}, 0x0401, LF_SHOW_ADDRESS);
  l.Line(Tag(4) + "HIDDEN\n", {}, 0x0407, LF_SHOW_ADDRESS);
  EXPECT_EQ(l.state.shared.listingLineNumber, 2);
  EXPECT_EQ(l.state.pages.rowCount, 5);
  l.state.shared.optionFlags |= OPT_LIST;  // LIST sets it before its own row
  l.Line(Tag(5) + " .LIST\n");
  l.Line(Tag(6) + " RTS\n", {0x60}, 0x0407);
  EXPECT_EQ(l.Body(), " 000001 0400 EA " + Blanks(9) + " NOP\n" +  //
                          " 000002 " + Blanks(17) + " .LIST\n" +       //
                          " 000003 0407 60 " + Blanks(9) + " RTS\n");
}

std::string OneByteRow(int line) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2X ", line & 0xFF);
  return Tag(line) + "0000 " + buffer + Blanks(9) + " NOP\n";
}

// ROWS 60: 52 counted rows on the first page, 53 on every later one; a page
// ends with a blank line, the footer and the title of the next page.
TEST(ListingPages, DefaultRowsBreakAfter52Then53) {
  Listing l;
  l.state.shared.showSourceLines = false;
  for (int n = 1; n <= 110; ++n) l.Line(Tag(n) + " NOP\n", {static_cast<uint8_t>(n)}, 0);
  FinishPage(l.state.shared, l.state.pages);

  std::string expected = std::string(kTitle) + "\n";
  for (int n = 1; n <= 52; ++n) expected += OneByteRow(n);
  expected += "\n" + Footer(1) + kTitle;
  for (int n = 53; n <= 105; ++n) expected += OneByteRow(n);
  expected += "\n" + Footer(2) + kTitle;
  for (int n = 106; n <= 110; ++n) expected += OneByteRow(n);
  // Page 3 holds three title lines and five rows; it is filled to 56 lines.
  expected += LineEnds(56 - 8) + Footer(3);
  EXPECT_EQ(CapturedText(l.state.pages.listing), expected);
  EXPECT_EQ(l.state.pages.pageNumber, 3);
  EXPECT_EQ(l.state.shared.listingLineNumber, 111);
}

// A break between continuation rows: the break's line end ends the open row,
// and the next continuation row starts with its own line end after the title.
TEST(ListingPages, BreakInsideContinuationRows) {
  Listing l;
  l.state.shared.listingRows = 12;  // breaks after the row that brings the count to 8
  l.Line(Tag(1) + " NOP\n", {0xEA}, 0x0300);
  l.Line(Tag(2) + " NOP\n", {0xEA}, 0x0301);
  l.Line(Tag(3) + " .BYTE 0\n", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x0302, LF_SHOW_ADDRESS);
  l.Line(Tag(4) + " RTS\n", {0x60}, 0x030C);
  FinishPage(l.state.shared, l.state.pages);
  EXPECT_EQ(CapturedText(l.state.pages.listing),
            std::string(kTitle) + "\n" +                                    //
                Tag(1) + "0300 EA " + Blanks(9) + " NOP\n" +                //
                Tag(2) + "0301 EA " + Blanks(9) + " NOP\n" +                //
                Tag(3) + "0302 00 01 02 03  .BYTE 0\n" +                    //
                "        0306 04 05 06 07 " + "\n" + Footer(1) + kTitle +   //
                "\n        030A 08 09 \n" +                                 //
                Tag(4) + "030C 60 " + Blanks(9) + " RTS\n" +                //
                LineEnds(8 - 5) + Footer(2));
}

// PAGE makes its line the last row of the page; a request made while NOLIST
// is in force waits for the next counted row.
TEST(ListingPages, PageRequest) {
  Listing l;
  l.Line(Tag(1) + " NOP\n", {0xEA}, 0x0300);
  l.state.shared.optionFlags |= OPT_PAGE;  // set by the PAGE line itself
  l.Line(Tag(2) + " .PAGE\n");
  EXPECT_EQ(l.state.shared.optionFlags & OPT_PAGE, 0u);
  l.Line(Tag(3) + " NOP\n", {0xEA}, 0x0301);
  l.state.shared.optionFlags &= ~OPT_LIST;
  l.state.shared.optionFlags |= OPT_PAGE;
  l.Line(Tag(4) + " .PAGE\n");
  l.state.shared.optionFlags |= OPT_LIST;
  l.Line(Tag(5) + " .LIST\n");
  l.Line(Tag(6) + " RTS\n", {0x60}, 0x0302);
  FinishPage(l.state.shared, l.state.pages);
  EXPECT_EQ(CapturedText(l.state.pages.listing),
            std::string(kTitle) + "\n" +                                      //
                Tag(1) + "0300 EA " + Blanks(9) + " NOP\n" +                  //
                Tag(2) + Blanks(17) + " .PAGE\n" + LineEnds(56 - 6) +         //
                "\n" + Footer(1) + kTitle +                                   //
                Tag(3) + "0301 EA " + Blanks(9) + " NOP\n" +                  //
                Tag(5) + Blanks(17) + " .LIST\n" + LineEnds(56 - 5) +         //
                "\n" + Footer(2) + kTitle +                                   //
                Tag(6) + "0302 60 " + Blanks(9) + " RTS\n" +                  //
                LineEnds(56 - 4) + Footer(3));
}

// The last page is filled to ROWS - 4 and gets its footer, with no line end
// before it and no title after it.
TEST(ListingPages, FinishPageFillsTheLastPage) {
  struct Case {
    int32_t rows;
    int32_t rowCount;
    int blankLines;
  };
  const std::vector<Case> cases = {{60, 4, 52}, {60, 56, 0}, {66, 10, 52}, {3, 4, 0}};
  for (const Case& c : cases) {
    AssemblyState state;
    CaptureOutput(state.pages.listing);
    state.pages.report = &state.pages.listing;
    state.shared.listingRows = c.rows;
    state.pages.rowCount = c.rowCount;
    state.pages.pageNumber = 7;
    FinishPage(state.shared, state.pages);
    EXPECT_EQ(CapturedText(state.pages.listing), LineEnds(c.blankLines) + Footer(7)) << "ROWS " << c.rows;
    EXPECT_EQ(state.pages.pageNumber, 7);
  }
}

}  // namespace
