"""How each assembler is run on a generated program, for the equivalence
check and for the timings alike.

Every peer writes only its binary: the pieces of the program one after the
other (see dialects.py). A peer's job is a list of commands run one after the
other in the work folder; its time is the sum of their times. Orvik writes
all its always-written outputs (log, listing, raw object file, object dump)
and whatever the program's FILES and PRINT lines ask for.
"""

import glob
import os
import shutil
import subprocess

NAMES = {'tas': '64tass', 'xa': 'xa65', 'acme': 'ACME', 'ca65': 'ca65 + ld65'}
PROGRAMS = {'tas': ['64tass'], 'xa': ['xa'], 'acme': ['acme'], 'ca65': ['ca65', 'ld65']}
ORDER = ('tas', 'xa', 'acme', 'ca65')


def available():
    """{peer: True/False}; a peer whose programs are not on PATH is skipped."""
    return {p: all(shutil.which(x) for x in PROGRAMS[p]) for p in ORDER}


def versions():
    out = {}
    for peer, cmd in (('tas', ['64tass', '--version']), ('xa', ['xa', '--version']),
                      ('acme', ['acme', '--version']), ('ca65', ['ca65', '--version'])):
        if not shutil.which(cmd[0]):
            continue
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        out[peer] = (r.stdout.strip().splitlines() or ['?'])[0].strip()
    return out


def acme_files(work, name):
    files = glob.glob(os.path.join(work, '%s.acme.*.a' % name))
    return sorted((os.path.basename(f) for f in files),
                  key=lambda f: int(f.split('.')[-2]))


def jobs(peer, work, name):
    """(commands, output files in order) of one peer on program `name`."""
    if peer == 'tas':
        # -f: one flat image of every byte; -Wno-wrap-pc: the output offset runs past
        # 64 KiB while each piece is assembled at its own address
        return [['64tass', '-q', '-f', '-Wno-wrap-pc', '-o', name + '.tas.bin', name + '.asm']], \
            [name + '.tas.bin']
    if peer == 'xa':
        # -M: a colon in a comment is part of the comment
        return [['xa', '-M', '-o', name + '.xa.bin', name + '.a65']], [name + '.xa.bin']
    if peer == 'acme':
        cmds, outs = [], []
        for f in acme_files(work, name):
            out = f[:-2] + '.bin'
            cmds.append(['acme', '-f', 'plain', '-o', out, f])
            outs.append(out)
        return cmds, outs
    if peer == 'ca65':
        return [['ca65', '-o', name + '.o', name + '.s'],
                ['ld65', '-C', name + '.cfg', '-o', name + '.ca65.bin', name + '.o']], \
            [name + '.ca65.bin']
    raise KeyError(peer)


def orvik_job(orvik, name, args=()):
    return [[orvik] + list(args) + [name + '.orv']]


def orvik_base(name):
    """Orvik names its outputs after the source name in upper case."""
    return name.upper()


def run_job(cmds, cwd):
    """Runs a job's commands in turn, up to the first that fails; returns
    (all succeeded, everything they printed)."""
    text = ''
    for cmd in cmds:
        r = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, errors='replace')
        text += r.stdout
        if r.returncode != 0:
            return False, text
    return True, text
