// Output files: written under a temporary name beside their own, limited in size, removed when unfinished.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "captured_output.h"
#include "common/outfile.h"
#include "common/run_files.h"
#include "test_files.h"
#include "line/run_state.h"

namespace {

namespace fs = std::filesystem;


// A file that exists is replaced only when the run commits: until then it is
// untouched and the new text waits beside it under a temporary name.
TEST(OutFile, ReplacesAnExistingFileOnlyWhenCommitted) {
  TempDir dir("orvik-outfile-");
  ASSERT_FALSE(dir.path.empty());
  const std::string name = dir.File("PROG.lst");
  const std::string old = "old contents that are longer than the new ones\n";
  for (const std::string& text : {std::string(200000, 'x'), std::string("short\n"), std::string()}) {
    WriteFile(name, old);
    AssemblyState state;
    CaptureOutput(state.shared.console);
    ASSERT_TRUE(OpenOutput(state.shared, state.pages.listing, name));
    OutWrite(state.pages.listing, text.data(), text.size());
    CloseOutput(state.shared, state.pages.listing);
    EXPECT_EQ(ReadFile(name), old);
    ASSERT_EQ(dir.Names().size(), 2u);
    CommitOutputs(state.shared);
    EXPECT_EQ(ReadFile(name), text);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"PROG.lst"});
    EXPECT_EQ(CapturedText(state.shared.console), "");
  }
}

// Pieces of every size against the block (smaller, exactly its room, one
// more, several blocks at once, into an empty block first and again once a
// piece ended on a block's end) reach the file whole and in order.
TEST(OutFile, PiecesOfEverySizeArriveInOrder) {
  TempDir dir("orvik-outfile-");
  const std::string name = dir.File("PROG.lst");
  AssemblyState state;
  CaptureOutput(state.shared.console);
  ASSERT_TRUE(OpenOutput(state.shared, state.pages.listing, name));
  const std::size_t sizes[] = {2 * kOutBlockSize + 3, 2 * kOutBlockSize - 3, kOutBlockSize + 9, 1,
                               kOutBlockSize - 1,     1,                     kOutBlockSize,     kOutBlockSize + 1,
                               3 * kOutBlockSize + 5, 7,                     kOutBlockSize - 7, 0,
                               2 * kOutBlockSize,     12345,                 100};
  std::string expected;
  for (std::size_t size : sizes) {
    // Every byte tells where it stands in the file, in its piece and in its block.
    std::string piece(size, ' ');
    for (std::size_t i = 0; i < size; ++i) piece[i] = static_cast<char>('!' + (expected.size() + i * 7) % 89);
    OutWrite(state.pages.listing, piece.data(), piece.size());
    expected += piece;
  }
  CloseOutput(state.shared, state.pages.listing);
  CommitOutputs(state.shared);
  EXPECT_EQ(ReadFile(name), expected);
  EXPECT_EQ(CapturedText(state.shared.console), "");
}

// A file that passes its size limit fails like a full disk: its temporary
// file goes, the earlier file stays, and the failure is reported.
TEST(OutFile, PassingTheSizeLimitIsAFailedWrite) {
  TempDir dir("orvik-outfile-");
  const std::string name = dir.File("PROG.lst");
  WriteFile(name, "earlier\n");
  AssemblyState state;
  CaptureOutput(state.shared.console);
  ASSERT_TRUE(OpenOutput(state.shared, state.pages.listing, name));
  EXPECT_EQ(state.pages.listing.limit, kMaxOutputSize);
  state.pages.listing.limit = 100000;
  const std::string piece(1000, 'x');
  for (int i = 0; i < 100; ++i) OutWrite(state.pages.listing, piece.data(), piece.size());
  CloseOutput(state.shared, state.pages.listing);
  EXPECT_FALSE(state.shared.outputFailed);  // exactly at the limit
  ASSERT_TRUE(OpenOutput(state.shared, state.pages.listing, name));
  state.pages.listing.limit = 100000;
  for (int i = 0; i < 100; ++i) OutWrite(state.pages.listing, piece.data(), piece.size());
  OutPutc(state.pages.listing, 'y');
  CloseOutput(state.shared, state.pages.listing);
  EXPECT_EQ(CapturedText(state.shared.console), "Unable to create " + name + ".\n");
  EXPECT_TRUE(state.shared.outputFailed);
  CommitOutputs(state.shared);
  EXPECT_EQ(ReadFile(name), std::string(100000, 'x'));  // the first one, committed
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"PROG.lst"});
}

// An output that is abandoned (its OutFile goes away unfinished, or is
// discarded) leaves nothing behind.
TEST(OutFile, AnUnfinishedOutputLeavesNothing) {
  TempDir dir("orvik-outfile-");
  {
    OutFile out;
    ASSERT_TRUE(OutCreateTemporary(out, dir.File("PROG.hex")));
    OutPuts(out, "text");
    OutFile moved = std::move(out);
    EXPECT_FALSE(OutIsOpen(out));
    EXPECT_EQ(dir.Names().size(), 1u);
  }
  EXPECT_TRUE(dir.Names().empty());
  AssemblyState state;
  CaptureOutput(state.shared.console);
  ASSERT_TRUE(OpenOutput(state.shared, state.pages.listing, dir.File("PROG.lst")));
  CloseOutput(state.shared, state.pages.listing);
  DiscardOutputs(state.shared);
  EXPECT_TRUE(dir.Names().empty());
}

TEST(OutFile, ANewFileIsNeverCreatedOverAnExistingName) {
  TempDir dir("orvik-outfile-");
  const std::string name = dir.File("PROG.aux");
  WriteFile(name, "there\n");
  OutFile out;
  EXPECT_FALSE(OutCreateNew(out, name));
  EXPECT_EQ(ReadFile(name), "there\n");
  ASSERT_EQ(symlink("nowhere", dir.File("LINK").c_str()), 0);
  EXPECT_FALSE(OutCreateNew(out, dir.File("LINK")));
  EXPECT_FALSE(fs::exists(dir.File("nowhere")));
}

TEST(OutFile, ADirectoryInThePlaceOfTheFileIsRefused) {
  TempDir dir("orvik-outfile-");
  fs::create_directory(dir.File("PROG.lst"));
  AssemblyState state;
  CaptureOutput(state.shared.console);
  EXPECT_FALSE(OpenOutput(state.shared, state.pages.listing, dir.File("PROG.lst")));
  EXPECT_FALSE(OutIsOpen(state.pages.listing));
  EXPECT_EQ(CapturedText(state.shared.console), "Unable to create " + dir.File("PROG.lst") + ".\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"PROG.lst"});
}

}  // namespace
