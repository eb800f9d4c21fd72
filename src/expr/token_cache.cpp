#include "expr/token_cache.h"

#include "expr/lexer.h"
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

// Lexes the expression at `text` into the cache; false (nothing kept) when it
// has too many tokens.
bool Lex(AssemblyState& state, const char* text, uint32_t* firstToken) {
  std::vector<CachedToken>& tokens = state.tokenCache.tokens;
  const std::size_t first = tokens.size();
  state.cachedNext = nullptr;
  state.cursor = text;
  for (std::size_t n = 0;; ++n) {
    if (n == kMaxTokensPerExpression) {
      tokens.resize(first);
      return false;
    }
    NextToken(state);
    CachedToken t;
    t.kind = static_cast<uint8_t>(state.tokenKind);
    t.keyword = static_cast<uint8_t>(state.keywordIndex);
    t.first = TokenFirst(state);
    if (state.tokenKind == TOKEN_NAME && t.first != '%') {
      // Found now, found in every pass: the table no longer changes.
      int32_t index = FindSymbol(state, state.tokenText);
      t.literal = index >= 0 ? kSymbolLiteral : static_cast<uint8_t>(LIT_UNDEFINED);
      t.value = index >= 0 ? SymbolIdAt(state, index) : 0;
    } else if (state.tokenKind == TOKEN_NUMBER || state.tokenKind == TOKEN_NAME) {
      // Numbers, and names joined to a '%', convert without the symbol table.
      t.literal = static_cast<uint8_t>(LiteralValue(state, state.tokenText, &t.value));
    }
    tokens.push_back(t);
    if (IsFinalToken(t)) break;
  }
  *firstToken = static_cast<uint32_t>(first);
  return true;
}

}  // namespace

void StartTokenCache(AssemblyState& state, const char* begin, const char* end, std::size_t lines) {
  state.tokenCache = TokenCache{};
  state.tokenCache.textBegin = begin;
  state.tokenCache.textEnd = end;
  state.tokenCache.lineCount = lines;
  // Room for what a typical program keeps; memory is touched only as it is used.
  state.tokenCache.lines.reserve(lines);
  state.tokenCache.expressions.reserve(lines);
  state.tokenCache.tokens.reserve(2 * lines);
}

const CachedToken* CachedExpression(AssemblyState& state, const char* text) {
  TokenCache& cache = state.tokenCache;
  if (text < cache.textBegin || text >= cache.textEnd) return nullptr;
  const std::size_t lineIndex = static_cast<std::size_t>(state.lineIndex);
  if (state.lineIndex < 0 || lineIndex >= cache.lineCount) return nullptr;
  if (lineIndex >= cache.lines.size()) cache.lines.resize(lineIndex + 1);  // the lines come in order
  TokenCache::LineExpressions& line = cache.lines[lineIndex];
  const uint32_t offset = static_cast<uint32_t>(text - cache.textBegin);
  const uint32_t firstKept = line.first;
  const uint32_t kept = line.count;
  for (uint32_t i = firstKept; i < firstKept + kept; ++i) {
    if (cache.expressions[i].offset == offset) return &cache.tokens[cache.expressions[i].firstToken];
  }
  if (kept == kMaxExpressionsPerLine || cache.tokens.size() + kMaxTokensPerExpression > kMaxCachedTokens ||
      cache.expressions.size() + kMaxExpressionsPerLine >= kMaxExpressions) {
    return nullptr;
  }
  uint32_t first = 0;
  if (!Lex(state, text, &first)) return nullptr;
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
  cache.expressions.push_back({offset, first});
  ++line.count;
  return &cache.tokens[first];
}
