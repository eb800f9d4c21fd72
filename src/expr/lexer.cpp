/*
 * Splits expression text into tokens and turns the current number or name token into a 32-bit
 * value. NextToken reads either the text at the cursor or a cached run of tokens and fills the
 * same state fields both ways, so the evaluator's grammar need not know the source.
 * CurrentLiteralValue then takes the value from the cached token, or from the token's text through
 * LiteralValue. The readName and trailingSeen flags are only raised here, so resetting them is up
 * to the caller.
 */
#include "expr/lexer.h"

#include "common/state.h"

#include <cstring>

#include "common/chars.h"
#include "symbols/symbols.h"

namespace {

// The twelve operator characters "|^~&+-*/()<>".
struct OperatorCharTable {
  bool is[256];
};

constexpr OperatorCharTable MakeOperatorCharTable() {
  OperatorCharTable t{};
  for (const char* p = "|^~&+-*/()<>"; *p != '\0'; ++p) t.is[static_cast<unsigned char>(*p)] = true;
  return t;
}

constexpr OperatorCharTable kOperatorChars = MakeOperatorCharTable();

// The cast keeps bytes above 127 from becoming negative indexes where char is signed.
bool IsOperatorChar(char c) { return kOperatorChars.is[static_cast<unsigned char>(c)]; }

// Writes `value` (0..255) in decimal at `out`; returns the number of digits.
int WriteDecimal(char* out, unsigned value) {
  // Digits come out lowest first and are reversed below; 255 needs three, and the do loop makes 0
  // give one digit.
  char digits[4];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  int written = 0;
  while (n > 0) out[written++] = digits[--n];
  return written;
}

// Checked at compile time; the letters repeat the switch in KeywordOf, so change both together.
constexpr bool KeywordsStartWithin(const char* letters) {
  for (const char* word : KeywordTable) {
    bool found = false;
    for (const char* l = letters; *l != '\0'; ++l) found = found || *l == word[0];
    if (!found) return false;
  }
  return true;
}
static_assert(KeywordsStartWithin("AEGLNOSX"), "KeywordOf's first-letter filter must admit every keyword");

}  // namespace

int KeywordOf(const char* name, std::size_t length) {
  // A keyword longer than four characters would also need this range widened.
  if (length < 2 || length > 4) return -1;
  // Every keyword starts with one of these letters; most names start otherwise.
  switch (name[0]) {
    case 'A': case 'E': case 'G': case 'L': case 'N': case 'O': case 'S': case 'X': break;
    default: return -1;
  }
  for (int k = 0; k <= KW_LT; ++k) {
    const char* word = KeywordTable[k];
    // The name need not end at `length`, so the lengths must agree before the bytes are compared.
    if (word[0] == name[0] && std::strlen(word) == length && std::memcmp(word, name, length) == 0) return k;
  }
  return -1;
}

void NextToken(ExprState& state) {
  if (const CachedToken* t = state.cachedNext) {
    // A cached expression: its tokens as the lexer made them the first time.
    // The token that ends it stays current, as the lexer stays on it.
    state.cachedCurrent = t;
    state.tokenKind = t->kind;
    state.keywordIndex = t->keyword;
    // Only the first character is available here, enough to recognise an operator; an operand's
    // value comes from cachedCurrent.
    state.tokenText = &t->first;
    state.tokenLength = t->first != '\0' ? 1 : 0;
    if (!IsFinalToken(*t)) state.cachedNext = t + 1;
    return;
  }
  state.tokenKind = TOKEN_END;
  state.keywordIndex = KW_NONE;
  const char* p = SkipBlanks(state.cursor);
  const char* start = p;  // the token's text runs from here, '%' included
  if (*p == '%') ++p;
  char c = *p;
  if (c == '$') {
    ++p;
    while (IsHexDigit(*p)) ++p;
    // A '$' without digits still becomes a number token; LiteralValue rejects it as malformed.
    state.tokenKind = TOKEN_NUMBER;
  } else if (IsDigit(c)) {
    while (IsDigit(*p)) ++p;
    state.tokenKind = TOKEN_NUMBER;
  } else if (c == '\'') {
    if (p[1] == '\0') {
      // A quote that ends the text has no character to take.
      state.tokenKind = TOKEN_BAD;
    } else {
      char* text = state.tokenBuffer;
      int length = 0;
      if (start != p) text[length++] = '%';
      // The constant is rewritten as decimal text, 'A' as 65, so LiteralValue can read it like any
      // number. The next constant overwrites the buffer.
      length += WriteDecimal(text + length, static_cast<unsigned char>(p[1]));
      text[length] = '\0';
      p += 2;
      if (*p != '\0') ++p;  // the closing quote is assumed, whatever stands there
      state.tokenKind = TOKEN_NUMBER;
      state.tokenText = text;
      state.tokenLength = static_cast<uint32_t>(length);
      state.cursor = p;
      // Returning here keeps the shared ending from pointing tokenText back at the source.
      return;
    }
  } else if (IsNameStart(c)) {
    while (IsNameChar(*p)) ++p;
    state.tokenKind = TOKEN_NAME;
    if (*start != '%') {
      int k = KeywordOf(start, static_cast<std::size_t>(p - start));
      if (k >= 0) {
        state.tokenKind = TOKEN_KEYWORD;
        state.keywordIndex = k;
      }
    }
  } else if (IsOperatorChar(c)) {
    ++p;
    state.tokenKind = TOKEN_OPERATOR;
  } else if (c == '\0' || c == ';' || c == ',') {
    // The cursor stays on the terminator, so further calls give the same empty end token.
    state.tokenKind = TOKEN_END;
  } else {
    state.tokenKind = TOKEN_BAD;
  }
  state.tokenText = start;
  state.tokenLength = static_cast<uint32_t>(p - start);
  state.cursor = p;
}

LiteralResult CurrentLiteralValue(const Evaluation& e, int32_t* value) {
  const CachedToken* t = e.expr.cachedCurrent;
  if (t == nullptr) return LiteralValue(e, e.expr.tokenText, value);
  // Raised for an undefined name too, as LiteralValue does before its lookup.
  if (t->kind == TOKEN_NAME || t->literal == kSymbolLiteral) e.expr.readName = true;
  if (t->literal == kSymbolLiteral) {
    // The cached value is the symbol's id here, so the symbol itself is read at each evaluation.
    ReferenceSymbol(e.symbols, e.shared, SymbolIndexOfId(e.symbols, t->value), value);
    return LIT_OK;
  }
  if (t->literal == kTrailingDigitsLiteral) {
    e.expr.trailingSeen = true;
    *value = t->value;
    return LIT_OK;
  }
  *value = t->literal == LIT_OK ? t->value : 0;
  return static_cast<LiteralResult>(t->literal);
}

LiteralResult LiteralValue(const Evaluation& e, const char* text, int32_t* value) {
  *value = 0;
  const char* p = SkipBlanks(text);
  uint32_t v = 0;
  if (*p == '$') {
    ++p;
    if (HexValue(*p) > 15) return LIT_MALFORMED;
    // Overflow drops the high digits: $123456789 gives 0x23456789.
    for (unsigned d; (d = HexValue(*p)) <= 15; ++p) v = (v << 4) | d;
  } else if (*p == '%') {
    ++p;
    while (*p == '0') ++p;
    if (*p != '1') return LIT_MALFORMED;
    while (IsDigit(*p)) {
      // A digit above 1 is text after the binary number, for the trailing rule.
      if (*p > '1') e.expr.trailingSeen = true;
      v = v * 2u + static_cast<unsigned>(*p++ - '0');
    }
  } else if (IsDigit(*p)) {
    while (IsDigit(*p)) v = v * 10u + static_cast<unsigned>(*p++ - '0');
  } else {
    e.expr.readName = true;
    int32_t symbolValue = 0;
    // On failure the result stays at the 0 stored on entry.
    if (LookUpSymbol(e.symbols, e.shared, p, &symbolValue) < 0) return LIT_UNDEFINED;
    v = static_cast<uint32_t>(symbolValue);
  }
  *value = static_cast<int32_t>(v);
  return LIT_OK;
}
