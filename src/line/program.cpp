/*
 * Keeps the result of the first reading of each work-file line so that later readings can reuse
 * it. StartProgram sets the bound and the storage, then NextPassLine adds one element per new line
 * and points the PassLine at it. KeptLineOf and KeptLineAt find that element again by index.
 */
#include "line/program.h"

#include "expr/token_cache.h"
#include "line/run_state.h"

std::size_t ProgramBytes(std::size_t lines) { return lines * sizeof(DecodedLine) + TokenCacheBytes(lines); }

void StartProgram(AssemblyState& state, std::size_t lines) {
  DecodedProgram& program = state.program;
  const std::size_t kept = program.afresh ? 0 : lines;
  program.lines = RunVector<DecodedLine>(RunAllocator<DecodedLine>(state.shared.runMemory));
  // NextPassLine appends only below lineCount, which equals this reserve, so the list does not
  // regrow and the pointers handed out into it stay valid.
  program.lines.reserve(kept);  // filled as pass 2 reads the lines, in order
  program.lineCount = kept;
  StartTokenCache(program.tokens, state.shared.runMemory, kept);
}

void NoteLabelLine(DecodedProgram& program, int32_t id, int32_t line) {
  if (program.labelLines.empty()) program.firstLabelId = id;
  program.labelLines.push_back(line);
}

int32_t LabelIdOfLine(DecodedProgram& program, int32_t line) {
  const std::vector<int32_t>& lines = program.labelLines;
  std::size_t& k = program.labelCursor;
  while (k < lines.size() && lines[k] < line) ++k;
  if (k == lines.size() || lines[k] != line) return -1;
  return program.firstLabelId + static_cast<int32_t>(k);
}

void ReleaseProgram(DecodedProgram& program) {
  program.lines = RunVector<DecodedLine>{};
  // With no lines allowed, NextPassLine keeps nothing until StartProgram runs again.
  program.lineCount = 0;
  program.tokens = TokenCache{};
  program.fixedLists = std::vector<DecodedProgram::FixedList>{};
  program.fixedBytes = std::vector<uint8_t>{};
  program.labelLines = std::vector<int32_t>{};
  program.labelCursor = 0;
}

bool NextPassLine(AssemblyState& state, const WorkFile& work, WorkCursor& cursor, PassLine& line) {
  if (!NextWorkLine(work, cursor, line)) return false;
  EnterLine(state.shared, line);
  DecodedProgram& program = state.program;
  // A negative index turns into a huge value here and fails the bound below.
  const std::size_t index = static_cast<std::size_t>(line.index);
  if (index < program.lineCount) {
    // The passes read the lines in order: a line read for the first time is
    // the next one to keep.
    if (index == program.lines.size()) program.lines.emplace_back();
    if (index < program.lines.size()) {
      DecodedLine& decoded = program.lines[index];
      line.cache = &program.tokens;
      line.kept = &decoded.expressions;
      line.labelId = decoded.labelId;
    }
  }
  return true;
}

DecodedLine* KeptLineOf(DecodedProgram& program, const PassLine& line) {
  if (line.kept == nullptr || line.index < 0) return nullptr;
  const std::size_t index = static_cast<std::size_t>(line.index);
  if (index >= program.lines.size()) return nullptr;
  DecodedLine& decoded = program.lines[index];
  // Comparing addresses rejects a PassLine whose index fits but whose kept points elsewhere.
  return &decoded.expressions == line.kept ? &decoded : nullptr;
}

const DecodedLine* KeptLineAt(const DecodedProgram& program, int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= program.lines.size()) return nullptr;
  const DecodedLine& decoded = program.lines[static_cast<std::size_t>(index)];
  return decoded.kind == LINE_PENDING ? nullptr : &decoded;
}
