#!/usr/bin/env python3
"""Times Orvik against 64tass, xa65, ACME and ca65 with ld65 on the generated
programs and prints the tables and the goals.

Every run is a fresh process; its wall time comes from time.perf_counter, its
CPU time from os.wait4, which reports the resource use of that one child.
Orvik's peak memory (max RSS) is measured in separate runs under GNU time
(/usr/bin/time, Debian package time): Linux counts in a child's max RSS the
memory of the process it was started from, up to its exec, so os.wait4 on a
child of this script reports at least this script's own 15 to 25 MiB; GNU
time starts the measured program from a process of about 1 MiB. Without GNU
time the os.wait4 figure is shown, marked as an upper bound. A peer whose job has several commands (ACME's runs of
at most 64 KiB each, ca65 then ld65) is timed as the sum of its commands.
Each repetition runs every variant once, in reverse order every other time,
so that a change in the load of the machine affects all figures alike; the
tables show medians. Before the timed repetitions every variant runs once
(and then as often as --warmup says); a peer that fails there (xa65 on the
programs whose output does not fit its buffer) is shown with its message
instead of a time. The floor is the bench's own program (floor.cpp) doing
only the file work of Orvik's run of the same program: it reads the source,
writes and deletes a work file of the same size, and writes each of the
outputs Orvik writes, with its size, under a temporary name that it renames
over the output (with the data written out first where Orvik does so).

parts: peers      both program shapes at every size, against every peer
       adversarial the two adversarial programs against their ordinary twins
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import peers
import programs

MIB = 1024 * 1024


class Failed(Exception):
    pass


GNU_TIME = '/usr/bin/time'


def peak_memory(cmds, cwd, runs=3):
    """(max RSS bytes of the commands, exact): under GNU time when it is there."""
    if not os.access(GNU_TIME, os.X_OK):
        return max(run_once(cmds, cwd)[2] for _ in range(runs)), False
    peak = 0
    report = os.path.join(cwd, 'maxrss.txt')
    for _ in range(runs):
        for cmd in cmds:
            subprocess.run([GNU_TIME, '-f', '%M', '-o', report] + cmd, cwd=cwd, check=True,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            with open(report) as f:
                peak = max(peak, int(f.read().split()[-1]) * 1024)  # KiB
    os.remove(report)
    return peak, True


def run_once(cmds, cwd):
    """(wall s, CPU s, max RSS bytes) of the commands run in turn."""
    wall = cpu = 0.0
    rss = 0
    for cmd in cmds:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        wall += time.perf_counter() - start
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            raise Failed('%s failed with status %d' % (' '.join(cmd), code))
        cpu += usage.ru_utime + usage.ru_stime
        rss = max(rss, usage.ru_maxrss * 1024)  # ru_maxrss is in KiB on Linux
    return wall, cpu, rss


def failure_message(cmds, cwd):
    """What a failing job prints, in a few words."""
    _, text = peers.run_job(cmds, cwd)
    if 'Out of memory' in text:
        return 'out of memory'
    lines = [line for line in text.splitlines() if line.strip()]
    return lines[0][:40] if lines else 'fails'


def compare(variants, cwd, reps, warmup, may_fail):
    """variants: {key: [commands]}. Returns ({key: stats}, {key: failure message})."""
    failed = {}
    for key in list(variants):
        try:
            for _ in range(max(1, warmup)):
                run_once(variants[key], cwd)
        except Failed as e:
            if not may_fail(key):
                sys.exit(str(e) + ' (in %s)' % cwd)
            failed[key] = failure_message(variants[key], cwd)
            del variants[key]
    walls = {k: [] for k in variants}
    cpus = {k: [] for k in variants}
    rss = {k: 0 for k in variants}
    for rep in range(reps):
        if sys.stderr.isatty():
            sys.stderr.write('\rrepetition %d of %d ' % (rep + 1, reps))
            sys.stderr.flush()
        keys = list(variants)
        if rep % 2:
            keys.reverse()
        for key in keys:
            wall, cpu, peak = run_once(variants[key], cwd)
            walls[key].append(wall)
            cpus[key].append(cpu)
            rss[key] = max(rss[key], peak)
    if sys.stderr.isatty():
        sys.stderr.write('\r' + ' ' * 30 + '\r')
    stats = {k: {'wall': statistics.median(walls[k]), 'cpu': statistics.median(cpus[k]),
                 'rss': rss[k], 'runs': walls[k], 'best': min(walls[k])} for k in variants}
    return stats, failed


# Orvik's time over the fastest peer's at 50000 lines and more; at fewer, 0.8.
PEER_GOALS = {'cart': 0.8, 'typical': 0.6}


def mark(ok):
    return 'met' if ok else 'NOT MET'


def ms(seconds):
    return '%.1f ms' % (seconds * 1e3)


ORVIK_EXTENSIONS = ('.log', '.lst', '.h6x', '.h65', '.hex', '.mot', '.mos', '.bin', '.xrf')


def floor_job(floor, orvik, work, name, orvik_args):
    """The floor's command for a program: Orvik runs it once, and the floor
    writes the outputs that run left, each with its size."""
    run_once(peers.orvik_job(orvik, name, orvik_args), work)
    base = peers.orvik_base(name)
    outputs = ['%s=%d' % (base + ext, os.path.getsize(os.path.join(work, base + ext)))
               for ext in ORVIK_EXTENSIONS if os.path.exists(os.path.join(work, base + ext))]
    return [[floor, name + '.orv', base + '.floor.aux'] + outputs]


def peers_part(args, orvik, out, raw):
    sizes = sorted(args.sizes)
    available = peers.available()
    for peer in peers.ORDER:
        if not available[peer]:
            out.append('note: %s is not installed (%s): its column is empty' % (
                peers.NAMES[peer], ', '.join(peers.PROGRAMS[peer])))
    variants = {}
    for shape, size, name, orvik_args in programs.listing(sizes):
        variants[(shape, size, 'orvik')] = peers.orvik_job(orvik, name, orvik_args)
        variants[(shape, size, 'floor')] = floor_job(args.floor, orvik, args.work, name, orvik_args)
        for peer in peers.ORDER:
            if available[peer]:
                variants[(shape, size, peer)] = peers.jobs(peer, args.work, name)[0]
    symbols = programs.SYMBOLS_NAME
    variants[('symbols', 0, 'orvik')] = peers.orvik_job(orvik, symbols, programs.SYMBOLS_ARGS)
    variants[('symbols', 0, 'floor')] = floor_job(args.floor, orvik, args.work, symbols,
                                                  programs.SYMBOLS_ARGS)
    for peer in programs.SYMBOLS_PEERS:
        if available[peer]:
            variants[('symbols', 0, peer)] = peers.jobs(peer, args.work, symbols)[0]
    largest = sizes[-1]
    cart = programs.name_of('cart', largest) + '.orv'
    variants[('cart', largest, 's2000')] = [[orvik, '-s=2000', cart]]
    variants[('cart', largest, 's1000000')] = [[orvik, '-s=1000000', cart]]
    stats, failed = compare(variants, args.work, args.reps, args.warmup,
                            lambda key: key[2] in peers.ORDER)
    exact = True
    for key in stats:
        if key[2] == 'orvik':
            stats[key]['rss'], exact = peak_memory(variants[key], args.work)
    bound = '' if exact else ' (upper bound)'

    out.append('medians of %d runs of each variant (after %d warm-up runs); wall time' %
               (args.reps, max(1, args.warmup)))
    out.append('Orvik writes its log, listing, raw object file and object dump (and what the')
    out.append("program's FILES and PRINT lines ask for); each peer writes only its binary")
    goals = []
    for shape in programs.SHAPES:
        out.append('')
        out.append('%s, Orvik %s' % (programs.SHAPE_TITLE[shape],
                                     ' '.join(programs.orvik_args(shape, largest)) or
                                     'with default capacities'))
        out.append('')
        head = ['lines'] + [peers.NAMES[p] for p in peers.ORDER] + \
            ['Orvik', 'Orvik / fastest peer', 'floor', 'Orvik / floor', 'Orvik peak memory']
        out.append('| ' + ' | '.join(head) + ' |')
        out.append('|' + '---|' * len(head))
        for size in sizes:
            row = ['%d' % size]
            fastest = None
            for peer in peers.ORDER:
                key = (shape, size, peer)
                if key in stats:
                    t = stats[key]['wall']
                    row.append(ms(t))
                    if fastest is None or t < fastest[1]:
                        fastest = (peer, t)
                elif key in failed:
                    row.append(failed[key])
                else:
                    row.append('-')
            o = stats[(shape, size, 'orvik')]
            row.append(ms(o['wall']))
            row.append('%.2f (%s)' % (o['wall'] / fastest[1], peers.NAMES[fastest[0]])
                       if fastest else '-')
            floor = stats[(shape, size, 'floor')]['wall']
            row.append(ms(floor))
            row.append('%.2f' % (o['wall'] / floor))
            row.append('%.1f MiB%s' % (o['rss'] / MIB, bound))
            out.append('| ' + ' | '.join(row) + ' |')
            if fastest:
                ratio = o['wall'] / fastest[1]
                goal = PEER_GOALS[shape] if size >= 50000 else 0.8
                goals.append('%-8s %6d lines: Orvik / fastest peer (%s) = %.3f   (goal <= %.1f: %s)'
                             % (shape, size, peers.NAMES[fastest[0]], ratio, goal, mark(ratio <= goal)))
        big, small = stats[(shape, largest, 'orvik')], stats[(shape, sizes[0], 'orvik')]
        if len(sizes) > 1:
            growth = (big['wall'] / largest) / (small['wall'] / sizes[0])
            goals.append('%-8s cost per line, %d / %d lines: %.3f   (goal <= 1.0: %s)'
                         % (shape, largest, sizes[0], growth, mark(growth <= 1.0)))
        goals.append('%-8s peak memory at %d lines: %.1f MiB%s   (goal <= 24 MiB: %s)'
                     % (shape, largest, big['rss'] / MIB, bound, mark(big['rss'] <= 24 * MIB)))
        over_floor = big['wall'] / stats[(shape, largest, 'floor')]['wall']
        goals.append('%-8s Orvik / floor at %d lines: %.2f   (goal <= 2.5: %s)'
                     % (shape, largest, over_floor, mark(over_floor <= 2.5)))
    o = stats[('symbols', 0, 'orvik')]
    out.append('')
    out.append('about 100000 symbols (%s: 79990 equates, 20000 labelled lines), Orvik %s'
               % (symbols, ' '.join(programs.SYMBOLS_ARGS)))
    out.append('')
    out.append('| ' + ' | '.join([peers.NAMES[p] for p in programs.SYMBOLS_PEERS] +
                                 ['Orvik', 'Orvik / 64tass', 'floor', 'Orvik / floor']) + ' |')
    out.append('|' + '---|' * (len(programs.SYMBOLS_PEERS) + 4))
    tas = stats.get(('symbols', 0, 'tas'))
    floor = stats[('symbols', 0, 'floor')]['wall']
    out.append('| ' + ' | '.join([ms(stats[('symbols', 0, p)]['wall']) if ('symbols', 0, p) in stats
                                  else failed.get(('symbols', 0, p), '-')
                                  for p in programs.SYMBOLS_PEERS] +
                                 [ms(o['wall']), '%.2f' % (o['wall'] / tas['wall']) if tas else '-',
                                  ms(floor), '%.2f' % (o['wall'] / floor)]) + ' |')
    if tas:
        ratio = o['wall'] / tas['wall']
        goals.append('symbols  about 100000 symbols: Orvik / 64tass = %.3f   (goal <= 0.4: %s)'
                     % (ratio, mark(ratio <= 0.4)))
    s_small, s_big = stats[('cart', largest, 's2000')], stats[('cart', largest, 's1000000')]
    goals.append('cart     -s=1000000 / -s=2000 at %d lines: %.3f   (goal <= 1.1: %s)'
                 % (largest, s_big['wall'] / s_small['wall'],
                    mark(s_big['wall'] / s_small['wall'] <= 1.1)))
    out.append('')
    out += goals
    for key, s in stats.items():
        raw.append('%s %d %s %s' % (key[0], key[1], key[2],
                                    ' '.join('%.4f' % x for x in s['runs'])))


def adversarial_part(args, orvik, out, raw):
    variants = {}
    for name, orvik_args, ordinary in programs.ADVERSARIAL:
        variants[name] = peers.orvik_job(orvik, name, orvik_args)
        variants[ordinary] = peers.orvik_job(orvik, ordinary,
                                             programs.ADVERSARIAL_ORDINARY[ordinary])
    reps = args.adversarial_reps or args.reps
    stats, _ = compare(variants, args.work, reps, 0, lambda key: False)
    out.append('')
    out.append('adversarial programs (Orvik only), medians of %d runs' % reps)
    out.append('')
    out.append('| program | Orvik | ordinary twin | Orvik | ratio |')
    out.append('|---|---|---|---|---|')
    goals = []
    for name, orvik_args, ordinary in programs.ADVERSARIAL:
        a, o = stats[name]['wall'], stats[ordinary]['wall']
        out.append('| %s (%s) | %s | %s (%s) | %s | %.2f |' % (
            name, ' '.join(orvik_args), ms(a), ordinary,
            ' '.join(programs.ADVERSARIAL_ORDINARY[ordinary]), ms(o), a / o))
        goals.append('%-8s / %-11s = %.2f   (within 2x: %s)' % (name, ordinary, a / o,
                                                                mark(a / o <= 2.0)))
    out.append('')
    out += goals
    for key, s in stats.items():
        raw.append('adversarial %s %s' % (key, ' '.join('%.4f' % x for x in s['runs'])))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--orvik', required=True)
    parser.add_argument('--floor', required=True, help='the floor program built from floor.cpp')
    parser.add_argument('--work', required=True, help='folder holding the generated programs')
    parser.add_argument('--sizes', type=int, nargs='+', default=list(programs.SIZES))
    parser.add_argument('--reps', type=int, default=21)
    parser.add_argument('--adversarial-reps', type=int, default=0,
                        help='repetitions of the adversarial part (default: --reps)')
    parser.add_argument('--warmup', type=int, default=2)
    parser.add_argument('--parts', nargs='+', choices=('peers', 'adversarial'),
                        default=['peers', 'adversarial'])
    args = parser.parse_args()
    orvik = os.path.abspath(args.orvik)
    args.floor = os.path.abspath(args.floor)
    out, raw = [], []
    if 'peers' in args.parts:
        peers_part(args, orvik, out, raw)
    if 'adversarial' in args.parts:
        adversarial_part(args, orvik, out, raw)
    text = '\n'.join(out)
    print(text)
    with open(os.path.join(args.work, 'bench_results.txt'), 'w') as f:
        f.write(text + '\n\nall runs (seconds):\n' + '\n'.join(raw) + '\n')


if __name__ == '__main__':
    main()
