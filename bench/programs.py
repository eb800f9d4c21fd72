#!/usr/bin/env python3
"""The benchmark programs: which exist, how they are generated and how Orvik
is called on each.

  cart     gen_program.py: the bank-switched cartridge (pN)
  typical  gen_typical.py: the shape most real sources have (rN)
  adversarial (gen_adversarial.py, Orvik only):
    collide / collide-ord    20000 labels whose names share the low 18 bits of
                             their FNV-1a hash, and the same program with
                             ordinary names
    anon / anon-ord          50000 '@' lines with @F and @B, and the same
                             program with named labels
  symbols  gen_symbols.py: about 100000 symbols (s100000), against 64tass only

usage: programs.py --work DIR [--sizes N...] [--seed S] [--adversarial]
writes the programs of both shapes at every size (and the adversarial ones).
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (10000, 50000, 99999)
SHAPES = ('cart', 'typical')
SHAPE_TITLE = {'cart': 'bank-switched cartridge (pN: one label line in 55)',
               'typical': 'typical source (rN: one label line in ten)'}
# symbol capacity of the typical shape: about 10300 symbols at 99999 lines
TYPICAL_CAPACITY = 20000


def name_of(shape, size):
    return ('p%d' if shape == 'cart' else 'r%d') % size


def orvik_args(shape, size):
    return [] if shape == 'cart' else ['-s=%d' % TYPICAL_CAPACITY]


def listing(sizes):
    """[(shape, size, name, orvik args)] for the shapes measured against the peers."""
    return [(shape, size, name_of(shape, size), orvik_args(shape, size))
            for shape in SHAPES for size in sizes]


# the adversarial programs: (name, Orvik's arguments, the ordinary program it is set against)
ADVERSARIAL = [('collide', ['-s=30000'], 'collide-ord'),
               ('anon', ['-a=60000'], 'anon-ord')]
ADVERSARIAL_ORDINARY = {'collide-ord': ['-s=30000'], 'anon-ord': ['-s=60000']}


# the symbol-table program: its name, Orvik's arguments and the peers it is set against
SYMBOLS_NAME = 's100000'
SYMBOLS_ARGS = ['-s=110000']
SYMBOLS_PEERS = ('tas',)


def generate(work, sizes, seed, adversarial=False, quiet=False):
    out = None if not quiet else subprocess.DEVNULL
    if sizes:
        subprocess.run([sys.executable, os.path.join(HERE, 'gen_symbols.py'), '--out-dir', work,
                        '--seed', str(seed), '--name', SYMBOLS_NAME], check=True, stdout=out)
    for size in sizes:
        for script, shape in (('gen_program.py', 'cart'), ('gen_typical.py', 'typical')):
            subprocess.run([sys.executable, os.path.join(HERE, script), '--lines', str(size),
                            '--seed', str(seed), '--out-dir', work,
                            '--name', name_of(shape, size)], check=True, stdout=out)
    if adversarial:
        subprocess.run([sys.executable, os.path.join(HERE, 'gen_adversarial.py'),
                        '--out-dir', work, '--seed', str(seed)], check=True, stdout=out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--work', required=True)
    parser.add_argument('--sizes', type=int, nargs='*', default=list(SIZES))
    parser.add_argument('--seed', type=int, default=6502)
    parser.add_argument('--adversarial', action='store_true')
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    generate(args.work, args.sizes, args.seed, args.adversarial)


if __name__ == '__main__':
    main()
