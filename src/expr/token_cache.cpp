#include "expr/token_cache.h"

#include "expr/lexer.h"
#include "expr/pass_line.h"
#include "symbols/symbols.h"

namespace {

// An expression with more tokens than this is lexed every time; so are all
// once the cache holds this many tokens.
constexpr std::size_t kMaxTokensPerExpression = 255;
constexpr std::size_t kMaxCachedTokens = std::size_t{1} << 22;

// A line keeps at most this many expressions (a byte list of more items is
// lexed every time from there on), and the cache at most kMaxCachedTokens
// tokens, so fewer expressions than 2^26.
constexpr uint32_t kMaxExpressionsPerLine = 63;
constexpr std::size_t kMaxExpressions = std::size_t{1} << 26;

// Room for what a typical program keeps: per line, two expressions and four
// tokens that are not an operand alone. Memory is touched only as it is used.
constexpr std::size_t kReservedExpressionsPerLine = 2;
constexpr std::size_t kReservedTokensPerLine = 4;

// Lexes the expression at `text` into the cache; false (nothing kept) when it
// has too many tokens. A number or name alone is kept in `single` instead:
// evaluating it needs that token only. Otherwise `single` becomes a token of
// kind kTokenRun that gives where the tokens start.
// Each token is written once, where it is kept: a token put together on the
// stack and copied whole would be read back before its parts are stored.
// `labelId` is the id of the symbol a name in the first place stands for
// when that is known (the text is the start of a line with a label), else -1.
bool Lex(const Evaluation& e, TokenCache& cache, const char* text, int32_t labelId, CachedToken* single) {
  ExprState& state = e.expr;
  RunVector<CachedToken>& tokens = cache.tokens;
  const std::size_t first = tokens.size();
  state.cachedNext = nullptr;
  state.cursor = text;
  for (std::size_t n = 0;; ++n) {
    if (n == kMaxTokensPerExpression) {
      tokens.resize(first);
      return false;
    }
    NextToken(state);
    tokens.emplace_back();
    CachedToken& t = tokens.back();
    t.kind = static_cast<uint8_t>(state.tokenKind);
    t.keyword = static_cast<uint8_t>(state.keywordIndex);
    t.first = TokenFirst(state);
    if (state.tokenKind == TOKEN_NAME && t.first != '%' && n == 0 && labelId >= 0) {
      t.literal = kSymbolLiteral;
      t.value = labelId;
    } else if (state.tokenKind == TOKEN_NAME && t.first != '%') {
      // Found now, found in every pass: the table no longer changes.
      int32_t index = FindSymbol(e.symbols, state.tokenText);
      t.literal = index >= 0 ? kSymbolLiteral : static_cast<uint8_t>(LIT_UNDEFINED);
      t.value = index >= 0 ? SymbolIdAt(e.symbols, index) : 0;
    } else if (state.tokenKind == TOKEN_NUMBER || state.tokenKind == TOKEN_NAME) {
      // Numbers, and names joined to a '%', convert without the symbol table.
      const bool seen = state.trailingSeen;
      state.trailingSeen = false;
      t.literal = static_cast<uint8_t>(LiteralValue(e, state.tokenText, &t.value));
      if (state.trailingSeen && t.literal == LIT_OK) t.literal = kTrailingDigitsLiteral;
      state.trailingSeen = seen;
    }
    if (IsFinalToken(t)) break;
  }
  cache.lastLexEnd = state.cursor;
  // One number or name, then the end (not a bad character, which fails the expression).
  if (tokens.size() - first == 2 && (tokens[first].kind == TOKEN_NUMBER || tokens[first].kind == TOKEN_NAME) &&
      tokens[first + 1].kind == TOKEN_END) {
    const CachedToken& t = tokens[first];
    single->value = t.value;
    single->kind = t.kind;
    single->keyword = t.keyword;
    single->first = t.first;
    single->literal = t.literal;
    tokens.resize(first);
    return true;
  }
  single->kind = kTokenRun;
  single->value = static_cast<int32_t>(first);  // below kMaxCachedTokens
  return true;
}

}  // namespace

std::size_t TokenCacheBytes(std::size_t lines) {
  return lines * (kReservedExpressionsPerLine * sizeof(CachedExpressionAt) + kReservedTokensPerLine * sizeof(CachedToken));
}

void StartTokenCache(TokenCache& cache, const RunMemory& memory, std::size_t lines) {
  cache = TokenCache{};
  const RunAllocator<char> from(memory);
  cache.expressions = RunVector<CachedExpressionAt>(from);
  cache.tokens = RunVector<CachedToken>(from);
  cache.expressions.reserve(kReservedExpressionsPerLine * lines);
  cache.tokens.reserve(kReservedTokensPerLine * lines);
}

const CachedExpressionAt* CachedExpression(const Evaluation& e, const PassLine& passLine, const char* text) {
  if (passLine.cache == nullptr || passLine.kept == nullptr) return nullptr;
  TokenCache& cache = *passLine.cache;
  // An expression is known by where it starts in its line's text.
  const char* lineText = passLine.text;
  if (text < lineText || text > lineText + passLine.textLength) return nullptr;
  KeptExpressions& line = *passLine.kept;
  const uint32_t offset = static_cast<uint32_t>(text - lineText);
  const uint32_t firstKept = line.first;
  const uint32_t kept = line.count;
  // A line's expressions are evaluated in the same order in every pass, so
  // the one after the last found is looked at first.
  if (cache.lastLine == &line && cache.lastFound + 1 < firstKept + kept && cache.lastFound + 1 >= firstKept &&
      cache.expressions[cache.lastFound + 1].offset == offset) {
    ++cache.lastFound;
    return &cache.expressions[cache.lastFound];
  }
  for (uint32_t i = firstKept; i < firstKept + kept; ++i) {
    if (cache.expressions[i].offset == offset) {
      cache.lastLine = &line;
      cache.lastFound = i;
      return &cache.expressions[i];
    }
  }
  if (kept == kMaxExpressionsPerLine || cache.tokens.size() + kMaxTokensPerExpression > kMaxCachedTokens ||
      cache.expressions.size() + kMaxExpressionsPerLine >= kMaxExpressions) {
    return nullptr;
  }
  CachedToken single;
  if (!Lex(e, cache, text, offset == 0 ? passLine.labelId : -1, &single)) return nullptr;
  // The line's expressions stay together: a line that gets one more after
  // other lines got theirs moves its own to the end first.
  if (kept != 0 && firstKept + kept != cache.expressions.size()) {
    const uint32_t moved = static_cast<uint32_t>(cache.expressions.size());
    for (uint32_t i = 0; i < kept; ++i) {
      const CachedExpressionAt expression = cache.expressions[firstKept + i];
      cache.expressions.push_back(expression);
    }
    line.first = moved;
  }
  if (line.count == 0) line.first = static_cast<uint32_t>(cache.expressions.size());
  cache.expressions.emplace_back();
  CachedExpressionAt& expression = cache.expressions.back();
  expression.offset = offset;
  expression.operand.value = single.value;
  expression.operand.kind = single.kind;
  expression.operand.keyword = single.keyword;
  expression.operand.first = single.first;
  expression.operand.literal = single.literal;
  ++line.count;
  cache.lastLine = &line;
  cache.lastFound = static_cast<uint32_t>(cache.expressions.size() - 1);
  return &cache.expressions.back();
}
