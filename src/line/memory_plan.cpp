#include "line/memory_plan.h"

#include <cstddef>

#include "common/platform.h"
#include "line/program.h"
#include "objout/object_file.h"
#include "line/run_state.h"

namespace {

// What the run's buffers take for a source of `bytes` bytes: the work file,
// and what the later passes keep of as many lines.
std::size_t PlannedBytes(uint64_t bytes) {
  const std::size_t lines = WorkFileLines(bytes);
  constexpr std::size_t kPieces = 8;  // each piece may lose a few bytes to alignment
  return WorkFileBytes(bytes) + ProgramBytes(lines) + ObjectRowBytes(lines) + kPieces * alignof(std::max_align_t);
}

}  // namespace

void PlanRunMemory(AssemblyState& state, WorkFile& work, const std::string& sourcePath) {
  const PathInfo info = QueryPath(sourcePath);
  const uint64_t bytes = info.kind == PATH_REGULAR ? info.size : 0;
  RunMemory& memory = state.shared.runMemory;
  // The plan for the files the source includes, which the expansion counts
  // as it opens them: its size per KiB, drawn through a source of 64 MiB
  // (the work file's room grows no further ahead).
  constexpr uint64_t kSpan = uint64_t{64} << 20;
  memory.fixedBytes = PlannedBytes(0);
  memory.bytesPerKiB = (PlannedBytes(kSpan) - PlannedBytes(0)) / static_cast<std::size_t>(kSpan / 1024);
  memory.sourceBytes = bytes;
  ReserveRunMemory(memory, bytes == 0 ? 0 : PlannedBytes(bytes));
  StartWorkFile(work, memory, bytes);
}

void ReleaseRunBuffers(AssemblyState& state) {
  state.symbols = SymbolTable{};
  state.anonymous = AnonymousLabelTable{};
  state.object.rows = RunVector<DumpRow>{};
  ReleaseProgram(state.program);
  state.shared.lineCode.clear();
  state.shared.lineCode.shrink_to_fit();
}
