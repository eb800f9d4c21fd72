#include "expr/token_cache.h"

#include "expr/lexer.h"
#include "symbols/symbols.h"

namespace {

// An expression with more tokens than this is lexed every time; so are all
// once the cache holds this many tokens.
constexpr std::size_t kMaxTokensPerExpression = 255;
constexpr std::size_t kMaxCachedTokens = std::size_t{1} << 22;

std::size_t SlotOf(uint32_t offset, std::size_t mask) {
  return static_cast<std::size_t>((offset * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

void Insert(TokenCache& cache, uint32_t offset, uint32_t firstToken) {
  const std::size_t mask = cache.slots.size() - 1;
  std::size_t slot = SlotOf(offset, mask);
  while (cache.slots[slot] != 0) slot = (slot + 1) & mask;
  cache.slots[slot] = (static_cast<uint64_t>(offset) + 1) << 32 | firstToken;
  ++cache.used;
}

void Grow(TokenCache& cache) {
  std::vector<uint64_t> old;
  old.swap(cache.slots);
  cache.slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
  cache.used = 0;
  for (uint64_t entry : old) {
    if (entry != 0) Insert(cache, static_cast<uint32_t>((entry >> 32) - 1), static_cast<uint32_t>(entry));
  }
}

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

void StartTokenCache(AssemblyState& state, const char* begin, const char* end) {
  state.tokenCache = TokenCache{};
  state.tokenCache.textBegin = begin;
  state.tokenCache.textEnd = end;
}

const CachedToken* CachedExpression(AssemblyState& state, const char* text) {
  TokenCache& cache = state.tokenCache;
  if (text < cache.textBegin || text >= cache.textEnd) return nullptr;
  const uint32_t offset = static_cast<uint32_t>(text - cache.textBegin);
  if (!cache.slots.empty()) {
    const std::size_t mask = cache.slots.size() - 1;
    const uint64_t key = static_cast<uint64_t>(offset) + 1;
    for (std::size_t slot = SlotOf(offset, mask); cache.slots[slot] != 0; slot = (slot + 1) & mask) {
      if ((cache.slots[slot] >> 32) == key) return &cache.tokens[static_cast<uint32_t>(cache.slots[slot])];
    }
  }
  if (cache.tokens.size() + kMaxTokensPerExpression > kMaxCachedTokens) return nullptr;
  uint32_t first = 0;
  if (!Lex(state, text, &first)) return nullptr;
  if (2 * (cache.used + 1) > cache.slots.size()) Grow(cache);
  Insert(cache, offset, first);
  return &cache.tokens[first];
}
