#!/usr/bin/env python3
"""The program of about 100000 symbols (99990: the lines of a source stop at
99999), for Orvik's symbol table against 64tass's:
79990 equates of random values, then 20000 code lines, each with a label of
its own and an instruction that reads one of the equates. Every name is
distinct, upper case, 8 to 14 characters; the code starts at $1000 and takes
60000 bytes.

  NAME.orv   Orvik (-s=110000)
  NAME.asm   64tass (the code in a .logical block, as in the other programs)

usage: gen_symbols.py --out-dir DIR [--seed S] [--name NAME]
"""

import argparse
import os
import random

EQUATES = 79990
CODE_LINES = 20000
SYMBOLS = EQUATES + CODE_LINES
LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ'
WORDS = ('SPRITE', 'TILE', 'SCORE', 'SOUND', 'TIMER', 'BUFFER', 'TABLE', 'FLAG', 'MODE',
         'LEVEL', 'PLAYER', 'ENEMY', 'SCREEN', 'NOTE', 'INDEX', 'OFFSET', 'COUNT', 'PTR')


def names(count, rng):
    """count distinct names: a word, a letter and a number, 8 to 14 characters."""
    seen, out = set(), []
    while len(out) < count:
        name = '%s%s%d' % (rng.choice(WORDS), rng.choice(LETTERS), rng.randrange(10, 100000))
        if 8 <= len(name) <= 14 and name not in seen:
            seen.add(name)
            out.append(name)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--out-dir', required=True)
    parser.add_argument('--seed', type=int, default=6502)
    parser.add_argument('--name', default='s100000')
    args = parser.parse_args()
    rng = random.Random(args.seed)
    all_names = names(SYMBOLS, rng)
    equates, labels = all_names[:EQUATES], all_names[EQUATES:]
    values = [rng.randrange(0x0200, 0x10000) for _ in equates]
    orv = ['; %d symbols: %d equates, then %d labelled lines reading them' % (SYMBOLS, EQUATES, CODE_LINES)]
    tas = list(orv)
    for name, value in zip(equates, values):
        orv.append('%-16s.EQU $%04X' % (name, value))
        tas.append('%-16s= $%04X' % (name, value))
    orv.append('                .ORG $1000')
    tas.append('                .logical $1000')
    for label in labels:
        mnem = rng.choice(('LDA', 'STA', 'LDX', 'LDY', 'CMP', 'ADC'))
        target = rng.choice(equates)
        orv.append('%-16s%s %s' % (label, mnem, target))
        tas.append('%-16s%s %s' % (label, mnem.lower(), target))
    orv.append('                .END')
    tas.append('                .here')
    for ext, lines in (('.orv', orv), ('.asm', tas)):
        with open(os.path.join(args.out_dir, args.name + ext), 'w', newline='\n') as f:
            f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
