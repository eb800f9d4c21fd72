#!/usr/bin/env python3
"""Proves that every assembler turns the generated programs into the same
machine code.

For each program, Orvik runs first and must finish without a diagnostic (its
console shows the four pass lines and nothing else). Its object dump (.h65,
always written) gives every byte with its address in the order of definition;
where the program also asks for Intel HEX, the decoded records must give the
same sequence. From that sequence the check builds what each peer must
write: the pieces of the program one after the other, a new piece wherever
the address goes back, each piece from its first to its last byte with its
gaps as zero bytes. Each peer then assembles its dialect of the program with
the same commands that are timed, must report nothing, and its binary (for
ACME, the binaries of its runs one after the other) must equal that byte for
byte.

A peer that is not installed is skipped with a message. xa65 keeps its whole
output in a fixed buffer and stops with "Out of memory error" on the larger
programs; that is reported as the limit of xa65, not as a difference.
The adversarial programs are checked against their ordinary twins: the same
instructions at the same addresses, so Orvik's dumps must be equal.

usage: check_equivalence.py --orvik BIN --work DIR [--sizes N...] [--adversarial]
       [--no-peers]
"""

import argparse
import os
import subprocess
import sys

import peers
import programs

PASS_LINES = 'pass 1\npass 2\npass 3\npass 4\n'


def read_dump(path):
    """[(address, [bytes])] of an object dump, in order."""
    rows = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) < 2:
                continue
            rows.append((int(fields[0], 16), [int(x, 16) for x in fields[1:]]))
    return rows


def read_intel_hex(path):
    seq = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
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


def sequence(rows):
    return [(addr + i, b) for addr, data in rows for i, b in enumerate(data)]


def pieces(seq):
    """[(start address, bytearray)]: a new piece wherever the address goes back."""
    out = []
    for addr, byte in seq:
        if out:
            start, image = out[-1]
            end = start + len(image)
            if addr >= end:
                image.extend(bytes(addr - end))  # a forward gap: zero bytes
                image.append(byte)
                continue
        out.append((addr, bytearray([byte])))
    return out



def first_difference(expected, actual, layout):
    n = min(len(expected), len(actual))
    at = next((i for i in range(n) if expected[i] != actual[i]), n)
    offset = at
    for start, image in layout:
        if offset < len(image):
            where = 'piece at $%04X, address $%04X' % (start, start + offset)
            break
        offset -= len(image)
    else:
        where = 'past the end'
    exp = '%02X' % expected[at] if at < len(expected) else 'end'
    act = '%02X' % actual[at] if at < len(actual) else 'end'
    return 'byte %d (%s): Orvik %s, peer %s; lengths %d and %d' % (
        at, where, exp, act, len(expected), len(actual))


def orvik_dump(orvik, work, name, args):
    """Runs Orvik; returns (error text or None, byte sequence)."""
    base = peers.orvik_base(name)
    for ext in ('.h65', '.hex'):
        if os.path.exists(os.path.join(work, base + ext)):
            os.remove(os.path.join(work, base + ext))
    r = subprocess.run(peers.orvik_job(orvik, name, args)[0], cwd=work, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                       errors='replace')
    if r.returncode != 0:
        return 'Orvik failed on %s.orv (status %d):\n%s' % (name, r.returncode, r.stdout[:2000]), None
    if r.stdout != PASS_LINES:
        return 'Orvik reported diagnostics for %s.orv:\n%s' % (name, r.stdout[:2000]), None
    seq = sequence(read_dump(os.path.join(work, base + '.h65')))
    hex_path = os.path.join(work, base + '.hex')
    if os.path.exists(hex_path) and read_intel_hex(hex_path) != seq:
        return '%s: Intel HEX and object dump disagree' % name, None
    return None, seq


def check_program(orvik, work, name, args, use_peers, available, only=None):
    ok = True
    error, seq = orvik_dump(orvik, work, name, args)
    if error:
        print(error)
        return False
    layout = pieces(seq)
    expected = b''.join(bytes(image) for _, image in layout)
    print('%s: Orvik: %d bytes in %d pieces' % (name, len(expected), len(layout)))
    if not use_peers:
        return True
    for peer in peers.ORDER:
        if only is not None and peer not in only:
            continue
        title = peers.NAMES[peer]
        if not available[peer]:
            print('  %-12s skipped: not installed' % title)
            continue
        cmds, outs = peers.jobs(peer, work, name)
        for out in outs:
            if os.path.exists(os.path.join(work, out)):
                os.remove(os.path.join(work, out))
        good, text = peers.run_job(cmds, work)
        if peer == 'xa' and 'Out of memory error' in text:
            print('  %-12s cannot take it: "Out of memory error"' % title)
            continue
        if not good:
            print('  %-12s FAILED:\n%s' % (title, '\n'.join(text.splitlines()[:20])))
            ok = False
            continue
        if text.strip():
            print('  %-12s reported messages:\n%s' % (title, '\n'.join(text.splitlines()[:20])))
            ok = False
            continue
        actual = b''
        for out in outs:
            with open(os.path.join(work, out), 'rb') as f:
                actual += f.read()
        runs = ' in %d runs' % len(outs) if len(outs) > 1 else ''
        if actual == expected:
            print('  %-12s equal (%d bytes%s)' % (title, len(actual), runs))
        else:
            print('  %-12s DIFFERS at %s' % (title, first_difference(expected, actual, layout)))
            ok = False
    return ok


def check_adversarial(orvik, work):
    ok = True
    for name, args, ordinary in programs.ADVERSARIAL:
        results = {}
        for prog, prog_args in ((name, args), (ordinary, programs.ADVERSARIAL_ORDINARY[ordinary])):
            error, seq = orvik_dump(orvik, work, prog, prog_args)
            if error:
                print(error)
                ok = False
            results[prog] = seq
        if results.get(name) is not None and results.get(ordinary) is not None:
            if results[name] == results[ordinary]:
                print('%s: same %d bytes as %s' % (name, len(results[name]), ordinary))
            else:
                print('%s: DIFFERS from %s' % (name, ordinary))
                ok = False
    return ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--orvik', required=True)
    parser.add_argument('--work', required=True, help='folder holding the generated programs')
    parser.add_argument('--sizes', type=int, nargs='*', default=list(programs.SIZES))
    parser.add_argument('--adversarial', action='store_true', help='check those programs too')
    parser.add_argument('--no-peers', action='store_true', help='only Orvik (no peer programs)')
    args = parser.parse_args()
    orvik = os.path.abspath(args.orvik)
    available = peers.available()
    for peer in peers.ORDER:
        if not available[peer] and not args.no_peers:
            print('note: %s is not installed (%s); it is skipped' % (
                peers.NAMES[peer], ', '.join(peers.PROGRAMS[peer])))
    ok = True
    if args.sizes:
        for shape, size, name, orvik_args in programs.listing(args.sizes):
            ok = check_program(orvik, args.work, name, orvik_args, not args.no_peers,
                               available) and ok
        ok = check_program(orvik, args.work, programs.SYMBOLS_NAME, programs.SYMBOLS_ARGS,
                           not args.no_peers, available, programs.SYMBOLS_PEERS) and ok
    if args.adversarial:
        ok = check_adversarial(orvik, args.work) and ok
    print('equivalence: %s' % ('PASS' if ok else 'FAIL'))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
