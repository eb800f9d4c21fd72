#!/usr/bin/env bash
# Generates the benchmark programs and proves that Orvik and 64tass assemble
# them to the same machine code:
#   1. Orvik's ROM image (FILES BIN=32768) against 64tass's flat binary (-b),
#      byte for byte: the 32 KiB window at $8000 in which later banks overwrite
#      earlier ones;
#   2. Orvik's Intel HEX against 64tass's Intel HEX, decoded to the sequence of
#      (address, byte) in the order of definition: every byte of every bank.
# Orvik must also finish without a single diagnostic (its console shows the
# four pass lines and nothing else) and 64tass without a warning.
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

status=0
for n in "${sizes[@]}"; do
  python3 "$here/gen_program.py" --lines "$n" --seed "$seed" --out-dir "$work"
  (
    cd "$work"
    rm -f "P$n".* "E$n".*
    # (inside this subshell errexit is off: every step tests its own status)
    "$orvik" "p$n.orv" > "E$n.orvik-console" || { echo "Orvik failed on p$n.orv"; exit 1; }
    printf 'pass 1\npass 2\npass 3\npass 4\n' | cmp -s - "E$n.orvik-console" ||
      { echo "Orvik reported diagnostics for p$n.orv:"; head -20 "E$n.orvik-console"; exit 1; }
    64tass -q -b -o "E$n.64tass.bin" "p$n.asm" 2> "E$n.64tass-msgs" &&
      64tass -q --intel-hex -o "E$n.64tass.hex" "p$n.asm" 2>> "E$n.64tass-msgs" ||
      { echo "64tass failed on p$n.asm:"; head -20 "E$n.64tass-msgs"; exit 1; }
    [ ! -s "E$n.64tass-msgs" ] ||
      { echo "64tass reported messages for p$n.asm:"; head -20 "E$n.64tass-msgs"; exit 1; }
    if cmp -s "P$n.bin" "E$n.64tass.bin"; then
      echo "p$n: ROM image ($(stat -c %s "P$n.bin") bytes) equals 64tass's flat binary"
    else
      echo "p$n: ROM image DIFFERS from 64tass's flat binary:"; cmp "P$n.bin" "E$n.64tass.bin" || true
      exit 1
    fi
    python3 - "P$n.hex" "E$n.64tass.hex" <<'EOF'
import sys

def decode(path):
    seq = []
    for number, line in enumerate(open(path), 1):
        line = line.strip()
        if not line:
            continue
        assert line.startswith(':'), (path, number)
        rec = bytes.fromhex(line[1:])
        assert len(rec) == rec[0] + 5 and sum(rec) & 0xFF == 0, (path, number, 'bad record')
        if rec[3] == 0:
            addr = rec[1] << 8 | rec[2]
            seq.extend((addr + i, rec[4 + i]) for i in range(rec[0]))
    return seq

orvik, tass = decode(sys.argv[1]), decode(sys.argv[2])
if orvik != tass:
    at = next((i for i, (a, b) in enumerate(zip(orvik, tass)) if a != b), min(len(orvik), len(tass)))
    print('%s: Intel HEX DIFFERS at byte %d: Orvik %s, 64tass %s (lengths %d, %d)'
          % (sys.argv[1], at, orvik[at:at + 1], tass[at:at + 1], len(orvik), len(tass)))
    sys.exit(1)
print('%s: Intel HEX equals 64tass\'s: %d bytes in the same order' % (sys.argv[1], len(orvik)))
EOF
  ) || status=1
done
if [ $status -eq 0 ]; then echo "equivalence: PASS"; else echo "equivalence: FAIL"; fi
exit $status
