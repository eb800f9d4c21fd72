#!/usr/bin/env bash
# One command for the benchmark: builds a Release binary, generates the
# programs of 10000, 50000 and 99999 lines, checks that Orvik and 64tass
# assemble them to the same machine code, and prints the timing table.
#
# Settings (environment):
#   ORVIK_BENCH_BUILD  build directory   (default /tmp/orvik-bench/build)
#   ORVIK_BENCH_WORK   programs and outputs (default /tmp/orvik-bench/work)
#   ORVIK_BENCH_REPS   timed runs per variant (default 21)
#   ORVIK_BENCH_SEED   generator seed   (default 6502)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${ORVIK_BENCH_BUILD:-/tmp/orvik-bench/build}
work=${ORVIK_BENCH_WORK:-/tmp/orvik-bench/work}
reps=${ORVIK_BENCH_REPS:-21}
sizes=(10000 50000 99999)

command -v 64tass > /dev/null || { echo "64tass is needed (apt-get install 64tass)"; exit 1; }

generator=()
command -v ninja > /dev/null && generator=(-G Ninja)
if [ -f "$build/CMakeCache.txt" ]; then generator=(); fi
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DORVIK_TESTS=OFF &&
       cmake --build "$build" --target orvik; } > "$build/bench-build.log" 2>&1; then
  tail -40 "$build/bench-build.log"
  echo "the Release build failed (log: $build/bench-build.log)"
  exit 1
fi
orvik=$build/orvik

echo "== equivalence =="
"$here/check_equivalence.sh" "$orvik" "$work" "${sizes[@]}"

echo
echo "== timing =="
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "orvik: $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown) (Release), $(64tass --version | head -1)"
python3 "$here/measure.py" --orvik "$orvik" --work "$work" --reps "$reps" --sizes "${sizes[@]}"
