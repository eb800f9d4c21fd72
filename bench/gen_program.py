#!/usr/bin/env python3
"""Seeded generator of realistic 6502 programs for the benchmark.

Writes one program in the five dialects of dialects.py: NAME.orv for Orvik,
NAME.asm for 64tass, NAME.a65 for xa65, NAME.acme.K.a for ACME (one file per
run of at most 64 KiB) and NAME.s with NAME.cfg for ca65 and ld65, so that
every assembler produces the same machine code.

Layout (why it looks like this): Orvik reads at most 99999 lines of at most 90
characters, keeps its ROM image within 32768 bytes, and picks zero page from
the value a symbol has in the pass at hand (a forward reference reads 0 in
pass 2). A 99999-line program of real code and data is about 220 KiB, so it
is laid out as a bank-switched cartridge: every bank is re-originated at $8000
and ends with its NMI/RESET/IRQ vectors at $FFFA, like the 32 KiB banks of a
cartridge mapper. Each bank stays within $8000..$FFFF, the ROM image is the
32 KiB window in which the later banks overwrite the earlier ones, and the
Intel HEX output holds every bank in the order of definition. The peers write
the banks one after the other, each as its 32 KiB image from $8000 to $FFFF
(gaps filled with zero bytes); a bank refers only to the header and to itself,
so that ACME can assemble two banks per run.

Other rules the generator keeps:
- zero-page variables (values below $100) are only used in zero-page modes,
  everything else lies at $0100 or above; data operands refer only to symbols
  defined further up (forward references appear only in JMP, JSR, branches,
  immediate #< and #> operands, and .WORD data, whose size does not depend on
  the value);
- at most 1990 symbols, so that the program also assembles with the default
  symbol capacity of 2000: labels are about one line in fifty-five, as in a
  program with long data tables, long straight-line routines and comment
  blocks; some short skips are written as *+n offsets instead of labels;
- no anonymous @ labels: their backward search expects addresses that rise
  through the program, which a bank-switched layout does not give;
- every expression is written with explicit parentheses, because the
  assemblers rank their operators differently and 64tass and xa65 apply < and
  > to the whole expression on their right;
- every branch target is checked to be within -128..127 bytes.
"""


import dialects
from dialects import (BRANCHES, DIALECTS, SIZE, WORDS, Line, Text, binary, char_expr, high_byte,
                      lit, low_byte, name_expr)

MAX_LINE = 90
LABEL_COL = 16
COMMENT_COL = 40
BANK_BASE = 0x8000
VECTOR_ADDR = 0xFFFA
SYMBOL_LIMIT = 1990

# The mix of a routine and of a data block; chosen so that labels are about
# one line in fifty-five and the program is about 65% instructions, 11% data
# and 24% comments and blank lines.
ROUTINE_SNIPPETS = (12, 44)
SNIPPET_COMMENT_P = 0.6
SNIPPET_BLANK_P = 0.3
EXIT_LABEL_P = 0.25
TABLE_ROWS = [4, 8, 16, 16, 24, 32, 32, 48, 64, 96]
TABLE_LENGTH_P = 0.15
MESSAGE_P = 0.35


_ALU = {'imm', 'zp', 'zpx', 'abs', 'absx', 'absy', 'indx', 'indy'}
_RMW = {'zp', 'zpx', 'abs', 'absx'}
MODES = {
    'ADC': _ALU, 'AND': _ALU, 'CMP': _ALU, 'EOR': _ALU, 'LDA': _ALU, 'ORA': _ALU,
    'SBC': _ALU, 'STA': _ALU - {'imm'},
    'ASL': _RMW | {'acc'}, 'LSR': _RMW | {'acc'}, 'ROL': _RMW | {'acc'}, 'ROR': _RMW | {'acc'},
    'INC': _RMW, 'DEC': _RMW, 'BIT': {'zp', 'abs'},
    'CPX': {'imm', 'zp', 'abs'}, 'CPY': {'imm', 'zp', 'abs'},
    'LDX': {'imm', 'zp', 'zpy', 'abs', 'absy'}, 'LDY': {'imm', 'zp', 'zpx', 'abs', 'absx'},
    'STX': {'zp', 'zpy', 'abs'}, 'STY': {'zp', 'zpx', 'abs'},
    'JMP': {'abs', 'ind'}, 'JSR': {'abs'},
}
for _m in ('BCC', 'BCS', 'BEQ', 'BMI', 'BNE', 'BPL', 'BVC', 'BVS'):
    MODES[_m] = {'rel'}
for _m in ('BRK', 'CLC', 'CLD', 'CLI', 'CLV', 'DEX', 'DEY', 'INX', 'INY', 'NOP', 'PHA',
           'PHP', 'PLA', 'PLP', 'RTI', 'RTS', 'SEC', 'SED', 'SEI', 'TAX', 'TAY', 'TSX',
           'TXA', 'TXS', 'TYA'):
    MODES[_m] = {'imp'}

VERBS = ['INIT', 'DRAW', 'UPD', 'MOVE', 'CHK', 'SET', 'GET', 'CLR', 'COPY', 'PLAY', 'READ',
         'SEND', 'CALC', 'SCAN', 'TEST', 'LOAD', 'SAVE', 'FILL', 'WAIT', 'SORT', 'FADE', 'MIX']
NOUNS = ['SPR', 'MAP', 'SCORE', 'SND', 'PAD', 'TILE', 'BUF', 'TIMER', 'PAL', 'TEXT', 'ROW',
         'COL', 'LIFE', 'BOSS', 'ITEM', 'MENU', 'FX', 'DMA', 'VRAM', 'SEED', 'WAVE', 'HERO']
DATA_NOUNS = ['SIN', 'MAP', 'LVL', 'FONT', 'MUS', 'PAL', 'ANIM', 'XPOS', 'YPOS', 'NOTE',
              'TILE', 'WAVE', 'ENV', 'DUTY', 'FREQ', 'MASK']
STRING_WORDS = ['Game Over', 'Press Start', 'Level', 'Score', 'High Score', 'Lives', 'Ready',
                'Paused', 'Stage Clear', 'Bonus', 'Time', 'Player 1', 'Player 2', 'Continue',
                'Options', 'Sound Test', 'Credits', 'Thank you', 'Loading', 'World']
CHARS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!*-.'


class Ins:
    """One instruction: mnemonic, addressing mode and operand."""

    def __init__(self, mnem, mode, expr=None, target=None, offset=None, forced=False,
                 label=None, comment=None):
        assert mode in MODES[mnem], (mnem, mode)
        self.mnem, self.mode, self.expr = mnem, mode, expr
        self.target, self.offset, self.forced = target, offset, forced
        self.label, self.comment = label, comment

    @property
    def size(self):
        return SIZE[self.mode]


class Data:
    """A data or location line: its text in every dialect and its size at an address."""

    def __init__(self, text, size, label=None, comment=None, align=None):
        self.text, self.fixed_size = text, size
        self.label, self.comment, self.align = label, comment, align

    def size_at(self, address):
        if self.align is None:
            return self.fixed_size
        count, _ = self.align
        return (-address) % count


class Program:
    def __init__(self, seed, lines):
        dialects.start_generator(self, seed)
        self.target_lines = lines
        self.symbols = set()
        self.counter = 0
        self.zp_vars, self.zp_ptrs, self.ram_vars, self.buffers, self.vectors = [], [], [], [], []
        self.byte_consts, self.word_consts, self.io_regs = [], [], []
        self.banks = 0
        self.bank_tables, self.bank_words, self.bank_routines = [], [], []
        self.address = 0
        self.code_bytes = 0
        self.mode_counts = {}
        self.kinds = {'blank': 0, 'comment': 0, 'code': 0, 'data': 0, 'equ': 0, 'other': 0}

    # ---------------------------------------------------------------- output
    def symbol(self, name):
        assert name not in self.symbols, name
        assert len(name) <= 15 and name[0].isalpha(), name
        self.symbols.add(name)
        return name

    def words(self, low, high):
        return ' '.join(self.rng.choice(WORDS) for _ in range(self.rng.randint(low, high)))

    def emit(self, text, kind):
        assert len(text['orv']) <= MAX_LINE, text['orv']
        self.current.append(Line(text, kind))
        self.count += 1
        self.kinds[kind] += 1

    def emit_text(self, text):
        self.emit({d: text for d in DIALECTS}, 'comment' if text else 'blank')

    def compose(self, label, body, comment, equate=False):
        return dialects.compose(label, body, comment, equate, LABEL_COL, COMMENT_COL, MAX_LINE)

    def emit_ins(self, ins, lower):
        target = None if ins.target is None else name_expr(ins.target)
        body = {d: dialects.operand_text(d, ins.mnem, ins.mode, ins.expr, target, ins.offset,
                                         ins.forced, lower) for d in DIALECTS}
        self.emit(self.compose(ins.label, body, ins.comment), 'code')

    def emit_data(self, d, kind='data'):
        self.emit(self.compose(d.label, d.text, d.comment), kind)

    def note_size(self):
        if self.piece is not None:
            self.piece.size = max(self.piece.size, self.address - BANK_BASE)

    def emit_items(self, items, lower=False):
        for item in items:
            if isinstance(item, Text):
                self.emit_text(item.text)
            elif isinstance(item, Ins):
                self.emit_ins(item, lower)
                self.address += item.size
                self.code_bytes += item.size
                key = item.mnem + ' ' + item.mode + (' forced' if item.forced else '') + \
                    (' offset' if item.mode == 'rel' and item.target is None else '')
                self.mode_counts[key] = self.mode_counts.get(key, 0) + 1
                self.note_size()
            else:
                size = item.size_at(self.address)
                self.emit_data(item)
                self.address += size
                if item.align is None or item.align[1] is not None:
                    self.code_bytes += size
                self.note_size()

    # ------------------------------------------------------------ operands
    def pick(self, seq):
        return self.rng.choice(seq)

    def imm(self):
        r = self.rng.random()
        if r < 0.30:
            return lit(self.rng.randint(0, 255), self.pick(['hex', 'hex', 'dec', 'bin']))
        if r < 0.45:
            name, value = self.pick(self.byte_consts)
            return name_expr(name, value)
        if r < 0.55:
            return char_expr(self.pick(CHARS))
        if r < 0.75 and self.bank_tables:
            name, _ = self.pick(self.bank_tables)
            return self.pick([low_byte, high_byte])(name_expr(name))
        if r < 0.85:
            name, value = self.pick(self.byte_consts)
            if value < 128:
                return binary(name_expr(name, value), self.pick(['+', '|']),
                              lit(self.rng.randint(1, 127)))
            return binary(name_expr(name, value), '&', lit(self.rng.randint(1, 255)))
        return lit(self.rng.randint(0, 255))

    def zp(self, pointer=False):
        name, addr = self.pick(self.zp_ptrs if pointer else self.zp_vars + self.zp_ptrs)
        return name_expr(name, addr)

    def absolute(self, indexed=False):
        r = self.rng.random()
        if indexed:
            if r < 0.5 and self.bank_tables:
                name, length = self.pick(self.bank_tables)
                if length > 4 and self.rng.random() < 0.3:
                    return binary(name_expr(name), '+', lit(self.rng.randint(1, 3), 'dec'))
                return name_expr(name)
            name, addr, length = self.pick(self.buffers)
            if self.rng.random() < 0.25:
                return binary(name_expr(name, addr), '+', lit(self.rng.randint(1, 8), 'dec'))
            return name_expr(name, addr)
        if r < 0.35:
            name, addr = self.pick(self.ram_vars)
            return name_expr(name, addr)
        if r < 0.65:
            name, addr = self.pick(self.io_regs)
            return name_expr(name, addr)
        if r < 0.80:
            name, addr, length = self.pick(self.buffers)
            return binary(name_expr(name, addr), '+', lit(self.rng.randint(1, length - 1), 'dec'))
        if self.bank_tables:
            name, _ = self.pick(self.bank_tables)
            return name_expr(name)
        name, addr = self.pick(self.word_consts)
        return name_expr(name, addr)

    def operand_for(self, mnem, mode):
        """A random operand for mnem in mode, respecting the zero-page rule."""
        if mode == 'imm':
            return Ins(mnem, mode, self.imm())
        if mode in ('zp', 'zpx', 'zpy'):
            return Ins(mnem, mode, self.zp())
        if mode in ('abs',):
            if self.rng.random() < 0.04:  # zero-page variable forced to absolute
                return Ins(mnem, mode, self.zp(), forced=True)
            return Ins(mnem, mode, self.absolute())
        if mode in ('absx', 'absy'):
            return Ins(mnem, mode, self.absolute(indexed=True))
        if mode == 'indx' or mode == 'indy':
            return Ins(mnem, mode, self.zp(pointer=True))
        raise AssertionError(mode)

    def alu(self, mnems=('LDA', 'ADC', 'SBC', 'AND', 'ORA', 'EOR', 'CMP', 'STA')):
        mnem = self.pick(mnems)
        weights = {'imm': 5, 'zp': 5, 'zpx': 2, 'abs': 5, 'absx': 3, 'absy': 2, 'indx': 1,
                   'indy': 2}
        modes = [m for m in weights if m in MODES[mnem]]
        mode = self.rng.choices(modes, [weights[m] for m in modes])[0]
        return self.operand_for(mnem, mode)

    # ------------------------------------------------------------ snippets
    def snippet(self, routine, loops, next_routines):
        """A few lines of typical code. Loops take a label from routine + suffix."""
        rng = self.rng
        kind = rng.choices(
            ['store', 'alu', 'add16', 'sub16', 'call', 'stack', 'shift', 'incdec', 'index',
             'skip', 'longjump', 'forced', 'zpy', 'transfer', 'copyloop', 'ptrloop',
             'waitloop', 'dispatch', 'bitskip'],
            [14, 16, 3, 2, 7, 3, 5, 5, 3, 2, 1.5, 1, 2, 4, 1.0, 0.8, 0.5, 0.5, 1])[0]
        out = []
        if kind == 'store':
            for _ in range(rng.randint(1, 4)):
                out.append(Ins('LDA', 'imm', self.imm(), comment=self.maybe_comment()))
                mode = rng.choice(['abs', 'abs', 'zp', 'absx'])
                out.append(self.operand_for('STA', mode))
        elif kind == 'alu':
            out.append(self.alu(('LDA',)))
            for _ in range(rng.randint(1, 4)):
                out.append(self.alu())
            out.append(self.operand_for('STA', rng.choice(['zp', 'abs', 'absx', 'zpx', 'indy'])))
        elif kind in ('add16', 'sub16'):
            (var, addr) = self.pick(self.zp_ptrs)
            lo, hi = name_expr(var, addr), binary(name_expr(var, addr), '+', lit(1, 'dec'))
            k = self.rng.randint(1, 0x3FF)
            operand = lit(k) if rng.random() < 0.5 else name_expr(*self.pick(self.word_consts))
            first = 'CLC' if kind == 'add16' else 'SEC'
            op = 'ADC' if kind == 'add16' else 'SBC'
            out += [Ins(first, 'imp', comment='16-bit ' + ('add' if kind == 'add16' else 'sub')),
                    Ins('LDA', 'zp', lo), Ins(op, 'imm', low_byte(operand)), Ins('STA', 'zp', lo),
                    Ins('LDA', 'zp', hi), Ins(op, 'imm', high_byte(operand)), Ins('STA', 'zp', hi)]
        elif kind == 'call':
            targets = self.bank_routines + next_routines
            if targets:
                out.append(Ins('JSR', 'abs', name_expr(self.pick(targets)),
                               comment=self.maybe_comment()))
            else:
                out.append(Ins('NOP', 'imp'))
        elif kind == 'stack':
            out += [Ins('PHA', 'imp', comment='save registers'), Ins('TXA', 'imp'),
                    Ins('PHA', 'imp'), Ins('TYA', 'imp'), Ins('PHA', 'imp')]
            out.append(self.alu())
            out += [Ins('PLA', 'imp'), Ins('TAY', 'imp'), Ins('PLA', 'imp'), Ins('TAX', 'imp'),
                    Ins('PLA', 'imp')]
        elif kind == 'shift':
            for _ in range(rng.randint(1, 3)):
                mnem = rng.choice(['ASL', 'LSR', 'ROL', 'ROR'])
                mode = rng.choice(['acc', 'acc', 'zp', 'zpx', 'abs', 'absx'])
                out.append(Ins(mnem, 'acc') if mode == 'acc' else self.operand_for(mnem, mode))
        elif kind == 'incdec':
            for _ in range(rng.randint(1, 3)):
                out.append(self.operand_for(rng.choice(['INC', 'DEC']),
                                            rng.choice(['zp', 'zpx', 'abs', 'absx'])))
        elif kind == 'index':
            out += [self.operand_for(rng.choice(['LDX', 'LDY']), 'imm'),
                    self.operand_for(rng.choice(['LDY', 'LDX']), rng.choice(['zp', 'abs'])),
                    self.operand_for(rng.choice(['CPX', 'CPY']), rng.choice(['imm', 'zp', 'abs'])),
                    self.operand_for(rng.choice(['STX', 'STY']), rng.choice(['zp', 'abs']))]
            out.append(Ins(rng.choice(['INX', 'INY', 'DEX', 'DEY']), 'imp'))
        elif kind == 'skip':
            # branch over the next instruction without a label (*+n idiom)
            step = self.alu(('LDA', 'STA', 'ADC'))
            out += [self.alu(('CMP',)),
                    Ins(rng.choice(BRANCHES), 'rel', offset=step.size, comment='skip next'), step]
        elif kind == 'longjump':
            targets = self.bank_routines + next_routines
            if targets:
                out += [Ins(rng.choice(BRANCHES), 'rel', offset=3, comment='long branch'),
                        Ins('JMP', 'abs', name_expr(self.pick(targets)))]
        elif kind == 'forced':
            mode = rng.choice(['abs', 'absx'])
            out.append(Ins(rng.choice(['LDA', 'STA', 'INC', 'ADC']), mode, self.zp(), forced=True,
                           comment='absolute on purpose'))
        elif kind == 'zpy':
            out += [Ins('LDX', 'zpy', self.zp()), Ins('STX', 'zpy', self.zp()),
                    Ins(rng.choice(['LDA', 'STA']), 'absy', self.zp(), comment='no zp,Y form')]
        elif kind == 'transfer':
            for _ in range(rng.randint(2, 5)):
                out.append(Ins(rng.choice(['TAX', 'TAY', 'TXA', 'TYA', 'CLC', 'SEC', 'CLV', 'NOP',
                                           'INX', 'DEY', 'PHP', 'PLP', 'CLD', 'SEI', 'CLI']),
                               'imp'))
        elif kind == 'bitskip':
            out += [self.operand_for('BIT', rng.choice(['zp', 'abs'])),
                    Ins(rng.choice(['BMI', 'BPL', 'BVC', 'BVS']), 'rel', offset=2),
                    self.operand_for('LDA', 'imm')]
        elif kind in ('copyloop', 'ptrloop', 'waitloop') and len(loops) < 4:
            label = self.symbol(routine + 'LMNP'[len(loops)])
            loops.append(label)
            if kind == 'copyloop':
                out += [Ins('LDX', 'imm', lit(rng.randint(3, 63), 'dec'), comment='byte count'),
                        Ins('LDA', 'absx', self.absolute(indexed=True), label=label),
                        self.operand_for(rng.choice(['EOR', 'ORA', 'AND']), 'imm'),
                        Ins('STA', 'absx', self.absolute(indexed=True)),
                        Ins('DEX', 'imp'), Ins(rng.choice(['BPL', 'BNE']), 'rel', target=label)]
            elif kind == 'ptrloop':
                out += [Ins('LDY', 'imm', lit(0)),
                        Ins('LDA', 'indy', self.zp(pointer=True), label=label),
                        self.alu(('EOR', 'ADC', 'ORA')),
                        Ins('STA', 'indy', self.zp(pointer=True)),
                        Ins('INY', 'imp'),
                        Ins('CPY', 'imm', lit(rng.randint(8, 200), 'dec')),
                        Ins('BNE', 'rel', target=label, comment=self.maybe_comment(1.0))]
            else:
                out += [Ins('LDA', 'abs', name_expr(*self.pick(self.io_regs)), label=label,
                            comment='wait for the device'),
                        Ins('AND', 'imm', lit(1 << rng.randint(0, 7), 'bin')),
                        Ins(rng.choice(['BEQ', 'BNE']), 'rel', target=label)]
        elif kind == 'dispatch' and self.bank_words:
            table, _ = self.pick(self.bank_words)
            vec, addr = self.pick(self.vectors)
            state = name_expr(*self.pick(self.zp_vars))
            out += [Ins('LDA', 'zp', state, comment='dispatch on the state'), Ins('ASL', 'acc'),
                    Ins('TAX', 'imp'),
                    Ins('LDA', 'absx', name_expr(table)), Ins('STA', 'abs', name_expr(vec, addr)),
                    Ins('LDA', 'absx', binary(name_expr(table), '+', lit(1, 'dec'))),
                    Ins('STA', 'abs', binary(name_expr(vec, addr), '+', lit(1, 'dec'))),
                    Ins('JMP', 'ind', name_expr(vec, addr))]
        else:
            out.append(self.alu())
        return out

    def maybe_comment(self, p=0.3):
        return self.words(2, 6) if self.rng.random() < p else None

    # ------------------------------------------------------------ blocks
    def routine(self, name, next_routines, handler=None, small=False):
        """A routine: header comment, entry label, snippets, optional exit label."""
        rng = self.rng
        items = [Text(''), Text('; ' + '-' * 60),
                 Text('; %s: %s' % (name, self.words(3, 9)))]
        for _ in range(rng.choice([0, 1, 1, 2, 3, 4, 6])):
            items.append(Text(';   ' + self.words(4, 10)))
        items.append(Text('; ' + '-' * 60))
        body, loops = [], []
        if handler == 'reset':
            body += [Ins('SEI', 'imp', comment='no interrupts during setup'), Ins('CLD', 'imp'),
                     Ins('LDX', 'imm', lit(0xFF)), Ins('TXS', 'imp', comment='stack at $01FF')]
        elif handler is not None:
            body += [Ins('PHA', 'imp', comment='save A'), Ins('TXA', 'imp'), Ins('PHA', 'imp')]
        for _ in range(rng.randint(2, 6) if small else rng.randint(*ROUTINE_SNIPPETS)):
            if rng.random() < SNIPPET_BLANK_P:
                body.append(Text(''))
            if rng.random() < SNIPPET_COMMENT_P:
                for _ in range(rng.choice([1, 1, 1, 2, 3])):
                    body.append(Text(';   ' + self.words(3, 9)))
            body += self.snippet(name, loops, next_routines)
        if handler not in (None, 'reset'):
            body += [Ins('PLA', 'imp'), Ins('TAX', 'imp'), Ins('PLA', 'imp', comment='restore A')]
        last = Ins('RTI' if handler in ('nmi', 'irq') else 'RTS', 'imp')
        if handler == 'reset':
            last = Ins('JMP', 'abs', name_expr(name), comment='main loop')
        body.append(last)
        # a forward branch to the exit, from a point no more than 120 bytes before it
        if rng.random() < EXIT_LABEL_P:
            tail, spots = 0, []
            for i in range(len(body) - 1, 0, -1):
                if isinstance(body[i], Ins):
                    tail += body[i].size
                if tail > 120:
                    break
                before = body[i - 1]
                after_skip = isinstance(before, Ins) and before.mode == 'rel' and \
                    before.target is None  # keep a *+n skip and the step it skips together
                if isinstance(body[i], Ins) and body[i].label is None and i < len(body) - 1 \
                        and not after_skip:
                    spots.append(i)
            if spots:
                exit_label = self.symbol(name + 'X')
                last.label = exit_label
                # one to three early exits (error checks), inserted back to front
                for spot in sorted(rng.sample(spots, min(len(spots), rng.randint(1, 3))),
                                   reverse=True):
                    body.insert(spot, Ins(rng.choice(BRANCHES), 'rel', target=exit_label,
                                          comment=self.maybe_comment(0.5)))
        first = next(i for i in body if isinstance(i, Ins))
        assert first.label is None or handler is None
        if first.label is not None:  # a loop at the very start: give the entry its own line
            body.insert(0, Ins('NOP', 'imp'))
            first = body[0]
        first.label = name
        check_branches(body)
        return items + body

    def data_block(self, index, small=False):
        """Tables, strings and pointers for the routines that follow."""
        rng = self.rng
        items = [Text(''), Text('; ' + '=' * 60),
                 Text('; data %d: %s' % (index, self.words(3, 8))),
                 Text('; ' + '=' * 60)]
        tables = []
        for _ in range(1 if small else rng.randint(1, 3)):
            noun = self.pick(DATA_NOUNS)
            name = self.symbol('%sTAB%d' % (noun, index * 4 + len(tables)))
            if rng.random() < 0.12:
                items.append(Data(dialects.align(256), 0, align=(256, None),
                                  comment='page-aligned table'))
            elif rng.random() < 0.08:
                items.append(Data(dialects.align(16, 0xEA), 0, align=(16, 0xEA)))
            rows = rng.choice([2, 4]) if small else rng.choice(TABLE_ROWS)
            per_row = rng.choice([8, 8, 8, 16, 4])
            style = rng.choice(['hex', 'hex', 'dec', 'bin', 'mixed'])
            length = 0
            for r in range(rows):
                values = []
                while len(values) < per_row:
                    v = rng.randint(0, 255)
                    s = style if style != 'mixed' else rng.choice(['hex', 'dec', 'bin', 'chr'])
                    value = char_expr(self.pick(CHARS)) if s == 'chr' else lit(v, s)
                    if LABEL_COL + 6 + sum(len(x.orv) + 1 for x in values) + len(value.orv) > 84:
                        break
                    values.append(value)
                items.append(Data(dialects.byte_list(values), len(values),
                                  label=name if r == 0 else None))
                length += len(values)
            tables.append((name, length))
            if rng.random() < TABLE_LENGTH_P:
                items.append(Data(dialects.equate_here_minus(name), 0,
                                  label=self.symbol('%sLEN%d' % (noun, index * 4 + len(tables) - 1)),
                                  comment='table length'))
        if rng.random() < MESSAGE_P:
            text = self.pick(STRING_WORDS)
            kind = rng.choice(['.TEXT', '.STRZ', '.STRA', '.STRX', '.TEXT'])
            q = rng.choice(["'", '"'])
            extra = {'.TEXT': 0, '.STRZ': 1, '.STRA': 2, '.STRX': 0}[kind]
            items.append(Data(dialects.string(kind, text, q), len(text) + extra,
                              label=self.symbol('MSG%d' % index)))
        if rng.random() < 0.08:
            items.append(Data(dialects.fill(16, 0xFF), 16, comment='padding'))
        if rng.random() < 0.05:
            items.append(Data(dialects.skip_word(), 1, comment='BIT abs: skip a word'))
        return items, tables

    def pointer_table(self, index, routines):
        name = self.symbol('JMPTAB%d' % index)
        items = []
        entries = [self.pick(routines) for _ in range(self.rng.randint(2, 8))]
        for start in range(0, len(entries), 4):
            chunk = entries[start:start + 4]
            items.append(Data(dialects.word_list([name_expr(c) for c in chunk]),
                              2 * len(chunk), label=name if start == 0 else None))
        return items, name

    # ------------------------------------------------------------ layout
    def header(self):
        e = self.emit_text
        dialects.banner(e, 'BENCH%d: generated 6502 program, seed %d' % (self.target_lines, self.seed),
                        'a bank-switched cartridge: 32 KiB banks at $8000, vectors at $FFFA')
        orv_lines = [('.TITLE BENCHMARK CARTRIDGE', 'other'),
                     ('.FILES INTHEX,MOTSREC,MOSHEX,BIN=32768', 'other'),
                     ('.PRINT XREF', 'other')]
        for text, kind in orv_lines:
            self.emit(dialects.comment_only(' ' * LABEL_COL + text), kind)
        e('')
        e('; ---- devices ----')
        devices = [('VID', 0x4000), ('SND', 0x4100), ('PAD', 0x4200), ('DMA', 0x4300),
                   ('TMR', 0x4400), ('MAP', 0x5000)]
        regs = ['CTRL', 'STAT', 'ADDR', 'DATA', 'MASK', 'SCRL', 'CNT', 'MODE']
        for dev, base in devices:
            base_name = self.symbol(dev + '_BASE')
            self.emit(self.compose(base_name, dialects.equate(lit(base)),
                                   'device ' + dev.lower(), equate=True), 'equ')
            for k, reg in enumerate(self.rng.sample(regs, self.rng.randint(4, 8))):
                name = self.symbol('%s_%s' % (dev, reg))
                expr = binary(name_expr(base_name), '+', lit(k, 'dec'))
                self.emit(self.compose(name, dialects.equate(expr), None, equate=True), 'equ')
                self.io_regs.append((name, base + k))
        e('')
        e('; ---- constants ----')
        for k in range(40):
            want_byte = k % 3 != 0
            pool = self.byte_consts if want_byte else self.io_regs + self.word_consts
            low, high = (1, 255) if want_byte else (0x100, 0x7FFF)
            for _ in range(500):
                expr = self.const_expr(pool, self.pick([1, 2, 2, 3]))
                if expr.value is not None and low <= expr.value <= high and \
                        LABEL_COL + 5 + max(len(expr.orv), len(expr.tas)) <= MAX_LINE:
                    break
            else:
                expr = lit(self.rng.randint(low, high))
            name = self.symbol('K_%s%d' % (self.pick(NOUNS), k))
            self.emit(self.compose(name, dialects.equate(expr), None, equate=True), 'equ')
            (self.byte_consts if want_byte else self.word_consts).append((name, expr.value))
        e('')
        e('; ---- zero page ----')
        self.emit(dialects.reserve_area(' ' * LABEL_COL + '*= $0010', 0x10, True, LABEL_COL),
                  'other')
        addr = 0x10
        for k in range(24):
            name = self.symbol('ZP_%s%d' % (self.pick(NOUNS), k))
            self.emit(self.compose(name, dialects.reserve(1), None), 'data')
            self.zp_vars.append((name, addr))
            addr += 1
        for k in range(8):
            name = self.symbol('PTR%d' % k)
            self.emit(self.compose(name, dialects.reserve(2), 'pointer'), 'data')
            self.zp_ptrs.append((name, addr))
            addr += 2
        e('')
        e('; ---- RAM ----')
        self.emit(dialects.reserve_area(' ' * LABEL_COL + '.ORG $0200', 0x200, False, LABEL_COL),
                  'other')
        addr = 0x200
        for k in range(12):
            size = self.rng.choice([16, 32, 64, 128])
            name = self.symbol('BUF_%s%d' % (self.pick(NOUNS), k))
            self.emit(self.compose(name, dialects.reserve(size), None), 'data')
            self.buffers.append((name, addr, size))
            addr += size
        for k in range(16):
            name = self.symbol('VAR_%s%d' % (self.pick(NOUNS), k))
            self.emit(self.compose(name, dialects.reserve(1), None), 'data')
            self.ram_vars.append((name, addr))
            addr += 1
        if addr & 0xFF == 0xFF:
            self.emit(self.compose(None, dialects.reserve(1), None), 'data')
            addr += 1
        for k in range(4):
            name = self.symbol('VEC%d' % k)
            self.emit(self.compose(name, dialects.reserve(2), 'jump vector'), 'data')
            self.vectors.append((name, addr))
            addr += 2

    def const_expr(self, pool, depth):
        rng = self.rng
        if depth == 0 or rng.random() < 0.3:
            if pool and rng.random() < 0.5:
                name, value = self.pick(pool)
                return name_expr(name, value)
            return lit(rng.randint(1, 255), self.pick(['hex', 'dec', 'bin']))
        if rng.random() < 0.1:
            sub = self.const_expr(pool, depth - 1)
            if sub.value is not None and 0 <= sub.value <= 0xFFFF:
                return self.pick([low_byte, high_byte])(sub)
        left = self.const_expr(pool, depth - 1)
        op = self.pick(['+', '+', '-', '*', '/', '%', '&', '|', '^', '<<', '>>'])
        if op in ('<<', '>>'):
            right = lit(rng.randint(0, 7), 'dec')
        else:
            right = self.const_expr(pool, depth - 1)
        if op in ('/', '%') and right.value == 0:
            right = lit(rng.randint(1, 9), 'dec')
        result = binary(left, op, right)
        if result.value is None or not 0 <= result.value <= 0xFFFF or \
                (op == '-' and left.value < right.value):
            return left
        return result

    def open_bank(self):
        self.banks += 1
        self.bank_tables, self.bank_words, self.bank_routines = [], [], []
        self.emit_text('')
        self.emit_text('; ' + '#' * 66)
        self.emit_text('; bank %d: %s' % (self.banks - 1, self.words(3, 8)))
        self.emit_text('; ' + '#' * 66)
        origin = ' ' * LABEL_COL + ('.ORG $8000' if self.banks % 2 else '*= $8000')
        self.piece = dialects.Piece(dialects.piece_origin(origin, BANK_BASE))
        self.piece.address = BANK_BASE
        self.prog.pieces.append(self.piece)
        self.current = self.piece.lines
        self.count += 1
        self.kinds['other'] += 1
        self.address = BANK_BASE
        self.bank_reset = None
        self.bank_handlers = []

    def close_bank(self):
        assert self.address <= VECTOR_ADDR, hex(self.address)
        self.emit_text('')
        self.emit_text('; ---- vectors of bank %d ----' % (self.banks - 1))
        gap = dialects.gap_to('$FFFA')
        self.emit({d: ' ' * LABEL_COL + t for d, t in gap.items()}, 'other')
        if self.bank_reset is None:  # nothing fitted in this bank: a minimal reset
            name = self.symbol('RESET_B%d' % self.banks)
            sei = {d: 'SEI' if d == 'orv' else 'sei' for d in DIALECTS}
            jmp = {d: ('JMP ' if d == 'orv' else 'jmp ') + name for d in DIALECTS}
            self.emit(self.compose(name, sei, None), 'code')
            self.emit(self.compose(None, jmp, None), 'code')
            self.code_bytes += 4
            self.bank_reset = name
        handlers = self.bank_handlers + [self.bank_reset] * 2
        names = [handlers[0], self.bank_reset, handlers[1]]
        self.emit(self.compose(None, dialects.word_list([name_expr(n) for n in names]),
                               'NMI, RESET, IRQ'), 'data')
        self.code_bytes += 6
        self.piece.size = 0x10000 - BANK_BASE

    def module_size(self, items, address):
        for item in items:
            address += item.size if isinstance(item, Ins) else \
                0 if isinstance(item, Text) else item.size_at(address)
        return address

    def snapshot(self):
        return (list(self.bank_tables), list(self.bank_words), self.bank_reset,
                list(self.bank_handlers))

    def restore(self, snapshot, module):
        self.bank_tables, self.bank_words, self.bank_reset, handlers = snapshot
        self.bank_handlers = list(handlers)
        for item in module:
            label = getattr(item, 'label', None)
            if label:
                self.symbols.discard(label)

    def build(self):
        self.header()
        footer = 14
        index = 0
        self.open_bank()
        while True:
            remaining = self.target_lines - self.count - footer
            placed = False
            for attempt in range(40):
                snapshot = self.snapshot()
                index += 1
                module, lower, names = self.module(index, small=attempt >= 4)
                fits_lines = len(module) <= remaining
                fits_symbols = len(self.symbols) <= SYMBOL_LIMIT
                fits_bank = self.module_size(module, self.address) <= VECTOR_ADDR - 16
                if fits_lines and fits_symbols and fits_bank:
                    self.emit_items(module, lower)
                    self.bank_routines += names
                    placed = True
                    break
                self.restore(snapshot, module)
                if fits_lines and fits_symbols:  # bank full: go on in a fresh bank
                    self.close_bank()
                    self.open_bank()
            if not placed:
                break
        self.close_bank()
        self.current = self.prog.trailer
        self.emit_text('')
        self.emit_text('; ' + '=' * 66)
        while self.count < self.target_lines - 2:
            self.emit_text('; ' + self.words(4, 10) if self.count % 3 else '')
        self.emit_text('; end of program')
        self.emit(dialects.end_line(LABEL_COL), 'other')
        assert self.count == self.target_lines, (self.count, self.target_lines)
        assert len(self.symbols) <= SYMBOL_LIMIT

    def module(self, index, small=False):
        """A data block followed by routines that use it; returns items not yet emitted."""
        rng = self.rng
        items, tables = self.data_block(index, small)
        self.bank_tables += tables
        count = rng.randint(1, 2) if small else rng.randint(2, 5)
        names = [self.symbol('%s_%s%d' % (self.pick(VERBS), self.pick(NOUNS), index * 8 + k))
                 for k in range(count)]
        if not small and rng.random() < 0.3:
            table_items, table = self.pointer_table(index, names + self.bank_routines)
            items += table_items
            self.bank_words.append((table, 0))
        handlers = {}
        if self.bank_reset is None:
            handlers[0] = 'reset'
            self.bank_reset = names[0]
        for k in range(count - 1, 0, -1):
            if len(self.bank_handlers) == 2:
                break
            handlers[k] = 'irq' if self.bank_handlers else 'nmi'
            self.bank_handlers.append(names[k])
        for k, name in enumerate(names):
            items += self.routine(name, names[k + 1:], handlers.get(k), small)
        if not small and rng.random() < 0.1:
            # a jump table after its routines
            table_items, _ = self.pointer_table(index + 5000, names)
            items += table_items
        return items, rng.random() < 0.3, names


def check_branches(body):
    """Every labelled branch of a routine lands within -128..127 bytes."""
    dialects.check_branches(body, lambda item: isinstance(item, Ins),
                            lambda item: item.target if item.mode == 'rel' else None)


def main():
    parser = dialects.generator_arguments(__doc__.split('\n')[0], 'p')
    parser.add_argument('--modes', action='store_true',
                        help='also list how often each instruction form occurs')
    args = dialects.parse_generator_arguments(parser, 200)
    program = Program(args.seed, args.lines)
    name, files = dialects.build_and_write(program, args, 'p')
    k = program.kinds
    print('%s: %d lines (code %d, data %d, equ %d, comment %d, blank %d, other %d), '
          '%d symbols, %d banks, %d code bytes, %d ACME runs'
          % (name, program.count, k['code'], k['data'], k['equ'], k['comment'],
             k['blank'], k['other'], len(program.symbols), program.banks, program.code_bytes,
             len(files['acme'])))
    if args.modes:
        by_mode = {}
        for key, count in program.mode_counts.items():
            mode = ' '.join(key.split()[1:])
            by_mode[mode] = by_mode.get(mode, 0) + count
        for mode in sorted(by_mode):
            print('  %-12s %6d' % (mode, by_mode[mode]))


if __name__ == '__main__':
    main()
