/*
 * Checks the end-of-run statistics, the log's title line and the cross-reference file by comparing
 * complete texts, down to blank lines and page footers. Nothing is assembled: Finished and Xref
 * fill in the state by hand, a test changes a few fields, calls one writer and then reads the
 * captured text or the committed file. The expected padding follows the row counter, which carries
 * on from what the fixture or the page heading left and is filled up to 56, or to 10 where a test
 * shortens the page.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "captured_output.h"
#include "common/run_files.h"
#include "common/state.h"
#include "reports/cross_reference.h"
#include "reports/listing.h"
#include "reports/statistics.h"
#include "test_files.h"
#include "line/run_state.h"

namespace {

// The %d must come out unchanged, which shows that the title is not used as a format string. Its
// three line ends are the three rows a new page starts with.
const char kTitle[] = " T%d.ORV   Orvik v.1.00a\n\n\n";

// The footer follows the padding and is not part of the 56 rows; the form feed stands on a line of
// its own.
std::string Footer(int page) { return "                              page " + std::to_string(page) + "\n\f\n"; }
// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw.
std::string LineEnds(int n) { return std::string(static_cast<std::size_t>(n), '\n'); }
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The state as pass 4 leaves it: a listing with six counted rows on page 1.
struct Finished {
  AssemblyState state;
  Finished() {
    CaptureOutput(state.shared.console);
    CaptureOutput(state.pages.listing);
    CaptureOutput(state.shared.log);
    // This points into the same object, so a copy of Finished would still report into the
    // original's listing.
    state.pages.report = &state.pages.listing;
    state.shared.titleText = kTitle;
    state.pages.pageNumber = 1;
    state.pages.rowCount = 10;
    // The number of the next line, hence the 6 listing lines expected in the log.
    state.shared.listingLineNumber = 7;
    state.shared.optionFlags = OPT_LIST;
    state.symbols.count = 3;
    state.shared.sourceLineCount = 40;
    state.symbols.unreferencedCount = 1;
    state.symbols.referenceCount = 9;
    state.anonymous.count = 2;
    state.shared.warningCount = 1;
    state.shared.maxIncludeLevel = 2;
    // Wider than 16 bits on purpose: the reports show the low four hex digits, 0x2345.
    state.object.codeChecksum = 0x12345;
    // Indexed by opcode. The counts 2 + 1 + 1 give the 4 CPU instructions in the log.
    state.usage.counts[0xA9] = 2;
    state.usage.counts[0x20] = 1;
    state.usage.counts[0x60] = 1;
  }
};

// The listing line count is a parameter because the checksum row adds one: 6 without it, 7 with
// it.
std::string LogFigures(int listingLines) {
  return "NUMBER OF SOURCE LINES: 40\n"
         "NUMBER OF LISTING LINES: " +
         std::to_string(listingLines) +
         "\n"
         "NUMBER OF SYMBOLS: 3\n"
         "NUMBER OF UNREFERENCED LABELS: 1\n"
         "NUMBER OF REFERENCES: 9\n"
         "NUMBER OF ANONYMOUS LABELS: 2\n"
         "NUMBER OF ASSEMBLER WARNINGS: 1\n"
         "MAX. INCLUDE FILE NESTING LEVEL: 2\n"
         "NUMBER OF CPU INSTRUCTIONS: 4\n";
}

TEST(RunStatistics, WithoutChecksum) {
  Finished f;
  WriteRunStatistics(f.state.shared, f.state.pages, RunFigures{f.state.symbols, f.state.anonymous, f.state.object, f.state.usage});
  // The blank row is counted (row 11), the symbol count is not.
  EXPECT_EQ(CapturedText(f.state.pages.listing), "\nNUMBER OF SYMBOLS: 3\n" + LineEnds(56 - 11) + Footer(1));
  EXPECT_EQ(CapturedText(f.state.shared.log), LogFigures(6));
  EXPECT_EQ(CapturedText(f.state.shared.console), "");
}

TEST(RunStatistics, WithChecksum) {
  Finished f;
  f.state.shared.optionFlags |= OPT_CHKSUM;
  WriteRunStatistics(f.state.shared, f.state.pages, RunFigures{f.state.symbols, f.state.anonymous, f.state.object, f.state.usage});
  // The blank row and the checksum row bring the counter from 10 to 12, so 44 line ends fill the
  // page.
  EXPECT_EQ(CapturedText(f.state.pages.listing),
            "\nCODE CHECKSUM: 0x2345\nNUMBER OF SYMBOLS: 3\n" + LineEnds(56 - 12) + Footer(1));
  EXPECT_EQ(CapturedText(f.state.shared.log), "CODE CHECKSUM: 0x2345\n" + LogFigures(7));
}

// A PAGE request left over from a NOLIST stretch is served by the blank row.
TEST(RunStatistics, PendingPageBreaksAtTheBlankRow) {
  Finished f;
  // Assigned, not added, so OPT_LIST is off here; the statistics reach the listing all the same.
  f.state.shared.optionFlags = OPT_PAGE;
  WriteRunStatistics(f.state.shared, f.state.pages, RunFigures{f.state.symbols, f.state.anonymous, f.state.object, f.state.usage});
  // The blank row brings page 1 to row 11 and 45 line ends fill it, then the break adds one more
  // before the footer. Page 2 starts at row 3 after its title, and 53 line ends fill it, as the
  // symbol count is not a counted row.
  EXPECT_EQ(CapturedText(f.state.pages.listing), "\n" + LineEnds(56 - 11) + "\n" + Footer(1) + kTitle +
                                        "NUMBER OF SYMBOLS: 3\n" + LineEnds(56 - 3) + Footer(2));
}

TEST(RunStatistics, ListingThatCannotBeWrittenIsReported) {
  // A directory of its own lets the test check at the end that no file at all is left behind.
  char pattern[] = "/tmp/orvik_statistics_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string name = std::string(pattern) + "/PROG.lst";
  Finished f;
  // This replaces the captured listing that Finished set up with a real file, and the limit is set
  // on that file afterwards.
  ASSERT_TRUE(OpenOutput(f.state.shared, f.state.pages.listing, name));
  f.state.pages.listing.limit = 10;  // every write beyond it fails, as on a full disk
  WriteRunStatistics(f.state.shared, f.state.pages, RunFigures{f.state.symbols, f.state.anonymous, f.state.object, f.state.usage});
  EXPECT_EQ(CapturedText(f.state.shared.console), "Unable to create " + name + ".\n");
  EXPECT_TRUE(f.state.shared.outputFailed);
  CommitOutputs(f.state.shared);
  // After the failed write, committing leaves neither PROG.lst nor a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(pattern));
  std::filesystem::remove_all(pattern);
}

// The stored text keeps its leading blank and line end; a '%' is text.
TEST(RunStatistics, TitleLine) {
  AssemblyState state;
  CaptureOutput(state.shared.log);
  // With no title directive text stored, nothing is written, not even the TITLE: prefix.
  WriteTitleLine(state.shared);
  EXPECT_EQ(CapturedText(state.shared.log), "");
  state.shared.titleDirectiveText = " MY 100%s PROGRAM\n";
  WriteTitleLine(state.shared);
  EXPECT_EQ(CapturedText(state.shared.log), "TITLE:  MY 100%s PROGRAM\n\n");
}


// Names are cut at 16 characters, and the terminator goes in the place after them because memcpy
// copies none. refSlot is the index of the symbol's first reference in referenceList.
SymbolEntry Symbol(const char* name, uint16_t value, int32_t sourceLine, int32_t listingLine, uint32_t refSlot) {
  SymbolEntry e;
  std::size_t length = std::strlen(name) < 16 ? std::strlen(name) : 16;
  std::memcpy(e.name, name, length);
  e.name[length] = '\0';
  e.nameLength = static_cast<uint8_t>(length);
  e.value = value;
  e.sourceLine = sourceLine;
  e.listingLine = listingLine;
  e.refSlot = refSlot;
  return e;
}

// Three symbols as the slot set-up and pass 4 leave them: ALPHA with seven
// references, a long name with none, Z with two.
struct Xref {
  AssemblyState state;
  std::string name;
  explicit Xref(const char* test) {
    CaptureOutput(state.shared.console);
    // The test's name is part of the file name, so the tests do not overwrite each other's output.
    // A file left by an earlier run is removed below, so that it cannot be taken for this run's
    // result.
    state.shared.baseName = ::testing::TempDir() + "XREF_" + test;
    name = state.shared.baseName + ".xrf";
    std::remove(name.c_str());
    state.shared.titleText = kTitle;
    state.pages.pageNumber = 5;  // the listing's count: the file starts again at page 1
    state.pages.rowCount = 30;
    // A symbol's references run from its refSlot up to the next symbol's, or to the end of the
    // list. Slots 0, 7 and 7 give ALPHA entries 0 to 6, the long name none and Z entries 7 and 8.
    state.symbols.entries = {Symbol("ALPHA", 0xC000, 3, 5, 0), Symbol("LONGNAME_EXCEEDS", 5, 12, 20, 7),
                             Symbol("Z", 0xFFFF, 40, 44, 7)};
    state.symbols.referenceList = {10, 11, 12, 13, 14, 15, 16, 41, 99999};
    CountSymbols(state.symbols, true);
  }
  std::string Written() {
    // The commit has to come first: the file is read under its final name.
    CommitOutputs(state.shared);
    return ReadFile(name);
  }
};

const char kSourceHeader[] =
    " SYMBOL SYMBOL       SYMBOL       SRC LINE   CROSS\n"
    " NUMBER NAME         VALUE         DEFINED   REFERENCES\n\n";
// LIST is one letter longer than SRC and has one blank less before it, so the columns stay in
// place.
const char kListingHeader[] =
    " SYMBOL SYMBOL       SYMBOL      LIST LINE   CROSS\n"
    " NUMBER NAME         VALUE         DEFINED   REFERENCES\n\n";

TEST(CrossReference, SourceLineNumbers) {
  Xref x("SRC");
  WriteCrossReference(x.state.shared, x.state.pages, x.state.symbols);
  // Each reference takes six columns, a blank and the number padded to five, and a row holds five
  // of them. ALPHA's other two go on a second row, indented by 44: 35 columns up to the value and
  // 9 for the defining line.
  const std::string alphaRefs = " 10    11    12    13    14   ";
  // The heading leaves the counter at 9 and the four rows bring it to 13, so 43 line ends follow.
  // Names are cut to ten characters in the report.
  EXPECT_EQ(x.Written(), std::string(kTitle) + kSourceHeader +                           //
                             " 00000  ALPHA      = 49152 ($C000) " + "     3*  " +        //
                             alphaRefs + "\n" + Blanks(44) + " 15    16   " + "\n" +      //
                             " 00001  LONGNAME_E = 5     ($0005) " + "    12*  " +        //
                             " ---\n" +                                                   //
                             " 00002  Z          = 65535 ($FFFF) " + "    40*  " +        //
                             " 41    99999" + "\n" +                                      //
                             LineEnds(56 - 13) + Footer(1));
  // The column headers stay appended to the title text, which is how a later page gets them too.
  EXPECT_EQ(x.state.shared.titleText, std::string(kTitle) + kSourceHeader);
  EXPECT_EQ(x.state.pages.report, &x.state.pages.crossReference);
  EXPECT_EQ(CapturedText(x.state.shared.console), "");
}

// SRCLINES off: the header says LIST LINE and the defining line is the listing line.
TEST(CrossReference, ListingLineNumbers) {
  Xref x("LIST");
  x.state.shared.showSourceLines = false;
  x.state.symbols.entries.resize(2);  // ALPHA's references, then the long name's none
  // The long name's slot, 7, is now the end of the list, so this also covers a last symbol without
  // references.
  x.state.symbols.referenceList.resize(7);
  CountSymbols(x.state.symbols, true);
  WriteCrossReference(x.state.shared, x.state.pages, x.state.symbols);
  EXPECT_EQ(x.Written(), std::string(kTitle) + kListingHeader +                          //
                             " 00000  ALPHA      = 49152 ($C000) " + "     5*  " +        //
                             " 10    11    12    13    14   " + "\n" + Blanks(44) +        //
                             " 15    16   " + "\n" +                                      //
                             " 00001  LONGNAME_E = 5     ($0005) " + "    20*  " +        //
                             " ---\n" +                                                   //
                             LineEnds(56 - 12) + Footer(1));
}

// Page breaks repeat the title with the headers; a break between a symbol's
// reference lines ends the open line with the break's own line end.
TEST(CrossReference, PageBreakInsideReferences) {
  Xref x("PAGES");
  x.state.shared.listingRows = 14;  // breaks after the row that brings the count to 10
  WriteCrossReference(x.state.shared, x.state.pages, x.state.symbols);
  const std::string title = std::string(kTitle) + kSourceHeader;
  // Page 1 is full at row 10 and gets no padding. The continuation's own line end then comes out
  // after the new title, as a blank line. Page 2 counts 3 for its title and 3 rows, so 10 - 6 = 4
  // line ends follow.
  EXPECT_EQ(x.Written(), title +                                                         //
                             " 00000  ALPHA      = 49152 ($C000) " + "     3*  " +        //
                             " 10    11    12    13    14   " + "\n" + Footer(1) + title + //
                             "\n" + Blanks(44) + " 15    16   " + "\n" +                  //
                             " 00001  LONGNAME_E = 5     ($0005) " + "    12*  " + " ---\n" +   //
                             " 00002  Z          = 65535 ($FFFF) " + "    40*  " +        //
                             " 41    99999" + "\n" +                                      //
                             LineEnds(10 - 6) + Footer(2));
}

TEST(CrossReference, NoSymbols) {
  Xref x("EMPTY");
  x.state.symbols.entries.clear();
  x.state.symbols.referenceList.clear();
  // The counts must be taken again after the lists change, or they would still describe the three
  // symbols from the constructor.
  CountSymbols(x.state.symbols, true);
  WriteCrossReference(x.state.shared, x.state.pages, x.state.symbols);
  EXPECT_EQ(x.Written(), std::string(kTitle) + kSourceHeader + LineEnds(56 - 9) + Footer(1));
}

TEST(CrossReference, FileThatCannotBeCreatedIsReported) {
  Xref x("FAIL");
  // The directory does not exist, so the file cannot be opened. The console message must give the
  // full name, extension included.
  x.state.shared.baseName = ::testing::TempDir() + "no-such-directory/PROG";
  WriteCrossReference(x.state.shared, x.state.pages, x.state.symbols);
  EXPECT_EQ(CapturedText(x.state.shared.console), "Unable to create " + x.state.shared.baseName + ".xrf.\n");
  EXPECT_TRUE(x.state.shared.outputFailed);
}

}  // namespace
