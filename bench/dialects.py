"""The five source dialects of the benchmark programs.

A generator builds a program once, as lines that carry their text in every
dialect, and this module writes it out for each assembler:

  orv   Orvik                    NAME.orv
  tas   64tass                   NAME.asm        (64tass -f: flat binary)
  xa    xa65                     NAME.a65        (xa: plain binary)
  acme  ACME                     NAME.acme.K.a   (acme -f plain; one file per run)
  ca65  ca65 with ld65           NAME.s and NAME.cfg

A program is a header without code (equates and reserved variables), then
pieces, then a trailer of comments. A piece is a run of code and data that
starts at an origin and rises through the addresses; a forward gap inside a
piece (an alignment, an origin further on) is filled with zero bytes by every
peer. Each peer's binary is therefore the concatenation of the pieces in
source order, every piece from its first to its last byte. That is what the
equivalence check rebuilds from Orvik's object dump (a new piece wherever the
address goes back).

The peers differ in how they keep a piece's bytes together while the program
counter jumps: 64tass assembles each piece in a .logical block, ACME in a
!pseudopc block, ca65 and xa65 set the program counter (.org, *=) without
moving the output. ACME writes at most 64 KiB per run, so its program is cut
into several files, each holding the header and a group of consecutive
pieces of at most 64 KiB; a piece may therefore refer only to the header and
to itself.
"""

import argparse
import os
import random

DIALECTS = ('orv', 'tas', 'xa', 'acme', 'ca65')
PEERS = DIALECTS[1:]
ACME_RUN_LIMIT = 65536


class Expr:
    """An operand expression: its text in each dialect and its value (None: not
    known to the generator). compound: needs parentheses inside another
    expression. top: text to use instead when the expression is a whole
    operand (xa65 takes < and > only at the start of an operand)."""

    def __init__(self, text, value=None, compound=False, top=None):
        if isinstance(text, str):
            text = {d: text for d in DIALECTS}
        self.text = text
        self.value = value
        self.compound = compound
        self.top_text = top or {}

    def __getitem__(self, dialect):
        return self.text[dialect]

    def top(self, dialect):
        return self.top_text.get(dialect, self.text[dialect])

    @property
    def orv(self):
        return self.text['orv']

    @property
    def tas(self):
        return self.text['tas']

    def wrapped(self):
        if not self.compound:
            return self
        return Expr({d: '(' + t + ')' for d, t in self.text.items()}, self.value)


# Bytes of an instruction in each addressing mode.
SIZE = {'imp': 1, 'acc': 1, 'imm': 2, 'zp': 2, 'zpx': 2, 'zpy': 2, 'indx': 2,
        'indy': 2, 'rel': 2, 'abs': 3, 'absx': 3, 'absy': 3, 'ind': 3}
BRANCHES = ('BCC', 'BCS', 'BEQ', 'BMI', 'BNE', 'BPL', 'BVC', 'BVS')
# Words for the comments of the generated programs.
WORDS = ('the a of to and for next new old first last each every frame row column sprite '
         'tile score sound channel pointer counter timer buffer table value byte word flag '
         'state mode level player enemy screen palette note volume index offset carry '
         'scroll position speed delay wait loop check update clear copy move read write '
         'store load count shift mask bit high low page zero end start done skip keep '
         'save restore call return set reset').split()


def lit(value, style='hex'):
    if style == 'dec':
        return Expr(str(value), value=value)
    if style == 'bin' and value > 0:
        return Expr('%' + format(value, '08b'), value=value)
    width = 2 if value < 256 else 4
    return Expr('$%0*X' % (width, value), value=value)


def name_expr(name, value=None, orv_spelling=None):
    """A symbol. Orvik folds names to upper case, so its source may spell a
    reference in another case than the definition; the peers get the one
    spelling of the definition."""
    text = {d: name for d in DIALECTS}
    if orv_spelling is not None:
        text['orv'] = orv_spelling
    return Expr(text, value=value)


def char_expr(char):
    return Expr("'%s'" % char, value=ord(char))


# binary operators: the generator's name -> the text in each dialect
_OPS = {
    '+': {'orv': '+', 'tas': '+', 'xa': '+', 'acme': '+', 'ca65': '+'},
    '-': {'orv': '-', 'tas': '-', 'xa': '-', 'acme': '-', 'ca65': '-'},
    '*': {'orv': '*', 'tas': '*', 'xa': '*', 'acme': '*', 'ca65': '*'},
    '/': {'orv': '/', 'tas': '/', 'xa': '/', 'acme': 'DIV', 'ca65': '/'},
    '%': {'orv': '%', 'tas': '%', 'xa': None, 'acme': '%', 'ca65': '.mod'},
    '&': {'orv': '&', 'tas': '&', 'xa': '&', 'acme': '&', 'ca65': '&'},
    '|': {'orv': '|', 'tas': '|', 'xa': '|', 'acme': '|', 'ca65': '|'},
    '^': {'orv': '^', 'tas': '^', 'xa': '^', 'acme': 'XOR', 'ca65': '^'},
    '<<': {'orv': 'SHL', 'tas': '<<', 'xa': '<<', 'acme': '<<', 'ca65': '<<'},
    '>>': {'orv': 'SHR', 'tas': '>>', 'xa': '>>', 'acme': '>>', 'ca65': '>>'},
}


def binary(left, op, right):
    """left op right. Values are non-negative here, so the operators agree
    between the dialects; xa65 has no remainder operator and gets a - a/b*b."""
    a, b = left.wrapped(), right.wrapped()
    lv, rv = left.value, right.value
    value = None
    if lv is not None and rv is not None:
        value = {'+': lambda: lv + rv, '-': lambda: lv - rv, '*': lambda: lv * rv,
                 '/': lambda: lv // rv, '%': lambda: lv % rv, '&': lambda: lv & rv,
                 '|': lambda: lv | rv, '^': lambda: lv ^ rv, '<<': lambda: lv << rv,
                 '>>': lambda: lv >> rv}[op]()
    text = {}
    for d in DIALECTS:
        sym = _OPS[op][d]
        if sym is None:  # xa65 remainder
            text[d] = '%s - (%s / %s) * %s' % (a[d], a[d], b[d], b[d])
        else:
            text[d] = '%s %s %s' % (a[d], sym, b[d])
    return Expr(text, value, compound=True)


def low_byte(e):
    inner = e.wrapped()
    text = {d: '<' + inner[d] for d in DIALECTS}
    text['xa'] = inner['xa'] + ' & 255'
    return Expr(text, None if e.value is None else e.value & 0xFF, compound=True,
                top={'xa': '<' + inner['xa']})


def high_byte(e):
    inner = e.wrapped()
    text = {d: '>' + inner[d] for d in DIALECTS}
    text['xa'] = '(%s >> 8) & 255' % inner['xa']
    return Expr(text, None if e.value is None else (e.value >> 8) & 0xFF, compound=True,
                top={'xa': '>' + inner['xa']})


def label_field(dialect, label, equate=False):
    """The label column: ca65 wants a colon after a code or data label."""
    if not label:
        return ''
    if dialect == 'ca65' and not equate:
        return label + ':'
    return label


# ------------------------------------------------------------ instructions
def operand_text(d, mnem, mode, expr=None, target=None, offset=None, forced=False,
                 lower=False):
    """The mnemonic and operand of one instruction in dialect d."""
    reg = (lambda r: r.lower()) if lower else (lambda r: r)
    m = mnem.lower() if lower else mnem
    if mode == 'imp':
        return m
    if mode == 'acc':
        # 64tass names the accumulator; the others take the bare mnemonic
        return m + ' ' + reg('A') if d == 'tas' else m
    if mode == 'rel':
        if target is not None:
            return m + ' ' + target[d]
        return m + ' ' + ('#%d' % offset if d == 'orv' else '*+%d' % (offset + 2))
    if mode == 'imm':
        return m + ' #' + expr.top(d)
    if mode in ('zp', 'abs', 'zpx', 'absx', 'zpy', 'absy'):
        text = expr.top(d)
        if forced:
            if d == 'orv':
                text = '`' + text
            elif d == 'tas':
                text = '@w ' + text
            elif d == 'xa':
                text = '!' + text
            elif d == 'acme':
                m = m + '+2'
            else:
                text = 'a:' + text
        if mode in ('zpx', 'absx'):
            text += ',' + reg('X')
        elif mode in ('zpy', 'absy'):
            text += ',' + reg('Y')
        return m + ' ' + text
    if mode == 'ind':
        return m + ' (' + expr[d] + ')'
    if mode == 'indx':
        return m + ' (' + expr[d] + ',' + reg('X') + ')'
    assert mode == 'indy', mode
    return m + ' (' + expr[d] + '),' + reg('Y')


# ------------------------------------------------------------ directives
def byte_list(values):
    """values: Exprs (numbers and character constants)."""
    head = {'orv': '.BYTE ', 'tas': '.byte ', 'xa': '.byt ', 'acme': '!byte ', 'ca65': '.byte '}
    return {d: head[d] + ','.join(v.top(d) for v in values) for d in DIALECTS}


def word_list(values):
    head = {'orv': '.WORD ', 'tas': '.word ', 'xa': '.word ', 'acme': '!word ', 'ca65': '.word '}
    return {d: head[d] + ','.join(v.top(d) for v in values) for d in DIALECTS}


def string(kind, text, quote='"'):
    """.TEXT, .STRZ, .STRA or .STRX of text (letters, digits and blanks)."""
    q = quote
    out = {'orv': '%s %s%s%s' % (kind, q, text, q)}
    end = {'.TEXT': '', '.STRZ': ', 0', '.STRA': ', 13, 10', '.STRX': None}[kind]
    if kind == '.STRX':
        out['tas'] = '.shift "%s"' % text
        tail = '"%s", \'%s\' | $80' % (text[:-1], text[-1]) if len(text) > 1 else \
            "'%s' | $80" % text
        out['xa'] = '.byt ' + tail.replace(' | ', '|')
        out['acme'] = '!text ' + tail
        out['ca65'] = '.byte ' + tail
    else:
        out['tas'] = {'.TEXT': '.text "%s"', '.STRZ': '.null "%s"',
                      '.STRA': '.text "%s", 13, 10'}[kind] % text
        out['xa'] = '.asc "%s"%s' % (text, end)
        out['acme'] = '!text "%s"%s' % (text, end)
        out['ca65'] = '.byte "%s"%s' % (text, end)
    return out


def fill(count, value):
    return {'orv': '.FILL %d,$%02X' % (count, value), 'tas': '.fill %d, $%02x' % (count, value),
            'xa': '.dsb %d, $%02x' % (count, value), 'acme': '!fill %d, $%02x' % (count, value),
            'ca65': '.res %d, $%02x' % (count, value)}


def align(count, value=None):
    """Alignment to count (a power of two). Without a value Orvik leaves a gap;
    the peers fill it with zero bytes, as a flat image of the piece has it."""
    m = count - 1
    gap = '(%d - (* & %d)) & %d' % (count, m, m)
    fillv = 0 if value is None else value
    out = {'orv': '.ALIGN %d' % count if value is None else '.ALIGN %d,$%02X' % (count, value),
           'tas': '.align %d' % count if value is None else '.align %d, $%02x' % (count, value),
           'xa': '.dsb %s, $%02x' % (gap.replace(' ', ''), fillv),
           'acme': '!align %d, 0, $%02x' % (m, fillv),
           'ca65': '.res %s, $%02x' % (gap, fillv)}
    return out


def skip_word():
    return {'orv': '.SKIPW', 'tas': '.byte $2c', 'xa': '.byt $2c', 'acme': '!byte $2c',
            'ca65': '.byte $2c'}


def gap_to(address_text):
    """An origin further on inside a piece (*= $FFFA before the vectors)."""
    return {'orv': '*= ' + address_text, 'tas': '.fill %s-*' % address_text.lower(),
            'xa': '.dsb %s-*, 0' % address_text.lower(),
            'acme': '!fill %s-*, 0' % address_text.lower(),
            'ca65': '.res %s-*, 0' % address_text.lower()}


def equate(expr):
    out = {d: '= ' + expr.top(d) for d in DIALECTS}
    out['orv'] = '.EQU ' + expr.orv
    return out


def equate_here_minus(name):
    """NAME .EQU *-TABLE: a table length."""
    out = {d: '= *-' + name for d in DIALECTS}
    out['orv'] = '.EQU *-' + name
    return out


def reserve(count):
    """Reserved room in the header's variable areas: no bytes."""
    return {'orv': '.DS %d' % count, 'tas': '.fill %d' % count, 'xa': '*=*+%d' % count,
            'acme': '!skip %d' % count, 'ca65': '.res %d' % count}


def reserve_area(orv_text, address, first, pad=16):
    """The start of a variable area in the header (*= $0010, .ORG $0200)."""
    a = '$%04x' % address
    out = {'tas': ([] if first else ['.endv']) + ['.virtual ' + a], 'xa': ['*= ' + a],
           'acme': ['* = %s, invisible' % a],
           'ca65': (['.segment "VARS"'] if first else []) + ['.org ' + a]}
    out = {d: '\n'.join(' ' * pad + t for t in texts) for d, texts in out.items()}
    out['orv'] = orv_text
    return out


def end_line(pad=16):
    """.END: 64tass and ca65 have one; xa65 and ACME end with the file."""
    return {'orv': ' ' * pad + '.END', 'tas': ' ' * pad + '.end', 'xa': '; end',
            'acme': '; end', 'ca65': ' ' * pad + '.end'}


def comment_only(orv_text):
    """A line that only Orvik understands (TITLE, FILES, PRINT): a comment elsewhere."""
    out = {d: ';' + orv_text[1:] + ' (Orvik)' for d in DIALECTS}
    out['orv'] = orv_text
    return out


# ------------------------------------------------------------ lines and program
class Line:
    """One source line: its text per dialect (a text may hold several lines)."""
    __slots__ = ('text', 'kind')

    def __init__(self, text, kind):
        self.text = text
        self.kind = kind


def same(text, kind):
    return Line({d: text for d in DIALECTS}, kind)


def compose(label, body, comment, equate_line=False, label_col=16, comment_col=40,
            max_line=90):
    """A line with an optional label, a body per dialect and a comment. Orvik's
    and 64tass's comments share one column, the others find their own."""
    out = {}
    heads = {d: label_field(d, label, equate_line or body[d].startswith('=')).ljust(label_col - 1)
             + ' ' for d in DIALECTS}
    for d in DIALECTS:
        out[d] = heads[d] + body[d]
    if comment:
        col = max(comment_col, len(out['orv']) + 1, len(out['tas']) + 1)
        room = max_line - col - 2
        if room >= 8:
            text = comment[:room].rstrip()
            for d in ('orv', 'tas'):
                out[d] = out[d].ljust(col) + '; ' + text
            for d in ('xa', 'acme', 'ca65'):
                out[d] = out[d].ljust(max(comment_col, len(out[d]) + 1)) + '; ' + text
    return {d: t.rstrip() for d, t in out.items()}


class Piece:
    def __init__(self, origin):
        self.origin = origin   # {dialect: origin line}; ACME and 64tass open a block
        self.address = None    # first address, for ACME's blocks
        self.lines = []
        self.size = 0          # bytes from the first to the last byte


class Program:
    """Header, pieces and trailer, written in every dialect."""

    def __init__(self):
        self.header = []
        self.pieces = []
        self.trailer = []

    def lines(self):
        for line in self.header:
            yield line
        for piece in self.pieces:
            yield piece.origin
            for line in piece.lines:
                yield line
        for line in self.trailer:
            yield line

    def acme_runs(self):
        """Groups of consecutive pieces whose output fits one ACME run."""
        runs, current, size = [], [], 0
        for piece in self.pieces:
            assert piece.size <= ACME_RUN_LIMIT, 'a piece larger than 64 KiB'
            if current and size + piece.size > ACME_RUN_LIMIT:
                runs.append(current)
                current, size = [], 0
            current.append(piece)
            size += piece.size
        if current:
            runs.append(current)
        return runs

    def write(self, out_dir, name):
        """Writes every dialect; returns {dialect: [file names]}."""
        os.makedirs(out_dir, exist_ok=True)
        files = {}

        def dump(path, texts):
            with open(os.path.join(out_dir, path), 'w', newline='\n') as f:
                for text in texts:
                    if text is not None:
                        f.write(text + '\n')
            return path

        def body(d, piece, opener=None, closer=None):
            yield opener if opener is not None else piece.origin.text[d]
            for line in piece.lines:
                yield line.text[d]
            if closer is not None:
                yield closer

        def head(d):
            return [line.text[d] for line in self.header]

        def tail(d):
            return [line.text[d] for line in self.trailer]

        # Orvik: line for line as generated
        files['orv'] = [dump(name + '.orv', (line.text['orv'] for line in self.lines()))]

        pad = ' ' * 16
        tas = head('tas') + ([pad + '.endv'] if self._has_areas() else [])
        for piece in self.pieces:
            tas += list(body('tas', piece, closer=pad + '.here'))
        files['tas'] = [dump(name + '.asm', tas + tail('tas'))]

        xa = head('xa')
        for piece in self.pieces:
            xa += list(body('xa', piece))
        files['xa'] = [dump(name + '.a65', xa + tail('xa'))]

        ca = head('ca65') + [pad + '.segment "CODE"']
        for piece in self.pieces:
            ca += list(body('ca65', piece))
        files['ca65'] = [dump(name + '.s', ca + tail('ca65'))]
        cfg = ('# one memory area for the code: every piece sets its own origin with .org,\n'
               '# so ld65 writes the pieces one after the other\n'
               'MEMORY {\n'
               '    VARS: start = $0000, size = $10000, file = "";\n'
               '    ROM:  start = $0000, size = $1000000, file = %O;\n'
               '}\n'
               'SEGMENTS {\n'
               '    VARS: load = VARS, type = bss, optional = yes;\n'
               '    CODE: load = ROM, type = ro;\n'
               '}\n')
        with open(os.path.join(out_dir, name + '.cfg'), 'w') as f:
            f.write(cfg)
        files['ca65'].append(name + '.cfg')

        files['acme'] = []
        for k, run in enumerate(self.acme_runs()):
            text = head('acme') + [';', '; ACME run %d: %d of %d pieces' % (k + 1, len(run),
                                                                             len(self.pieces)),
                                   pad + '* = $0000']
            for piece in run:
                text += list(body('acme', piece, closer=pad + '}'))
            files['acme'].append(dump('%s.acme.%d.a' % (name, k + 1), text + tail('acme')))
        return files

    def _has_areas(self):
        return any('.virtual' in (line.text['tas'] or '') for line in self.header)


def piece_origin(orv_text, address):
    """The line that starts a piece: Orvik's own origin line, and the block
    opener or program-counter setting of each peer."""
    a = '$%04x' % address
    return Line({'orv': orv_text, 'tas': ' ' * 16 + '.logical ' + a,
                 'xa': ' ' * 16 + '*= ' + a, 'acme': ' ' * 16 + '!pseudopc %s {' % a,
                 'ca65': ' ' * 16 + '.org ' + a}, 'other')


def check_branches(items, takes_room, branch_target):
    """Every branch among `items` lands within -128..127 bytes of the byte after
    it. Only the items takes_room(item) accepts have a size; branch_target(item)
    names the label an item branches to, or is None."""
    pos, labels, branches = 0, {}, []
    for item in items:
        if not takes_room(item):
            continue
        if item.label:
            labels[item.label] = pos
        target = branch_target(item)
        if target is not None:
            branches.append((pos, target))
        pos += item.size
    for at, target in branches:
        offset = labels[target] - (at + 2)
        assert -128 <= offset <= 127, (target, offset)


def generator_arguments(description, prefix):
    """The command line every program generator takes."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument('--lines', type=int, required=True, help='number of source lines')
    parser.add_argument('--seed', type=int, default=6502)
    parser.add_argument('--out-dir', default='.')
    parser.add_argument('--name', help='base file name (default %sN)' % prefix)
    return parser


def parse_generator_arguments(parser, fewest_lines):
    """The arguments, with --lines checked against fewest_lines..99999."""
    args = parser.parse_args()
    if not fewest_lines <= args.lines <= 99999:
        parser.error('--lines must be %d..99999' % fewest_lines)
    return args


def build_and_write(generator, args, prefix):
    """Builds the generator's program and writes it in every dialect under its
    name (--name, or the prefix and the line count); returns (name, files)."""
    generator.build()
    name = args.name or '%s%d' % (prefix, args.lines)
    return name, generator.prog.write(args.out_dir, name)


class Text:
    """A comment or blank line, the same in every dialect."""

    def __init__(self, text):
        self.text = text


def start_generator(generator, seed):
    """What every program generator starts from: its random source, an empty
    program whose header takes the lines emitted first, and no lines yet."""
    generator.rng = random.Random(seed)
    generator.seed = seed
    generator.prog = Program()
    generator.current = generator.prog.header  # where emitted lines go
    generator.piece = None
    generator.count = 0


def banner(emit_text, title, description):
    """The comment block a generated program opens with, and a blank line."""
    emit_text('; ' + '=' * 66)
    emit_text('; ' + title)
    emit_text('; ' + description)
    emit_text('; ' + '=' * 66)
    emit_text('')
