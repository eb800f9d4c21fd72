#include "common/chars.h"

#include <cstdint>
#include <cstring>

namespace {

struct UpperTable {
  char map[256];
};

constexpr UpperTable MakeUpperTable() {
  UpperTable t{};
  for (int c = 0; c < 256; ++c) {
    t.map[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return t;
}

constexpr UpperTable kUpper = MakeUpperTable();

// Skips a quoted stretch opened at `p`: the position after its closing quote,
// or the end of the text when it is never closed.
const char* SkipQuoted(const char* p) {
  char quote = *p++;
  while (*p != '\0' && *p != quote) ++p;
  return *p == '\0' ? p : p + 1;
}

// The next character at or after `p` that a list scan must look at.
const char* NextListStop(const char* p) {
  while (!HasClass(*p, CC_LIST_STOP)) ++p;
  return p;
}

// Eight characters at a time, in a 64-bit word: plain text (no quote, NUL
// or ';') is folded word by word.
constexpr uint64_t kEachByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

bool HasByte(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (kEachByte * c);
  return ((x - kEachByte) & ~x & kHighBits) != 0;
}

bool IsPlainWord(uint64_t word) {
  return !HasByte(word, '\'') && !HasByte(word, '"') && !HasByte(word, '\0') && !HasByte(word, ';');
}

// 'a' to 'z' less 32, every other byte as it is. No byte carries into the
// next: the sums stay below 256.
uint64_t FoldWord(uint64_t word) {
  const uint64_t low7 = word & ~kHighBits;
  const uint64_t fromA = low7 + kEachByte * (0x80 - 'a');      // high bit where low7 >= 'a'
  const uint64_t pastZ = low7 + kEachByte * (0x80 - 'z' - 1);  // high bit where low7 > 'z'
  const uint64_t lower = fromA & ~pastZ & ~word & kHighBits;
  return word ^ (lower >> 2);
}

}  // namespace

char* FoldToSemicolon(const char* from, char* to, std::size_t length, bool* dot, bool* changed) {
  const char* p = from;
  const char* end = from + length;
  // Where the character at p goes.
  auto at = [from, to](const char* q) { return to + (q - from); };
  // The characters from q on as they are (nothing to do in place).
  auto copyRest = [from, to, end, &at](const char* q) {
    if (to != from && q < end) std::memcpy(at(q), q, static_cast<std::size_t>(end - q));
  };
  bool sawDot = false;
  uint64_t folded = 0;  // not 0 once some letter was folded
  for (;;) {
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      if (!IsPlainWord(word)) break;
      sawDot = sawDot || HasByte(word, '.');
      const uint64_t upper = FoldWord(word);
      folded |= upper ^ word;
      std::memcpy(at(p), &upper, 8);
      p += 8;
    }
    if (p >= end) {
      *dot = sawDot;
      *changed = folded != 0;
      return nullptr;
    }
    const char c = *p;
    if (!HasClass(c, CC_LIST_STOP) || c == ',') {
      sawDot = sawDot || c == '.';
      const char upper = kUpper.map[static_cast<unsigned char>(c)];
      folded |= static_cast<unsigned char>(upper ^ c);
      *at(p) = upper;
      ++p;
      continue;
    }
    if (c == ';') {
      *dot = sawDot;
      *changed = folded != 0;
      copyRest(p);
      return at(p);
    }
    if (c != '\0') {
      // A quoted stretch keeps its case, and a ';' in it is still the first.
      *at(p) = c;
      ++p;
      while (p < end && *p != c && *p != ';' && *p != '\0') {
        sawDot = sawDot || *p == '.';
        *at(p) = *p;
        ++p;
      }
      if (p < end && *p == c) {
        *at(p) = c;
        ++p;
        continue;
      }
    }
    // A NUL, or a quote left open: nothing more is folded.
    *dot = sawDot;
    *changed = folded != 0;
    copyRest(p);
    return p < end ? static_cast<char*>(std::memchr(at(p), ';', static_cast<std::size_t>(end - p))) : nullptr;
  }
}

void FoldToUpper(char* text) { FoldToUpper(text, std::strlen(text)); }

void FoldToUpper(char* text, std::size_t length) {
  char* p = text;
  char* end = text + length;
  while (p < end) {
    char c = *p;
    if (!HasClass(c, CC_FOLD_STOP)) {
      *p++ = kUpper.map[static_cast<unsigned char>(c)];
      continue;
    }
    if (c == '\0') return;
    // A quoted stretch keeps its case up to the same quote character.
    ++p;
    while (p < end && *p != '\0' && *p != c) ++p;
    if (p >= end || *p == '\0') return;
    ++p;
  }
}

int CountCommas(const char* text) { return CountCommas(text, nullptr, 0); }

int CountCommas(const char* text, const char** after, int keep) {
  int count = 0;
  const char* p = NextListStop(text);
  for (;;) {
    char c = *p;
    if (c == '\0' || c == ';') return count;
    if (c == ',') {
      if (count < keep) after[count] = p + 1;
      ++count;
      p = NextListStop(p + 1);
    } else {
      p = NextListStop(SkipQuoted(p));
    }
  }
}

const char* AfterNextComma(const char* text) {
  const char* p = NextListStop(text);
  for (;;) {
    char c = *p;
    if (c == '\0' || c == ';') return nullptr;
    if (c == ',') return p + 1;
    p = NextListStop(SkipQuoted(p));
  }
}
