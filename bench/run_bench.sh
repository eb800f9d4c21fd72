#!/usr/bin/env bash
# One command for the benchmark: builds a Release binary of Orvik, generates the
# programs, checks that every assembler turns them into the same machine code,
# and prints the timing tables and the goals.
#
# usage: bench/run_bench.sh [options]
#   --work DIR      build and work in DIR (default: $ORVIK_BENCH_WORK, or a fresh
#                   folder from mktemp -d, which is left in place for the results)
#   --orvik BIN     time this binary instead of building one
#   --reps N        timed runs of every variant (default: $ORVIK_BENCH_REPS or 21)
#   --sizes "N..."  program sizes in lines (default "10000 50000 99999")
#   --seed S        generator seed (default: $ORVIK_BENCH_SEED or 6502)
#   --peers         only the two program shapes against the peers
#   --adversarial   only the adversarial programs (Orvik alone)
#   --no-check      skip the equivalence check
# --peers and --adversarial together (or neither) run both parts.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${ORVIK_BENCH_WORK:-}
orvik=
reps=${ORVIK_BENCH_REPS:-21}
seed=${ORVIK_BENCH_SEED:-6502}
sizes="10000 50000 99999"
want_peers=0
want_adversarial=0
check=1

while [ $# -gt 0 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --orvik) orvik=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --peers) want_peers=1; shift ;;
    --adversarial) want_adversarial=1; shift ;;
    --no-check) check=0; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (see --help)"; exit 2 ;;
  esac
done
if [ $want_peers -eq 0 ] && [ $want_adversarial -eq 0 ]; then
  want_peers=1
  want_adversarial=1
fi

if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-bench.XXXXXX")
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
echo "work folder: $work"

if [ -z "$orvik" ]; then
  build=$work/build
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
  revision="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown) (Release)"
else
  orvik=$(cd "$(dirname "$orvik")" && pwd)/$(basename "$orvik")
  revision="given binary $orvik"
fi

floor=$work/floor
if ! c++ -O2 -std=c++17 -o "$floor" "$here/floor.cpp"; then
  echo "the floor program (bench/floor.cpp) does not build"
  exit 1
fi

programs=$work/programs
mkdir -p "$programs"
parts=()
gen_sizes=()
adversarial=()
if [ $want_peers -eq 1 ]; then
  parts+=(peers)
  read -r -a gen_sizes <<< "$sizes"
fi
if [ $want_adversarial -eq 1 ]; then
  parts+=(adversarial)
  adversarial=(--adversarial)
fi

for tool in 64tass xa acme ca65 ld65; do
  command -v "$tool" > /dev/null ||
    echo "note: $tool is not installed; its peer is skipped (Debian packages 64tass, xa65, acme, cc65)"
done

echo "== programs =="
python3 "$here/programs.py" --work "$programs" --seed "$seed" --sizes "${gen_sizes[@]}" \
  "${adversarial[@]}"

if [ $check -eq 1 ]; then
  echo
  echo "== equivalence =="
  python3 "$here/check_equivalence.py" --orvik "$orvik" --work "$programs" \
    --sizes "${gen_sizes[@]}" "${adversarial[@]}"
fi

echo
echo "== timing =="
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "orvik: $revision"
python3 - "$here" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import peers
for peer, version in peers.versions().items():
    print('%s: %s' % (peers.NAMES[peer], version))
EOF
size_args=()
[ ${#gen_sizes[@]} -gt 0 ] && size_args=(--sizes "${gen_sizes[@]}")
python3 "$here/measure.py" --orvik "$orvik" --floor "$floor" --work "$programs" --reps "$reps" \
  "${size_args[@]}" --parts "${parts[@]}"
echo
echo "results with every single run: $programs/bench_results.txt"
