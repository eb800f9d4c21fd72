#!/usr/bin/env python3
"""Times Orvik against 64tass on the generated programs and prints the table.

Every run is a fresh process; its wall time comes from time.perf_counter, its
CPU time and peak memory (max RSS) from os.wait4, which reports the resource
use of that one child. Each repetition runs every variant once (Orvik and
64tass at every size, and Orvik with -s=2000 and -s=1000000), in reverse
order every other time, so that a change in the load of the machine affects
all figures alike; the table shows medians.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time


def run_once(cmd, cwd):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit('%s failed with status %d (in %s)' % (' '.join(cmd), code, cwd))
    cpu = usage.ru_utime + usage.ru_stime
    return elapsed, cpu, usage.ru_maxrss * 1024  # ru_maxrss is in KiB on Linux


def compare(variants, cwd, reps, warmup):
    """variants: {key: cmd}, run in turn in each repetition (in reverse order every
    other time). Returns {key: (median wall s, all wall s, max RSS bytes, median CPU s)}."""
    for _ in range(warmup):
        for cmd in variants.values():
            run_once(cmd, cwd)
    times = {name: [] for name in variants}
    cpus = {name: [] for name in variants}
    rss = {name: 0 for name in variants}
    for rep in range(reps):
        names = list(variants)
        if rep % 2:
            names.reverse()
        for name in names:
            elapsed, cpu, peak = run_once(variants[name], cwd)
            times[name].append(elapsed)
            cpus[name].append(cpu)
            rss[name] = max(rss[name], peak)
    return {name: (statistics.median(times[name]), times[name], rss[name],
                   statistics.median(cpus[name])) for name in variants}


def orvik_cmd(orvik, size, capacity=None):
    name = 'p%d.orv' % size
    return [orvik, '-s=%d' % capacity, name] if capacity else [orvik, name]


def tass_cmd(size):
    return ['64tass', '-q', '-b', '-o', 'T%d.bin' % size, '-L', 'T%d.lst' % size, 'p%d.asm' % size]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--orvik', required=True)
    parser.add_argument('--work', required=True, help='directory holding pN.orv and pN.asm')
    parser.add_argument('--sizes', type=int, nargs='+', default=[10000, 50000, 99999])
    parser.add_argument('--reps', type=int, default=21)
    parser.add_argument('--warmup', type=int, default=2)
    args = parser.parse_args()
    orvik = os.path.abspath(args.orvik)
    sizes = sorted(args.sizes)
    largest, smallest = sizes[-1], sizes[0]

    # every variant of every size in each repetition, so that a change in the
    # load of the machine during the run affects all figures alike
    variants = {}
    for size in sizes:
        variants[('orvik', size)] = orvik_cmd(orvik, size)
        variants[('64tass', size)] = tass_cmd(size)
    variants[('s2000', largest)] = orvik_cmd(orvik, largest, 2000)
    variants[('s1000000', largest)] = orvik_cmd(orvik, largest, 1000000)
    results = compare(variants, args.work, args.reps, args.warmup)
    side = {size: {name: results[(name, size)] for name in ('orvik', '64tass')} for size in sizes}
    caps = {name: results[(name, largest)] for name in ('s2000', 's1000000')}

    out = []
    out.append('Orvik: listing, PRINT XREF, FILES INTHEX,MOTSREC,MOSHEX,BIN=32768')
    out.append('64tass: -b -o T.bin -L T.lst (flat binary and listing)')
    out.append('medians of %d runs of each variant (after %d warm-up runs); each repetition runs'
               % (args.reps, args.warmup))
    out.append('every variant in turn; wall time, and CPU time (user + system) as a check when')
    out.append('the machine is busy')
    out.append('')
    out.append('%7s %9s %9s %7s %11s %11s %9s %9s %7s' % (
        'lines', 'Orvik ms', '64tass ms', 'ratio', 'Orvik ns/ln', '64tass ns/ln',
        'Orvik cpu', '64tass cpu', 'ratio'))
    for size in sizes:
        o, t = side[size]['orvik'][0], side[size]['64tass'][0]
        oc, tc = side[size]['orvik'][3], side[size]['64tass'][3]
        out.append('%7d %9.2f %9.2f %7.3f %11.1f %11.1f %9.2f %9.2f %7.3f' % (
            size, o * 1e3, t * 1e3, o / t, o / size * 1e9, t / size * 1e9, oc * 1e3, tc * 1e3,
            oc / tc))
    out.append('')

    def per_line(name, size):
        return side[size][name][0] / size

    growth_o = per_line('orvik', largest) / per_line('orvik', smallest)
    growth_t = per_line('64tass', largest) / per_line('64tass', smallest)
    ratio_big = side[largest]['orvik'][0] / side[largest]['64tass'][0]
    s_small, s_big = caps['s2000'][0], caps['s1000000'][0]
    rss_o, rss_t = side[largest]['orvik'][2], side[largest]['64tass'][2]
    mib = 1024 * 1024

    def mark(ok):
        return 'met' if ok else 'NOT MET'

    out.append('Orvik/64tass at %d lines:           %.3f   (goal <= 1.0: %s; aim 0.5: %s)'
               % (largest, ratio_big, mark(ratio_big <= 1.0), 'reached' if ratio_big <= 0.5 else 'not reached'))
    out.append('cost per line, %d/%d lines:     Orvik %.3f, 64tass %.3f   (goal <= 1.2: %s)'
               % (largest, smallest, growth_o, growth_t, mark(growth_o <= 1.2)))
    out.append('-s=1000000 / -s=2000 at %d lines:  %.2f ms / %.2f ms = %.3f   (goal <= 1.1: %s)'
               % (largest, s_big * 1e3, s_small * 1e3, s_big / s_small, mark(s_big / s_small <= 1.1)))
    out.append('   the same in CPU time:              %.2f ms / %.2f ms = %.3f'
               % (caps['s1000000'][3] * 1e3, caps['s2000'][3] * 1e3,
                  caps['s1000000'][3] / caps['s2000'][3]))
    out.append('peak memory (max RSS) at %d lines: Orvik %.1f MiB, 64tass %.1f MiB   '
               '(goal < 64 MiB: %s)' % (largest, rss_o / mib, rss_t / mib, mark(rss_o < 64 * mib)))
    out.append('peak memory with -s=1000000:        Orvik %.1f MiB' % (caps['s1000000'][2] / mib))
    best = {size: {name: min(side[size][name][1]) for name in side[size]} for size in sizes}
    out.append('best runs instead of medians (less sensitive to a busy machine): Orvik/64tass %s; '
               '-s ratio %.3f' % (', '.join('%.3f' % (best[s]['orvik'] / best[s]['64tass'])
                                            for s in sizes),
                                  min(caps['s1000000'][1]) / min(caps['s2000'][1])))
    text = '\n'.join(out)
    print(text)
    with open(os.path.join(args.work, 'bench_results.txt'), 'w') as f:
        f.write(text + '\n')
        f.write('\nall runs (seconds):\n')
        for size in sizes:
            for name in ('orvik', '64tass'):
                f.write('%d %s %s\n' % (size, name, ' '.join('%.4f' % x for x in side[size][name][1])))
        for name in ('s2000', 's1000000'):
            f.write('%d %s %s\n' % (largest, name, ' '.join('%.4f' % x for x in caps[name][1])))


if __name__ == '__main__':
    main()
