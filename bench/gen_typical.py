#!/usr/bin/env python3
"""Seeded generator of a 6502 program of the shape most real sources have.

About one line in ten carries a label (routine entries, loop heads, skip
targets, tables, and the equates of the header), 84% of the lines are
instructions, 8% comments and 2% data; the program has four origins and names
of up to 16 characters in mixed case (CamelCase, lowerCamel, UPPER_SNAKE,
lower_snake). At 99999 lines it defines about 10300 symbols, so Orvik runs it
with -s=20000. It is written in the five dialects of dialects.py.

Rules the generator keeps:
- Orvik takes at most 99999 lines of at most 90 characters (asserted);
- Orvik picks zero page by the value a symbol has in the pass at hand, and a
  forward reference reads 0 in pass 2: an operand whose size depends on its
  value refers only to symbols defined further up (the header's equates and
  the tables placed before the routines that use them); forward references
  appear only in JSR, JMP, branches, #< and #> immediates and .WORD data;
- zero-page variables lie below $100, everything else at $0200 or above;
- Orvik folds names to upper case, so no two names differ only in case, and
  its source spells one reference in five in another case than the definition
  (upper, lower or swapped); the peers, whose names are case-sensitive, get
  the spelling of the definition everywhere;
- each of the four code areas refers only to the header and to itself, and
  holds at most 60 KiB, so that ACME can assemble an area per run; each area
  starts below the one before it ($1000, $0C00, $0800, $0400), so that the
  equivalence check sees a new piece at every origin;
- every branch is checked to land within -128..127 bytes.
"""


import dialects
from dialects import (BRANCHES, DIALECTS, SIZE, WORDS, Line, Text, binary, char_expr, high_byte,
                      lit, low_byte, name_expr)

MAX_LINE = 90
LABEL_COL = 17
COMMENT_COL = 42
ORIGINS = (0x1000, 0x0C00, 0x0800, 0x0400)
AREA_LIMIT = 0xFFFA


VERBS = ['Init', 'Draw', 'Upd', 'Move', 'Check', 'Set', 'Get', 'Clear', 'Copy', 'Play',
         'Read', 'Send', 'Calc', 'Scan', 'Test', 'Load', 'Save', 'Fill', 'Wait', 'Sort',
         'Fade', 'Mix', 'Spawn', 'Kill', 'Show', 'Hide', 'Add', 'Sub', 'Step', 'Poll']
NOUNS = ['Spr', 'Map', 'Score', 'Snd', 'Pad', 'Tile', 'Buf', 'Timer', 'Pal', 'Text', 'Row',
         'Col', 'Life', 'Boss', 'Item', 'Menu', 'Fx', 'Dma', 'Vram', 'Seed', 'Wave', 'Hero',
         'Shot', 'Enemy', 'Level', 'Star', 'Font', 'Note', 'Joy', 'Key']
ATTRS = ['X', 'Y', 'Lo', 'Hi', 'Cnt', 'State', 'Flag', 'Dir', 'Spd', 'Idx', 'Val', 'Max',
         'Old', 'New', 'Tmp', 'Ptr', 'Len', 'Pos']
DEVICES = [('Vid', 0xD000), ('Snd', 0xD400), ('Cia', 0xDC00), ('Dma', 0xDE00), ('Tmr', 0xDF00)]
REGS = ['Ctrl', 'Stat', 'Addr', 'Data', 'Mask', 'Scrl', 'Count', 'Mode', 'Irq', 'Port']
TABLE_KINDS = ['Tab', 'Tbl', 'Lut', 'Data', 'Map']
MESSAGES = ['Game Over', 'Press Start', 'Level', 'Score', 'High Score', 'Lives', 'Ready',
            'Paused', 'Stage Clear', 'Bonus', 'Time', 'Player One', 'Player Two', 'Continue',
            'Options', 'Sound Test', 'Credits', 'Thank You', 'Loading', 'World']
CHARS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'
# the mix, tuned so that at 99999 lines about 10.3% of the lines carry a label,
# 84% are instructions, 8% comments and 2% data, with about 0.54 references per
# line (10180 symbols and 53404 references at 99000 lines)
SNIPPET_WEIGHTS = [13, 9, 3, 8, 4, 2, 13, 1.5, 5, 9, 2, 12, 2, 0.7, 2, 1.5]
IMM_CONST_P = 0.28
DATA_P = 0.36
ROUTINE_SNIPPETS = (3, 12)
BLANK_P = 0.10
COMMENT_P = 0.05
SOURCE_P = (0.42, 0.65, 0.84, 0.93)  # immediate, zero page, absolute, indexed; the rest (zp),Y
RESERVED = {'AND', 'OR', 'XOR', 'NOT', 'SHL', 'SHR', 'EQ', 'NEQ', 'GE', 'LE', 'GT', 'LT',
            'NONE', 'DIV', 'MOD', 'ASL', 'LSL', 'ASR', 'LSR'}


class Ins:
    def __init__(self, mnem, mode, expr=None, target=None, label=None, comment=None):
        self.mnem, self.mode, self.expr, self.target = mnem, mode, expr, target
        self.label, self.comment = label, comment

    @property
    def size(self):
        return SIZE[self.mode]


class Data:
    def __init__(self, text, size, label=None, comment=None):
        self.text, self.size, self.label, self.comment = text, size, label, comment


class Generator:
    def __init__(self, seed, lines):
        dialects.start_generator(self, seed)
        self.target = lines
        self.kinds = {'code': 0, 'data': 0, 'equ': 0, 'comment': 0, 'blank': 0, 'other': 0}
        self.label_lines = 0
        self.names = set()       # upper-case spellings in use
        self.symbols = 0
        self.address = 0

    # ------------------------------------------------------------ names
    def style(self, parts, r=None):
        """One spelling of a name made of parts (r chooses the style), or None when
        too long."""
        if r is None:
            r = self.rng.random()
        if r < 0.55:
            name = ''.join(p[:1].upper() + p[1:] for p in parts)
        elif r < 0.75:
            name = parts[0].lower() + ''.join(p[:1].upper() + p[1:] for p in parts[1:])
        elif r < 0.90:
            name = '_'.join(p.upper() for p in parts)
        else:
            name = '_'.join(p.lower() for p in parts)
        if len(name) > 16:
            name = ''.join(p[:1].upper() + p[1:] for p in parts)
        return name if len(name) <= 16 else None

    def new_name(self, parts, r=None):
        name = self.style(parts, r)
        assert name is not None, parts
        key = name.upper()
        assert key not in self.names and key not in RESERVED, name
        assert name[0].isalpha()
        self.names.add(key)
        self.symbols += 1
        return name

    def free(self, parts):
        name = ''.join(parts).upper()
        return name not in self.names and len(name) <= 16

    def ref(self, name, value=None):
        """A reference to a name: Orvik's text is spelt in another case one time in five."""
        spelling = None
        r = self.rng.random()
        if r < 0.07:
            spelling = name.upper()
        elif r < 0.14:
            spelling = name.lower()
        elif r < 0.20:
            spelling = name.swapcase()
        return name_expr(name, value, spelling)

    def words(self, low, high):
        return ' '.join(self.rng.choice(WORDS) for _ in range(self.rng.randint(low, high)))

    # ------------------------------------------------------------ output
    def emit(self, text, kind, label=False):
        assert len(text['orv']) <= MAX_LINE, text['orv']
        self.current.append(Line(text, kind))
        self.count += 1
        self.kinds[kind] += 1
        if label:
            self.label_lines += 1

    def emit_text(self, text):
        self.emit({d: text for d in DIALECTS}, 'comment' if text else 'blank')

    def compose(self, label, body, comment):
        return dialects.compose(label, body, comment, False, LABEL_COL, COMMENT_COL, MAX_LINE)

    def emit_items(self, items, lower):
        for item in items:
            if isinstance(item, Text):
                self.emit_text(item.text)
            elif isinstance(item, Ins):
                body = {d: dialects.operand_text(d, item.mnem, item.mode, item.expr,
                                                 item.target, None, False, lower)
                        for d in DIALECTS}
                self.emit(self.compose(item.label, body, item.comment), 'code', item.label)
                self.address += item.size
            else:
                self.emit(self.compose(item.label, item.text, item.comment), 'data', item.label)
                self.address += item.size
        if self.piece is not None:
            self.piece.size = self.address - self.piece.address
            assert self.address <= AREA_LIMIT, hex(self.address)

    # ------------------------------------------------------------ header
    def header(self):
        e = self.emit_text
        rng = self.rng
        dialects.banner(e, 'TYPICAL%d: generated 6502 program, seed %d' % (self.target, self.seed),
                        'four code areas at $1000, $0C00, $0800 and $0400; names in mixed case')
        self.io, self.zp, self.ptrs, self.vars, self.buffers, self.consts = [], [], [], [], [], []

        def equ(name, expr, comment=None):
            body = dialects.equate(expr)
            self.emit(dialects.compose(name, body, comment, True, LABEL_COL, COMMENT_COL,
                                       MAX_LINE), 'equ', True)

        e('; ---- hardware registers ----')
        for dev, base in DEVICES:
            base_name = self.new_name([dev, 'Base'])
            equ(base_name, lit(base), 'device ' + dev.lower())
            for k, reg in enumerate(rng.sample(REGS, rng.randint(5, 8))):
                name = self.new_name([dev, reg])
                equ(name, binary(self.ref(base_name, base), '+', lit(k, 'dec')))
                self.io.append((name, base + k))
        e('')
        e('; ---- zero page ----')
        def equ_new_names(table, addr, more, pick):
            """Equates names picked until one is free to consecutive addresses from
            `addr` while more(addr) holds; returns the address after them."""
            while more(addr):
                parts = pick()
                if not self.free(parts):
                    continue
                name = self.new_name(parts)
                equ(name, lit(addr))
                table.append((name, addr))
                addr += 1
            return addr

        equ_new_names(self.zp, 0x02, lambda a: a < 0x70, lambda: [rng.choice(NOUNS), rng.choice(ATTRS)])
        addr = 0x80
        for k in range(12):
            parts = [rng.choice(['Src', 'Dst', 'Scr', 'Col', 'Map', 'Txt', 'Snd', 'Tab']),
                     'Ptr%d' % k]
            name = self.new_name(parts)
            equ(name, lit(addr), 'pointer')
            self.ptrs.append((name, addr))
            addr += 2
        e('')
        e('; ---- variables ----')
        addr = 0x0200
        for k in range(12):
            size = rng.choice([16, 32, 64])
            name = self.new_name([rng.choice(NOUNS), 'Buf%d' % k])
            equ(name, lit(addr), '%d bytes' % size)
            self.buffers.append((name, addr, size))
            addr += size
        addr = equ_new_names(self.vars, addr, lambda a: len(self.vars) < 64,
                             lambda: [p for p in (rng.choice(NOUNS), rng.choice(ATTRS),
                                                  rng.choice(['', '2', 'A', 'B'])) if p])
        self.vectors = []
        for k in range(4):
            name = self.new_name(['Vector', str(k)])
            equ(name, lit(addr), 'jump vector')
            self.vectors.append((name, addr))
            addr += 2
        e('')
        e('; ---- constants ----')
        while len(self.consts) < 40:
            parts = [rng.choice(['Max', 'Min', 'Num', 'Init', 'Step', 'Mask']),
                     rng.choice(NOUNS)]
            if not self.free(parts):
                continue
            value = rng.randint(1, 255)
            name = self.new_name(parts)
            equ(name, lit(value, rng.choice(['hex', 'dec', 'dec', 'bin'])))
            self.consts.append((name, value))

    # ------------------------------------------------------------ operands
    def pick(self, seq):
        return self.rng.choice(seq)

    def zp_var(self):
        name, addr = self.pick(self.zp)
        return self.ref(name, addr)

    def ptr(self):
        name, addr = self.pick(self.ptrs)
        return self.ref(name, addr)

    def abs_var(self):
        r = self.rng.random()
        if r < 0.45:
            name, addr = self.pick(self.vars)
            return self.ref(name, addr)
        if r < 0.80:
            name, addr = self.pick(self.io)
            return self.ref(name, addr)
        name, addr, size = self.pick(self.buffers)
        return binary(self.ref(name, addr), '+', lit(self.rng.randint(1, size - 1), 'dec'))

    def table(self):
        """An indexed base defined further up: a table of this area or a buffer."""
        if self.tables and self.rng.random() < 0.6:
            name = self.pick(self.tables[-8:])
            return self.ref(name)
        name, addr, _ = self.pick(self.buffers)
        return self.ref(name, addr)

    def imm(self):
        r = self.rng.random()
        if r < IMM_CONST_P:
            name, value = self.pick(self.consts)
            return self.ref(name, value)
        if r < IMM_CONST_P + 0.12 and self.tables:
            return self.pick([low_byte, high_byte])(self.ref(self.pick(self.tables[-8:])))
        if r < 0.68:
            return char_expr(self.pick(CHARS))
        return lit(self.rng.randint(0, 255), self.pick(['hex', 'hex', 'dec', 'dec', 'bin']))

    def source(self):
        """An operand for LDA, ADC, CMP and the like."""
        r = self.rng.random()
        if r < SOURCE_P[0]:
            return 'imm', self.imm()
        if r < SOURCE_P[1]:
            return 'zp', self.zp_var()
        if r < SOURCE_P[2]:
            return 'abs', self.abs_var()
        if r < SOURCE_P[3]:
            return self.pick(['absx', 'absy']), self.table()
        return 'indy', self.ptr()

    def memory(self, modes):
        """A zero-page or absolute operand in one of the modes."""
        mode = self.pick(modes)
        return mode, self.abs_var() if mode == 'abs' else self.zp_var()

    def dest(self):
        r = self.rng.random()
        if r < 0.45:
            return 'zp', self.zp_var()
        if r < 0.85:
            return 'abs', self.abs_var()
        if r < 0.95:
            return 'absx', self.table()
        return 'indy', self.ptr()

    # ------------------------------------------------------------ code
    def snippet(self, routine, state):
        """A few instructions; state holds the routine's label counter and the
        routines of the area that it may call."""
        rng = self.rng
        kind = rng.choices(
            ['move', 'alu', 'add16', 'call', 'copy', 'ptrloop', 'skip', 'wait', 'shift',
             'incdec', 'stack', 'transfer', 'setptr', 'dispatch', 'bit', 'jump'],
            SNIPPET_WEIGHTS)[0]
        out = []
        if kind == 'move':
            for _ in range(rng.randint(1, 3)):
                mode, e = self.source()
                out.append(Ins(self.pick(['LDA', 'LDA', 'LDA', 'LDX', 'LDY']) if mode in
                               ('imm', 'zp', 'abs') else 'LDA', mode, e,
                               comment=self.maybe_comment()))
                mnem = {'LDA': 'STA', 'LDX': 'STX', 'LDY': 'STY'}[out[-1].mnem]
                if mnem == 'STA':
                    mode, e = self.dest()
                else:
                    mode, e = self.memory(('zp', 'abs'))
                out.append(Ins(mnem, mode, e))
        elif kind == 'alu':
            mode, e = self.source()
            out.append(Ins('LDA', mode, e))
            for _ in range(rng.randint(1, 3)):
                mnem = self.pick(['ADC', 'SBC', 'AND', 'ORA', 'EOR', 'CMP'])
                if mnem in ('ADC', 'SBC') and rng.random() < 0.7:
                    out.append(Ins('CLC' if mnem == 'ADC' else 'SEC', 'imp'))
                mode, e = self.source()
                out.append(Ins(mnem, mode, e))
            mode, e = self.dest()
            out.append(Ins('STA', mode, e))
        elif kind == 'add16':
            name, addr = self.pick(self.ptrs)
            lo = self.ref(name, addr)
            hi = binary(self.ref(name, addr), '+', lit(1, 'dec'))
            out += [Ins('CLC', 'imp', comment='16-bit add'), Ins('LDA', 'zp', lo),
                    Ins('ADC', *self.source()), Ins('STA', 'zp', lo),
                    Ins('LDA', 'zp', hi), Ins('ADC', 'imm', lit(0)), Ins('STA', 'zp', hi)]
        elif kind == 'call':
            target = self.call_target(state)
            out.append(Ins('JSR', 'abs', self.ref(target), comment=self.maybe_comment()))
        elif kind == 'copy':
            label = self.local(routine, state)
            out += [Ins('LDX', 'imm', lit(rng.randint(3, 63), 'dec'), comment='byte count'),
                    Ins('LDA', 'absx', self.table(), label=label),
                    Ins('STA', 'absx', self.table()),
                    Ins('DEX', 'imp'), Ins(self.pick(['BNE', 'BPL']), 'rel',
                                           target=self.ref(label))]
        elif kind == 'ptrloop':
            label = self.local(routine, state)
            out += [Ins('LDY', 'imm', lit(0)),
                    Ins('LDA', 'indy', self.ptr(), label=label),
                    Ins('STA', 'indy', self.ptr()),
                    Ins('INY', 'imp'),
                    Ins('CPY', 'imm', self.imm()),
                    Ins('BNE', 'rel', target=self.ref(label), comment=self.maybe_comment())]
        elif kind == 'skip':
            label = self.local(routine, state)
            mode, e = self.source()
            out += [Ins('LDA', mode, e),
                    Ins(self.pick(['CMP', 'AND']), 'imm', self.imm()),
                    Ins(self.pick(BRANCHES), 'rel', target=self.ref(label),
                        comment=self.maybe_comment())]
            for _ in range(rng.randint(1, 4)):
                mode, e = self.dest()
                out.append(Ins(self.pick(['STA', 'INC', 'DEC']) if mode in ('zp', 'abs') else
                               'STA', mode, e))
            state['pending'] = label
        elif kind == 'wait':
            label = self.local(routine, state)
            name, addr = self.pick(self.io)
            out += [Ins('LDA', 'abs', self.ref(name, addr), label=label,
                        comment='wait for the device'),
                    Ins('AND', 'imm', lit(1 << rng.randint(0, 7), 'bin')),
                    Ins(self.pick(['BEQ', 'BNE']), 'rel', target=self.ref(label))]
        elif kind == 'shift':
            for _ in range(rng.randint(1, 3)):
                mnem = self.pick(['ASL', 'LSR', 'ROL', 'ROR'])
                if rng.random() < 0.5:
                    out.append(Ins(mnem, 'acc'))
                else:
                    out.append(Ins(mnem, *self.memory(('zp', 'abs'))))
        elif kind == 'incdec':
            for _ in range(rng.randint(1, 3)):
                if rng.random() < 0.5:
                    out.append(Ins(self.pick(['INX', 'INY', 'DEX', 'DEY']), 'imp'))
                else:
                    out.append(Ins(self.pick(['INC', 'DEC']),
                                   *self.memory(('zp', 'abs', 'zpx'))))
        elif kind == 'stack':
            out += [Ins('PHA', 'imp', comment='save registers'), Ins('TXA', 'imp'),
                    Ins('PHA', 'imp')]
            mode, e = self.source()
            out.append(Ins('LDA', mode, e))
            out.append(Ins('STA', *self.dest()))
            out += [Ins('PLA', 'imp'), Ins('TAX', 'imp'), Ins('PLA', 'imp')]
        elif kind == 'transfer':
            for _ in range(rng.randint(1, 3)):
                out.append(Ins(self.pick(['TAX', 'TAY', 'TXA', 'TYA', 'CLC', 'SEC', 'NOP',
                                          'CLV', 'PHP', 'PLP', 'SEI', 'CLI']), 'imp'))
        elif kind == 'setptr':
            name, addr = self.pick(self.ptrs)
            target = self.pick(self.tables[-8:]) if self.tables else self.call_target(state)
            out += [Ins('LDA', 'imm', low_byte(self.ref(target))),
                    Ins('STA', 'zp', self.ref(name, addr)),
                    Ins('LDA', 'imm', high_byte(self.ref(target))),
                    Ins('STA', 'zp', binary(self.ref(name, addr), '+', lit(1, 'dec')))]
        elif kind == 'dispatch' and self.jump_tables:
            table = self.pick(self.jump_tables)
            vec, addr = self.pick(self.vectors)
            out += [Ins('LDA', 'zp', self.zp_var(), comment='dispatch on the state'),
                    Ins('ASL', 'acc'), Ins('TAX', 'imp'),
                    Ins('LDA', 'absx', self.ref(table)),
                    Ins('STA', 'abs', self.ref(vec, addr)),
                    Ins('LDA', 'absx', binary(self.ref(table), '+', lit(1, 'dec'))),
                    Ins('STA', 'abs', binary(self.ref(vec, addr), '+', lit(1, 'dec'))),
                    Ins('JMP', 'ind', self.ref(vec, addr))]
        elif kind == 'bit':
            label = self.local(routine, state)
            name, addr = self.pick(self.io)
            out += [Ins('BIT', 'abs', self.ref(name, addr)),
                    Ins(self.pick(['BMI', 'BPL', 'BVC', 'BVS']), 'rel', target=self.ref(label)),
                    Ins('LDA', *self.source()), Ins('STA', *self.dest())]
            state['pending'] = label
        elif kind == 'jump':
            target = self.call_target(state)
            label = self.local(routine, state)
            out += [Ins('LDA', *self.source()),
                    Ins('BNE', 'rel', target=self.ref(label)),
                    Ins('JMP', 'abs', self.ref(target), comment='tail call')]
            state['pending'] = label
        else:
            out.append(Ins('LDA', *self.source()))
        return out

    def maybe_comment(self, p=0.12):
        return self.words(2, 6) if self.rng.random() < p else None

    def local(self, routine, state):
        """A label inside a routine: a short form of the routine's name and a number."""
        state['n'] += 1
        (verb, noun, number), r = routine['parts']
        return self.new_name([verb[:4], noun[:4], number + 'L%d' % state['n']], r)

    def call_target(self, state):
        """A routine of this area: one already written, or one announced for later."""
        done = self.area_routines
        if done and (self.rng.random() < 0.6 or len(self.pending) >= 4 or self.closing):
            return self.pick(done[-40:])
        name = self.routine_name()
        self.pending.append(name)
        return name

    def routine_name(self):
        while True:
            parts = [self.pick(VERBS), self.pick(NOUNS), str(self.routine_no)]
            self.routine_no += 1
            if self.free(parts):
                r = self.rng.random()  # the routine's labels share its style
                name = self.new_name(parts, r)
                self.routine_parts[name] = (parts, r)
                return name

    def routine(self, name, small=False):
        rng = self.rng
        items = [Text(''), Text('; ' + '-' * 60),
                 Text('; %s: %s' % (name, self.words(3, 8)))]
        if rng.random() < 0.3:
            items.append(Text(';   ' + self.words(4, 9)))
        routine = {'parts': self.routine_parts[name]}
        state = {'n': 0, 'pending': None}
        body = []
        pending = None  # a skip target: the label of the next instruction
        for _ in range(rng.randint(1, 3) if small else rng.randint(*ROUTINE_SNIPPETS)):
            if rng.random() < BLANK_P:
                body.append(Text(''))
            if rng.random() < COMMENT_P:
                body.append(Text(';   ' + self.words(3, 8)))
            part = self.snippet(routine, state)
            if pending:
                if part[0].label is None:
                    part[0].label = pending
                else:  # the next snippet starts with a loop head of its own
                    body.append(Ins('NOP', 'imp', label=pending))
            body += part
            pending, state['pending'] = state['pending'], None
        body.append(Ins('RTS', 'imp', label=pending))
        first = next(i for i in body if isinstance(i, Ins))
        if first.label is not None:
            body.insert(0, Ins('NOP', 'imp'))
            first = body[0]
        first.label = name
        return items + body

    def data_block(self):
        """A table (or a message, or a jump table) placed before the routines that use it."""
        rng = self.rng
        items = []
        r = rng.random()
        kind = self.pick(TABLE_KINDS)
        if r < 0.70:
            name = self.new_name([self.pick(NOUNS), kind, str(self.table_no)])
            self.table_no += 1
            for row in range(rng.choice([1, 1, 2, 2, 3, 4])):
                values = [lit(rng.randint(0, 255), self.pick(['hex', 'hex', 'dec', 'bin']))
                          for _ in range(rng.choice([8, 8, 16, 12]))]
                while LABEL_COL + 6 + sum(len(v.orv) + 1 for v in values) > 84:
                    values.pop()
                items.append(Data(dialects.byte_list(values), len(values),
                                  label=name if row == 0 else None))
            self.new_tables.append(name)
        elif r < 0.85 and self.area_routines:
            name = self.new_name(['Jump', kind, str(self.table_no)])
            self.table_no += 1
            entries = [self.pick(self.area_routines[-20:]) for _ in range(rng.randint(2, 8))]
            for start in range(0, len(entries), 4):
                chunk = entries[start:start + 4]
                items.append(Data(dialects.word_list([self.ref(c) for c in chunk]),
                                  2 * len(chunk), label=name if start == 0 else None))
            self.new_jump_tables.append(name)
        else:
            name = self.new_name(['Msg', self.pick(NOUNS), str(self.table_no)])
            self.table_no += 1
            text = self.pick(MESSAGES)
            kind = self.pick(['.TEXT', '.STRZ', '.TEXT'])
            items.append(Data(dialects.string(kind, text), len(text) + (kind == '.STRZ'),
                              label=name))
            self.new_tables.append(name)
        return items

    # ------------------------------------------------------------ layout
    def area(self, index, line_budget):
        origin = ORIGINS[index]
        self.emit_text('')
        self.emit_text('; ' + '#' * 66)
        self.emit_text('; code area %d at $%04X: %s' % (index, origin, self.words(3, 7)))
        self.emit_text('; ' + '#' * 66)
        orv = ' ' * LABEL_COL + ('.ORG $%04X' if index % 2 == 0 else '*= $%04X') % origin
        self.piece = dialects.Piece(dialects.piece_origin(orv, origin))
        self.piece.address = origin
        self.address = origin
        self.prog.pieces.append(self.piece)
        self.current = self.piece.lines
        self.count += 1
        self.kinds['other'] += 1
        self.area_routines, self.pending, self.tables, self.jump_tables = [], [], [], []
        end = self.count + line_budget
        while True:
            self.new_tables, self.new_jump_tables = [], []
            lower = self.rng.random() < 0.3
            room = end - self.count
            self.closing = room < 120 + 60 * len(self.pending)
            if self.pending and self.closing:
                name = self.pending.pop(0)
                items = self.routine(name, small=True)
            else:
                if self.closing:
                    break
                items = []
                if self.rng.random() < DATA_P:
                    items += self.data_block()
                if self.pending and self.rng.random() < 0.5:
                    name = self.pending.pop(0)
                else:
                    name = self.routine_name()
                items += self.routine(name)
            check_branches(items)
            self.emit_items(items, lower)
            self.area_routines.append(name)
            self.tables += self.new_tables
            self.jump_tables += self.new_jump_tables
        assert not self.pending

    def build(self):
        self.routine_no = 1
        self.routine_parts = {}
        self.table_no = 1
        self.header()
        trailer = 4
        per_area = (self.target - self.count - trailer - 4 * 5) // 4
        for index in range(4):
            self.area(index, per_area)
        self.current = self.prog.trailer
        self.emit_text('')
        while self.count < self.target - 2:
            self.emit_text('; ' + self.words(4, 10) if self.count % 3 else '')
        self.emit_text('; end of program')
        self.emit(dialects.end_line(LABEL_COL), 'other')
        assert self.count == self.target, (self.count, self.target)


def check_branches(items):
    """Every branch of a block lands within -128..127 bytes."""
    dialects.check_branches(items, lambda item: not isinstance(item, Text),
                            lambda item: item.target['tas'] if isinstance(item, Ins) and item.mode == 'rel' else None)


def main():
    parser = dialects.generator_arguments(__doc__.split('\n')[0], 'r')
    args = dialects.parse_generator_arguments(parser, 2000)
    g = Generator(args.seed, args.lines)
    name, files = dialects.build_and_write(g, args, 'r')
    k, n = g.kinds, g.count
    print('%s: %d lines: %.1f%% label lines, %.1f%% instructions, %.1f%% comments, %.1f%% data, '
          '%.1f%% equates, %.1f%% blank; %d symbols, %d bytes in 4 areas (%s), %d ACME runs'
          % (name, n, 100.0 * g.label_lines / n, 100.0 * k['code'] / n, 100.0 * k['comment'] / n,
             100.0 * k['data'] / n, 100.0 * k['equ'] / n, 100.0 * k['blank'] / n, g.symbols,
             sum(p.size for p in g.prog.pieces),
             ', '.join('%d' % p.size for p in g.prog.pieces), len(files['acme'])))


if __name__ == '__main__':
    main()
