#!/usr/bin/env python3
"""The adversarial programs, each beside an ordinary program of the same size
and shape (Orvik only):

  collide.orv      20000 labels whose names all share the low 18 bits of their
                   FNV-1a hash, each defined once and referenced once
  collide-ord.orv  the same lines with ordinary names
  anon.orv         50000 '@' lines whose branches go to the next label with @F
                   and back with @B1 and @B2
  anon-ord.orv     the same lines with a named label on every line

Each pair assembles to the same bytes at the same addresses, which the
equivalence check confirms.

Colliding names. FNV-1a (32 bits) starts from 2166136261 and, for every byte,
xors the byte in and multiplies by 16777619 modulo 2^32. The low 18 bits of
the state after a byte depend only on the low 18 bits before it, and the step
can be undone modulo 2^18 (the multiplier is odd, so it has an inverse). So a
meet in the middle finds the names: for every suffix of three characters the
state that leads from it to the target is worked out backwards, and each
prefix whose forward state is one of them gives a name.
"""

import argparse
import os
import random

FNV_OFFSET = 2166136261
FNV_PRIME = 16777619
LOW_BITS = 18
MASK = (1 << LOW_BITS) - 1
PRIME_INVERSE = pow(FNV_PRIME, -1, 1 << LOW_BITS)
SUFFIX_CHARS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_'
COLLIDING = 20000
ANON_LINES = 50000
MAX_LINE = 90


def fnv1a(name):
    h = FNV_OFFSET
    for byte in name.encode('ascii'):
        h ^= byte
        h = (h * FNV_PRIME) & 0xFFFFFFFF
    return h


def colliding_names(count, rng):
    """count distinct names (upper case, at most 16 characters, starting with a
    letter) whose FNV-1a hashes agree in their low 18 bits."""
    target = fnv1a('COLLIDE') & MASK
    need = {}  # the state before the suffix -> the suffixes leading to the target
    for a in SUFFIX_CHARS:
        for b in SUFFIX_CHARS:
            for c in SUFFIX_CHARS:
                h = target
                for byte in reversed((a + b + c).encode('ascii')):
                    h = ((h * PRIME_INVERSE) & MASK) ^ byte
                need.setdefault(h, []).append(a + b + c)
    names, number = [], 0
    while len(names) < count:
        prefix = 'N%05d' % number
        number += 1
        suffixes = need.get(fnv1a(prefix) & MASK)
        if suffixes:
            names.append(prefix + rng.choice(suffixes))
    assert len(set(names)) == count
    for name in names:
        assert len(name) <= 16 and name[0].isalpha() and name == name.upper()
        assert all(ch in SUFFIX_CHARS for ch in name)
        assert fnv1a(name) & MASK == target, name
    return names


def ordinary_names(count, rng):
    """The same form without the collision: the prefix and three random characters."""
    names = ['N%05d%s' % (k, ''.join(rng.choice(SUFFIX_CHARS) for _ in range(3)))
             for k in range(count)]
    assert len(set(names)) == count
    return names


def write(path, lines):
    for line in lines:
        assert len(line) <= MAX_LINE, line
    with open(path, 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


def reference_program(names, plan, title):
    """Line i defines names[i] and refers to names[target] with its instruction."""
    lines = ['; ' + title, '; every label is defined once and referenced once', '',
             '                .ORG $1000']
    for i, (mnem, target) in enumerate(plan):
        lines.append('%-16s%s %s' % (names[i], mnem, names[target]))
    lines.append('                .END')
    return lines


def collision_pair(out_dir, rng):
    names = colliding_names(COLLIDING, rng)
    plain = ordinary_names(COLLIDING, rng)
    order = list(range(COLLIDING))
    rng.shuffle(order)
    plan = []
    for i, target in enumerate(order):
        if target < i:  # a label further up: any instruction of three bytes
            mnem = rng.choice(['JSR', 'JMP', 'LDA', 'STA', 'LDA', 'INC'])
        else:  # further on: its value reads 0 in pass 2, so only JSR and JMP
            mnem = rng.choice(['JSR', 'JSR', 'JMP'])
        plan.append((mnem, target))
    write(os.path.join(out_dir, 'collide.orv'),
          reference_program(names, plan, '%d names whose FNV-1a hashes share the low %d bits'
                            % (COLLIDING, LOW_BITS)))
    write(os.path.join(out_dir, 'collide-ord.orv'),
          reference_program(plain, plan, '%d ordinary names' % COLLIDING))
    return names


# one block of ten '@' lines, 13 bytes, so that 50000 lines stay below $10000:
# (instruction, how many labels away its branch goes: +1 the next label, -1 the
# one before this line; 'back' is -1 in every other block and -2 in the others)
ANON_BLOCK = [('BNE', 1), ('INX', None), ('DEY', None), ('BEQ', 1), ('INY', None),
              ('DEX', None), ('BCC', 'back'), ('TAX', None), ('TXA', None), ('NOP', None)]


def anonymous_pair(out_dir):
    anon = ['; %d anonymous labels: every line is an @ line' % ANON_LINES,
            '; branches go to the next label with @F and back with @B1 and @B2', '',
            '                .ORG $0200']
    named = ['; %d named labels: every line has one' % ANON_LINES,
             '; branches go to the next label and back one or two labels', '',
             '                .ORG $0200']
    address = 0x0200
    for i in range(ANON_LINES):
        mnem, step = ANON_BLOCK[i % len(ANON_BLOCK)]
        if step == 'back':
            step = -1 - (i // len(ANON_BLOCK)) % 2
        label = 'A%05d' % i
        if step is None:
            anon.append('@               ' + mnem)
            named.append('%-16s%s' % (label, mnem))
            address += 1
        else:
            ref = '@F' if step > 0 else '@B%d' % (-step)
            anon.append('@               %s %s' % (mnem, ref))
            named.append('%-16s%s A%05d' % (label, mnem, i + step))
            address += 2
    assert address <= 0x10000, hex(address)  # named labels hold 16 bits
    for lines in (anon, named):
        lines.append('                .END')
    write(os.path.join(out_dir, 'anon.orv'), anon)
    write(os.path.join(out_dir, 'anon-ord.orv'), named)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--out-dir', default='.')
    parser.add_argument('--seed', type=int, default=6502)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    rng = random.Random(args.seed)
    names = collision_pair(args.out_dir, rng)
    anonymous_pair(args.out_dir)
    print('collide: %d names, all with FNV-1a low %d bits %05X (e.g. %s); collide-ord: '
          'ordinary names' % (len(names), LOW_BITS, fnv1a(names[0]) & MASK,
                              ', '.join(names[:3])))
    print('anon: %d @ lines; anon-ord: the same with named labels' % ANON_LINES)


if __name__ == '__main__':
    main()
