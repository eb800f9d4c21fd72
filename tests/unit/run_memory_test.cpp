// The run's block of memory: pieces handed out in order, the heap when they do not fit, and the same outputs whichever holds the buffers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "captured_output.h"
#include "common/run_memory.h"
#include "common/state.h"
#include "driver/driver.h"
#include "source/work_file.h"
#include "test_files.h"
#include "line/run_state.h"

namespace {

namespace fs = std::filesystem;

TEST(RunMemory, NoBlockBelowHalfALargePage) {
  RunMemory memory;
  ReserveRunMemory(memory, kLargePageSize / 2 - 1);
  ASSERT_NE(memory.blocks, nullptr);
  EXPECT_EQ(memory.blocks->count, 0);
  {
    // Without a block every small piece comes from the heap.
    RunVector<int> numbers{RunAllocator<int>(memory)};
    numbers.assign(100, 7);
    EXPECT_EQ(TakeRunMemory(memory.blocks.get(), 16), nullptr);
    EXPECT_FALSE(HoldsRunMemory(memory.blocks.get(), numbers.data()));
    EXPECT_EQ(TakeRunMemory(nullptr, 16), nullptr);
  }

  // A block of an exact size, as a test asks for one that runs out: what does
  // not fit goes to the heap, large or not.
  ASSERT_TRUE(MakeRunBlock(memory, 1000));
  ASSERT_EQ(memory.blocks->count, 1);
  const RunBlock& block = memory.blocks->blocks[0];
  EXPECT_EQ(block.size, 1000u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.base) % kLargePageSize, 0u);
  EXPECT_EQ(TakeRunMemory(memory.blocks.get(), 1001), nullptr);
  EXPECT_EQ(TakeRunMemory(memory.blocks.get(), 1000), block.base);
  EXPECT_EQ(TakeRunMemory(memory.blocks.get(), kLargePageSize), nullptr);
  ReserveRunMemory(memory, 8 * kLargePageSize);  // nothing changes
  EXPECT_EQ(memory.blocks->count, 1);
}

TEST(RunMemory, PiecesInOrderThenANewBlockThenTheHeap) {
  RunMemory memory;
  ReserveRunMemory(memory, kLargePageSize + 1);
  ASSERT_NE(memory.blocks, nullptr);
  RunBlocks* blocks = memory.blocks.get();
  ASSERT_EQ(blocks->count, 1);
  const RunBlock& block = blocks->blocks[0];
  EXPECT_EQ(block.size, 2 * kLargePageSize);  // whole large pages
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.base) % kLargePageSize, 0u);
  ReserveRunMemory(memory, 8 * kLargePageSize);  // a block exists: nothing changes
  EXPECT_EQ(blocks->count, 1);
  EXPECT_EQ(block.size, 2 * kLargePageSize);

  char* first = static_cast<char*>(TakeRunMemory(blocks, 3));
  char* second = static_cast<char*>(TakeRunMemory(blocks, 5));
  EXPECT_EQ(first, block.base);
  EXPECT_EQ(second, block.base + alignof(std::max_align_t));  // aligned for any object
  EXPECT_TRUE(HoldsRunMemory(blocks, second + 4));
  char* rest = static_cast<char*>(TakeRunMemory(blocks, block.size - 2 * alignof(std::max_align_t)));
  EXPECT_EQ(rest, block.base + 2 * alignof(std::max_align_t));
  EXPECT_TRUE(HoldsRunMemory(blocks, block.base + block.size - 1));
  EXPECT_EQ(TakeRunMemory(blocks, 1), nullptr);  // full: a small piece goes to the heap

  // A large piece that does not fit gets a new block, in whole large pages
  // and as large as those before it, and the pieces after it come from there.
  EXPECT_EQ(TakeRunMemory(blocks, kLargePageSize / 32 - 1), nullptr);
  char* large = static_cast<char*>(TakeRunMemory(blocks, kLargePageSize + 5));
  ASSERT_NE(large, nullptr);
  ASSERT_EQ(blocks->count, 2);
  EXPECT_EQ(large, blocks->blocks[1].base);
  EXPECT_EQ(blocks->blocks[1].size, 2 * kLargePageSize);
  char* third = static_cast<char*>(TakeRunMemory(blocks, 3 * kLargePageSize));
  ASSERT_EQ(blocks->count, 3);
  EXPECT_EQ(third, blocks->blocks[2].base);
  EXPECT_EQ(blocks->blocks[2].size, 4 * kLargePageSize);
  EXPECT_TRUE(HoldsRunMemory(blocks, large + kLargePageSize));
  EXPECT_TRUE(HoldsRunMemory(blocks, first));
  EXPECT_FALSE(HoldsRunMemory(blocks, block.base + block.size));
  char* after = static_cast<char*>(TakeRunMemory(blocks, 16));
  EXPECT_EQ(after, third + 3 * kLargePageSize);
  // Past the most blocks a run has, large pieces go to the heap too.
  while (blocks->count < kMaxRunBlocks) ASSERT_NE(TakeRunMemory(blocks, kLargePageSize * 2 * (1 << blocks->count)), nullptr);
  EXPECT_EQ(TakeRunMemory(blocks, 2 * kLargePageSize), nullptr);

  // Moving the memory keeps the blocks where they are.
  RunMemory moved = std::move(memory);
  EXPECT_EQ(moved.blocks.get(), blocks);
  RunVector<int> numbers{RunAllocator<int>(moved)};
  numbers.assign(100, 3);
  EXPECT_FALSE(HoldsRunMemory(blocks, numbers.data()));
}

TEST(RunMemory, VectorsAndTextsGrowOutOfTheBlock) {
  RunMemory memory;
  ASSERT_TRUE(MakeRunBlock(memory, kLargePageSize));
  RunBlocks* blocks = memory.blocks.get();

  RunVector<uint32_t> numbers{RunAllocator<uint32_t>(memory)};
  numbers.reserve(1000);
  EXPECT_TRUE(HoldsRunMemory(blocks, numbers.data()));
  for (uint32_t i = 0; i < 1000; ++i) numbers.push_back(i * 7);
  EXPECT_TRUE(HoldsRunMemory(blocks, numbers.data()));
  // Past what the block holds, the vector moves to the heap with every element.
  numbers.resize(kLargePageSize / sizeof(uint32_t) + 1);
  EXPECT_FALSE(HoldsRunMemory(blocks, numbers.data()));
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(numbers[i], i * 7) << i;

  TextBuffer text;
  text.blocks = blocks;
  ReserveText(text, 100);
  EXPECT_TRUE(HoldsRunMemory(blocks, text.bytes));
  EXPECT_EQ(text.owned, nullptr);
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    std::copy(piece.begin(), piece.end(), ExtendText(text, piece.size()));
    expected += piece;
  }
  // Grown from 100 bytes while the block still had room: its pieces come from there.
  EXPECT_TRUE(HoldsRunMemory(blocks, text.bytes));
  ASSERT_EQ(std::string(text.bytes, text.size), expected);
  ReserveText(text, 2 * kLargePageSize);  // more than the block has left
  EXPECT_FALSE(HoldsRunMemory(blocks, text.bytes));
  EXPECT_EQ(text.owned.get(), text.bytes);
  EXPECT_EQ(std::string(text.bytes, text.size), expected);
}

// A program big enough for a block: labels, mixed case, comments, byte
// lists, expressions, references forward and back, and an include.
std::string BigProgram(int lines = 9000) {
  std::string text = "        .TITLE BLOCKS\n        .FILES INTHEX,MOTSREC\n        .PRINT XREF\n        *= $1000\n";
  for (int i = 0; i < lines; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 9) {
      case 0: text += "Lab" + n + "   lda #<(Lab" + n + " + " + n + ")   ; low byte\n"; break;
      case 1: text += "        STA Lab" + std::to_string(i - 1) + ",X\n"; break;
      case 2: text += "        .BYTE " + n + " & $FF,'q',$" + std::to_string(i % 90 + 10) + ",%1010\n"; break;
      case 3: text += ";   a comment line " + n + "\n"; break;
      case 4: text += "        bne Lab" + std::to_string(i - 4) + "\n"; break;
      case 5: {
        const int ahead = i + 4 < lines ? i + 4 : 0;  // the label four lines on, or the first
        text += "        .WORD Lab" + std::to_string(ahead) + ",Lab" + std::to_string(i - 5) + "\n";
        break;
      }
      case 6: text += "\n"; break;
      case 7: text += "        LDA (Lab" + std::to_string(i - 7) + " & $FF),y ; indirect\n"; break;
      default: text += "        jsr Lab" + std::to_string(i - 8) + "\n"; break;
    }
  }
  text += "        .INCLUDE PART.INC\n        .END\n";
  return text;
}

struct RunResult {
  int status = -1;
  std::string console;
  std::map<std::string, std::string> files;
  std::size_t blockUsed = 0;  // in all blocks
  int blocks = 0;
};

enum BlockSetUp { BLOCK_AS_RUN, BLOCK_NONE, BLOCK_TOO_SMALL, BLOCK_THROUGH_INCLUDE };

RunResult AssembleIn(const fs::path& dir, BlockSetUp setUp) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (setUp == BLOCK_THROUGH_INCLUDE) {
    // A program three times as large, all of its text in an include.
    std::ofstream(dir / "prog.orv", std::ios::binary) << "        .INCLUDE BIG.INC\n";
    std::ofstream(dir / "BIG.INC", std::ios::binary) << BigProgram(27000);
  } else {
    std::ofstream(dir / "prog.orv", std::ios::binary) << BigProgram();
  }
  std::ofstream(dir / "PART.INC", std::ios::binary) << "Tail    rts\n        .BYTE 1,2,3\n";
  AssemblyState state;
  CaptureOutput(state.shared.console);
  if (setUp == BLOCK_NONE) {
    // No room at all, and none to be had.
    state.shared.runMemory.blocks.reset(new RunBlocks);
    state.shared.runMemory.blocks->grows = false;
  }
  if (setUp == BLOCK_TOO_SMALL) {
    // Room for the work file's text, not for its prepared copies: some
    // buffers lie in the block, the others on the heap.
    if (!MakeRunBlock(state.shared.runMemory, 600000)) ADD_FAILURE() << "no block of 600000 bytes";
  }
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  SetEnvironment("SOURCE_DATE_EPOCH", kTestEpoch);
  const char* argv[] = {"orvik", "-s=4000", "prog.orv"};
  RunResult result;
  result.status = RunAssembler(state, 3, argv, nullptr);
  fs::current_path(before);
  result.console = CapturedText(state.shared.console);
  for (const auto& entry : fs::directory_iterator(dir)) {
    result.files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  if (const RunBlocks* blocks = state.shared.runMemory.blocks.get()) {
    result.blocks = blocks->count;
    for (int i = 0; i < blocks->count; ++i) result.blockUsed += blocks->blocks[i].used;
  }
  fs::remove_all(dir);
  return result;
}

TEST(RunMemory, SameOutputsWhereverTheBuffersLie) {
  const fs::path dir = fs::temp_directory_path() / ("orvik-run-memory-" + std::to_string(getpid()));
  const RunResult inBlock = AssembleIn(dir, BLOCK_AS_RUN);
  const RunResult onHeap = AssembleIn(dir, BLOCK_NONE);
  const RunResult split = AssembleIn(dir, BLOCK_TOO_SMALL);
  const RunResult included = AssembleIn(dir, BLOCK_THROUGH_INCLUDE);
  // The run made its own block and put its buffers there; the small block
  // took the first of them and the heap the rest. A program whose text comes
  // through an include gets its block as the expansion opens the include,
  // sized as for the same text as one file.
  ASSERT_EQ(inBlock.blocks, 1);
  EXPECT_GT(inBlock.blockUsed, std::size_t{1} << 20);
  EXPECT_EQ(onHeap.blocks, 0);
  ASSERT_EQ(split.blocks, 1);
  EXPECT_GT(split.blockUsed, 0u);
  EXPECT_LT(split.blockUsed, inBlock.blockUsed);
  EXPECT_EQ(included.blocks, 1);
  // Its buffers lie in them as those of a single file do: three times the text, three times the pieces.
  EXPECT_GT(included.blockUsed, 5 * inBlock.blockUsed / 2);
  EXPECT_EQ(included.status, 0) << included.console;

  EXPECT_EQ(inBlock.status, 0) << inBlock.console;
  for (const char* name : {"PROG.lst", "PROG.h6x", "PROG.h65", "PROG.hex", "PROG.mot", "PROG.xrf", "PROG.log"}) {
    ASSERT_EQ(inBlock.files.count(name), 1u) << name;
  }
  EXPECT_NE(inBlock.files.at("PROG.lst").find("Tail    rts"), std::string::npos);
  EXPECT_EQ(inBlock.status, onHeap.status);
  EXPECT_EQ(inBlock.status, split.status);
  EXPECT_EQ(inBlock.console, onHeap.console);
  EXPECT_EQ(inBlock.console, split.console);
  ASSERT_EQ(inBlock.files.size(), onHeap.files.size());
  ASSERT_EQ(inBlock.files.size(), split.files.size());
  for (const auto& file : inBlock.files) {
    EXPECT_TRUE(onHeap.files.at(file.first) == file.second) << file.first << " differs with the buffers on the heap";
    EXPECT_TRUE(split.files.at(file.first) == file.second) << file.first << " differs with a block too small";
  }
}

}  // namespace
