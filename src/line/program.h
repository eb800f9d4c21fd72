// The decoded program: each work-file line's decoded form and its expressions' tokens, kept from pass 2 on, and the cursor the passes read the lines with.
#pragma once

#include <cstddef>

#include <cstdint>
#include <vector>

#include "cpu6502/encoder.h"
#include "common/run_memory.h"
#include "expr/pass_line.h"
#include "expr/token_cache.h"
#include "source/work_file.h"

struct AssemblyState;

// What a line of passes 2 to 4 is, found once from its text (the same in
// every pass): its label, what follows the label, and an instruction's plan.
enum LineKind : uint8_t {
  LINE_PENDING,         // not decoded yet: its first reading decodes it
  LINE_EMPTY,           // nothing at all
  LINE_UNKNOWN_LABEL,   // a label that pass 1 did not enter: a syntax error
  LINE_LABEL_ONLY,      // a label or '@' and nothing after it
  LINE_DIRECTIVE,
  LINE_ORIGIN,          // "*= expression"
  LINE_INSTRUCTION,
};
struct DecodedLine {
  int32_t labelId = -1;         // the label's symbol id
  uint32_t restOffset = 0;      // where the directive, origin or instruction starts
  LineKind kind = LINE_PENDING;
  bool anonymousLabel = false;  // the line starts with '@'
  int8_t directive = -1;        // the directive's index, -1 for an unknown name
  InstructionPlan plan;
  KeptExpressions expressions;  // its expressions' tokens, lexed as the line is first read
  // A byte, word or string list that read no name when it was first run:
  // 1 + its index in DecodedProgram::fixedLists (0: none). Every later pass
  // makes the same bytes, so it takes them from there.
  uint32_t fixedList = 0;
};
static_assert(sizeof(DecodedLine) <= 32, "a decoded line stays small: there is one per source line");

// The work file's lines as the passes after pass 1 read them: each line's
// decoded form, made the first time the line is read, and the tokens of its
// expressions.
struct DecodedProgram {
  RunVector<DecodedLine> lines;  // by work-file line, as far as lines were read
  std::size_t lineCount = 0;     // the lines that may be kept (0 before pass 1 is over)
  TokenCache tokens;
  // The lists that keep their bytes: where each one's bytes stand in
  // fixedBytes, how many there are, and how far the list moves the location
  // counter.
  struct FixedList {
    uint32_t first;
    uint32_t count;
    int32_t advance;
  };
  std::vector<FixedList> fixedLists;
  std::vector<uint8_t> fixedBytes;
  // Pass 1's labels: the work-file line of each label it entered, in the
  // order of their ids from `firstLabelId` on, and how far the first
  // readings have looked through them (the lines are first read in order).
  std::vector<int32_t> labelLines;
  int32_t firstLabelId = 0;
  std::size_t labelCursor = 0;
  // Reads every line afresh, keeping nothing: the same passes by the long
  // way, which a test compares with the kept one.
  bool afresh = false;
};

// Keeps the decoded form of each of the work file's `lines` lines, and the
// tokens of their expressions, as the lines are first read from now on;
// nothing when the program is read afresh. Pass 1 must be over, so that
// every label is known.
void StartProgram(AssemblyState& state, std::size_t lines);
// Notes, in pass 1, that `line` entered the label of id `id`; the ids of a
// pass go up one by one with the lines.
void NoteLabelLine(DecodedProgram& program, int32_t id, int32_t line);
// The id of the label that pass 1 entered on `line`, or -1 when it entered
// none there. For the lines in the order they are first read.
int32_t LabelIdOfLine(DecodedProgram& program, int32_t line);
// The room StartProgram reserves for `lines` lines, in bytes.
std::size_t ProgramBytes(std::size_t lines);
// Frees what the program keeps; it is read afresh from then on only if it was before.
void ReleaseProgram(DecodedProgram& program);
// The next line of a pass (NextWorkLine) made the state's source position
// (EnterLine), with where its decoded form and its expressions are kept when
// the program keeps them. False at the end.
bool NextPassLine(AssemblyState& state, const WorkFile& work, WorkCursor& cursor, PassLine& line);
// The kept decoded form of `line`, LINE_PENDING before its first reading;
// nullptr for a line that keeps nothing (read afresh, read before the program
// was started, or a text that did not come from NextPassLine).
DecodedLine* KeptLineOf(DecodedProgram& program, const PassLine& line);
// The same for a line after the current one: its kept form when it has one
// and has been read, else nullptr.
const DecodedLine* KeptLineAt(const DecodedProgram& program, int32_t index);
