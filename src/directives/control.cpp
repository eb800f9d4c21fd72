/*
 * Finds directives by name and runs them. LookUpDirective turns a name into an index, and
 * RunDirective uses that index to choose the code that reads the operand. Results go into the
 * SharedState reached through eval.shared: the location counter, code bytes, option flags and
 * listing settings. Directives that place addresses set the counter themselves, while data
 * directives go to the Emit functions and then share the end of RunDirective, which marks the
 * address for display.
 */
#include "directives/control.h"

#include <cstdio>
#include <cstring>

#include "common/diagnostics.h"
#include "directives/data.h"
#include "expr/evaluator.h"
#include "common/chars.h"
#include "source/include.h"
#include "symbols/symbols.h"

// The position of a name is its Directive value, so this list and the enum must keep the same
// order. The static_assert below checks the count, not the order.
const char* const DirectiveNames[kDirectiveCount] = {
    "EQU",  "ORG",   "BYTE", "BY",     "DB",      "WORD",  "WO",    "DW",    "TEXT",
    "STR",  "STRZ",  "STRA", "STRX",   "DS",      "FILL",  "TITLE", "END",   "PRINT",
    "ALIGN", "INCLUDE", "ECHO", "LIST", "NOLIST", "FILES", "PAGE",  "SKIPB", "SKIPW",
};

namespace {

enum Directive {
  D_EQU, D_ORG, D_BYTE, D_BY, D_DB, D_WORD, D_WO, D_DW, D_TEXT, D_STR, D_STRZ, D_STRA, D_STRX,
  D_DS, D_FILL, D_TITLE, D_END, D_PRINT, D_ALIGN, D_INCLUDE, D_ECHO, D_LIST, D_NOLIST, D_FILES,
  D_PAGE, D_SKIPB, D_SKIPW,
};
static_assert(D_SKIPW + 1 == kDirectiveCount, "one name per directive");

ErrorCode DoEqu(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  // The label part of the line has asked for the address to be shown; .EQU gives the label another
  // value, so that request is withdrawn.
  state.lineFlags &= ~LF_SHOW_ADDRESS;
  // Without a label line before it, EQU has no symbol to set.
  if (state.currentLabel < 0) return ERR_SYNTAX;
  std::string buffer;
  const char* text = ReplaceLocationStar(state, operand, buffer);
  int32_t value = 0;
  ErrorCode code = EvaluateExpression(eval, line, text, &value);
  // Runs on failure too: the label then gets what the evaluator left in value, or 0 if it left
  // nothing.
  SetSymbolValue(eval.symbols, state, state.currentLabel, value);
  return code;
}

ErrorCode DoOrg(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  state.lineFlags |= LF_ORIGIN_SET;
  int32_t value = 0;
  // A failed expression leaves both addresses as they were, and whatever went wrong is reported as
  // a syntax error.
  if (EvaluateExpression(eval, line, operand, &value) != ERR_NONE) return ERR_SYNTAX;
  state.lineStartAddress = value;
  state.locationCounter = value;
  state.lineFlags |= LF_SHOW_ADDRESS;
  return ERR_NONE;
}

ErrorCode DoAlign(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  state.lineFlags |= LF_ORIGIN_SET;
  int32_t count = 0;
  if (EvaluateExpression(eval, line, operand, &count) != ERR_NONE) return ERR_SYNTAX;
  if (count < 1) {
    // A count below 1 has no alignment; while values are provisional it may
    // still depend on a symbol defined further on.
    if (!state.pass->provisional) return ERR_WRONG_SIZE;
    // With a count of 1 the mask is 0, so any address is aligned and the line moves nothing.
    count = 1;
  }
  // Rounds up by masking, which suits counts that are powers of two. Start 0x1003 with count 256
  // gives mask 0xFF; clearing those bits yields 0x1000, so it is not aligned, and next is 0x1103
  // without its low bits, 0x1100. For an aligned start next lies a whole count further on, so it
  // must not be used then.
  uint32_t s = static_cast<uint32_t>(state.lineStartAddress);
  uint32_t mask = static_cast<uint32_t>(count) - 1u;
  bool aligned = (s & ~mask) == s;
  uint32_t next = (s + static_cast<uint32_t>(count)) & ~mask;
  const char* comma = std::strchr(operand, ',');
  // Without a fill value no bytes are made: the start address itself moves, and the counter with
  // it. With one, the line keeps its start and the gap is filled with bytes.
  if (comma == nullptr) {
    if (!aligned) state.lineStartAddress = static_cast<int32_t>(next);
    state.locationCounter = state.lineStartAddress;
    state.lineFlags |= LF_SHOW_ADDRESS;
    return ERR_NONE;
  }
  int32_t fill = 0;
  if (EvaluateExpression(eval, line, comma + 1, &fill) != ERR_NONE) return ERR_SYNTAX;
  // Tested after the fill value is evaluated, so a bad fill is reported even where no padding is
  // needed.
  if (aligned) return ERR_NONE;
  uint32_t length = next - s;
  // Checked before the first byte is appended, so a refused line leaves no partial padding. From
  // 0x1003 to 0x1100 the length is 253.
  if (length > static_cast<uint32_t>(kMaxAlignFill)) return ERR_WRONG_SIZE;
  for (uint32_t i = 0; i < length; ++i) AppendCodeByte(state, static_cast<uint8_t>(fill));
  state.locationCounter = static_cast<int32_t>(next);
  return ERR_NONE;
}

void DoEcho(SharedState& state, const char* operand) {
  // Other passes accept the line silently, so the text is not repeated in each of them.
  if (state.pass->echoes) WriteEcho(state, operand);
}

// The text after the first occurrence of `word`, or nullptr.
const char* FindWord(const char* text, const char* word) {
  // A plain substring search: the settings may come in any order, and a word is also found inside
  // a longer one.
  const char* at = std::strstr(text, word);
  return at == nullptr ? nullptr : at + std::strlen(word);
}

// "WORD = n": the value when '=' follows and it evaluates.
bool NumericSetting(const Evaluation& eval, const PassLine& line, const char* operand, const char* word, int32_t* value) {
  const char* p = FindWord(operand, word);
  if (p == nullptr) return false;
  p = SkipBlanks(p);
  if (*p != '=') return false;
  p = SkipBlanks(p + 1);
  int32_t v = 0;
  // The caller's value is written only after success, so a malformed setting keeps the one in
  // force.
  if (EvaluateExpression(eval, line, p, &v) != ERR_NONE) return false;
  *value = v;
  return true;
}

// "WORD [=] letter": true when the letter follows (the '=' is optional).
bool LetterSetting(const char* operand, const char* word, char letter) {
  const char* p = FindWord(operand, word);
  if (p == nullptr) return false;
  p = SkipBlanks(p);
  if (*p == '=') p = SkipBlanks(p + 1);
  // One character is compared, so a longer word starting with that letter also counts.
  return *p == letter;
}

// Words that are absent change nothing, so several .PRINT lines add up. Malformed settings are
// skipped without an error.
void ParsePrintOptions(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  if (std::strstr(operand, "CYCLES")) state.optionFlags |= OPT_CYCLES;
  if (std::strstr(operand, "XREF")) state.optionFlags |= OPT_XREF;
  if (std::strstr(operand, "CHKSUM")) state.optionFlags |= OPT_CHKSUM;
  if (std::strstr(operand, "STATS")) state.optionFlags |= OPT_STATS;
  int32_t value = 0;
  if (NumericSetting(eval, line, operand, "COLS", &value)) state.listingColumns = value;
  if (NumericSetting(eval, line, operand, "ROWS", &value)) state.listingRows = value;
  if (LetterSetting(operand, "SSORT", 'L')) state.sortSymbolsByName = false;
  if (LetterSetting(operand, "SRCLINES", 'N')) state.showSourceLines = false;
  if (LetterSetting(operand, "CSORT", 'A')) state.sortOpcodesByCount = false;
}

ErrorCode ParseFilesOptions(const Evaluation& eval, const PassLine& line, const char* operand) {
  SharedState& state = eval.shared;
  struct {
    const char* word;
    uint32_t bit;
  } static constexpr kWords[] = {
      {"XREF", OPT_XREF}, {"INTHEX", OPT_INTHEX}, {"MOTSREC", OPT_MOTSREC}, {"MOSHEX", OPT_MOSHEX},
  };
  for (const auto& w : kWords) {
    if (std::strstr(operand, w.word)) state.optionFlags |= w.bit;
  }
  const char* p = FindWord(operand, "BIN");
  // ROM is looked for only when BIN is absent; both lead to the same flag and size.
  if (p == nullptr) p = FindWord(operand, "ROM");
  if (p == nullptr) return ERR_NONE;
  // Set before the size is evaluated, so a bad size leaves the flag on with romSize 0, along with
  // the error.
  state.optionFlags |= OPT_ROM;
  p = SkipBlanks(p);
  if (*p == '=') p = SkipBlanks(p + 1);
  int32_t size = 0;
  if (EvaluateExpression(eval, line, p, &size) != ERR_NONE) {
    state.romSize = 0;
    return ERR_BAD_EXPRESSION;
  }
  state.romSize = size;
  return ERR_NONE;
}

}  // namespace

// Replaces a '*' only at the start: with the counter at 512, "*+3" becomes "512+3", while "3+*"
// comes back as it is. The result points into text or into buffer, so both must outlive its use.
const char* ReplaceLocationStar(const SharedState& state, const char* text, std::string& buffer) {
  const char* p = SkipBlanks(text);
  if (*p != '*') return p;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(state.locationCounter));
  buffer.assign(digits);
  buffer.append(p + 1);
  return buffer.c_str();
}

namespace {

// strcmp's equality, made in place: most texts differ in their first letter.
bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace

// The dot is optional and case is ignored. The whole run of letters has to match, so "BY" does not
// find BYTE, and a text without letters gives -1.
int LookUpDirective(const char* text) {
  const char* p = text;
  if (*p == '.') ++p;
  char name[12];
  int length = 0;
  while (IsLetter(*p)) {
    // Leaves room for the terminator in name[12]. No directive name is this long, so giving up
    // loses no match.
    if (length == 11) return -1;
    char c = *p++;
    name[length++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  name[length] = '\0';
  for (int i = 0; i < kDirectiveCount; ++i) {
    if (SameText(name, DirectiveNames[i])) return i;
  }
  return -1;
}

// True for the value lists and strings. .FILL and the skips give false, although RunDirective
// sends them to Emit functions as well.
bool MakesFixedBytes(int index) {
  switch (static_cast<Directive>(index)) {
    case D_BYTE: case D_BY: case D_DB: case D_WORD: case D_WO: case D_DW:
    case D_TEXT: case D_STR: case D_STRZ: case D_STRA: case D_STRX: return true;
    default: return false;
  }
}

ErrorCode RunDirective(const Evaluation& eval, const PassLine& line, int index, const char* at) {
  SharedState& state = eval.shared;
  // Must come before the cast below, as -1 is the lookup's answer for an unknown name.
  if (index < 0) return ERR_UNKNOWN_DIRECTIVE;
  const char* p = at;
  if (*p == '.') ++p;
  while (IsLetter(*p)) ++p;
  const char* operand = p;
  ErrorCode code = ERR_NONE;
  // Cases that return decide about LF_SHOW_ADDRESS themselves; cases that break go on to the
  // shared end, which sets it.
  switch (static_cast<Directive>(index)) {
    case D_EQU: return DoEqu(eval, line, operand);
    case D_ORG: return DoOrg(eval, line, operand);
    case D_BYTE:
    case D_BY:
    case D_DB: code = EmitByteList(eval, line, operand); break;
    case D_WORD:
    case D_WO:
    case D_DW: code = EmitWordList(eval, line, operand); break;
    case D_TEXT:
    case D_STR: code = EmitStringList(state, operand, STRING_PLAIN); break;
    case D_STRZ: code = EmitStringList(state, operand, STRING_ZERO); break;
    case D_STRA: code = EmitStringList(state, operand, STRING_CRLF); break;
    case D_STRX: code = EmitStringList(state, operand, STRING_HIGH_BIT); break;
    case D_DS: return ReserveSpace(eval, line, operand);
    case D_FILL: code = EmitFill(eval, line, operand); break;
    case D_TITLE: state.titleDirectiveText.assign(operand); return ERR_NONE;
    case D_END: state.lineFlags |= LF_END_SEEN; return ERR_NONE;
    case D_PRINT: ParsePrintOptions(eval, line, operand); return ERR_NONE;
    case D_ALIGN: return DoAlign(eval, line, operand);
    case D_INCLUDE: RecordIncludeName(state, operand); return ERR_NONE;
    case D_ECHO: DoEcho(state, operand); return ERR_NONE;
    case D_LIST: state.optionFlags |= OPT_LIST; return ERR_NONE;
    case D_NOLIST: state.optionFlags &= ~OPT_LIST; return ERR_NONE;
    case D_FILES: return ParseFilesOptions(eval, line, operand);
    case D_PAGE: state.optionFlags |= OPT_PAGE; return ERR_NONE;
    // 0x24 and 0x2C are the BIT opcodes with a one-byte and a two-byte operand. A processor that
    // reaches one takes the next one or two bytes as its operand instead of running them.
    case D_SKIPB: code = EmitSkip(state, 0x24); break;
    case D_SKIPW: code = EmitSkip(state, 0x2C); break;
  }
  // Data directives show the line's address, on failure as well.
  state.lineFlags |= LF_SHOW_ADDRESS;
  return code;
}
