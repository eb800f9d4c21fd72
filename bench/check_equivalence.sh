#!/usr/bin/env bash
# Generates the benchmark programs and proves that Orvik and every installed
# peer (64tass, xa65, ACME, ca65 with ld65) assemble them to the same machine
# code; see check_equivalence.py for what is compared.
#
# usage: check_equivalence.sh ORVIK_BINARY WORK_DIR [SIZE...]   (default sizes 10000 50000 99999)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
orvik=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
shift 2
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 50000 99999)
seed=${ORVIK_BENCH_SEED:-6502}
mkdir -p "$work"

python3 "$here/programs.py" --work "$work" --seed "$seed" --sizes "${sizes[@]}"
python3 "$here/check_equivalence.py" --orvik "$orvik" --work "$work" --sizes "${sizes[@]}"
