#include "common/chars.h"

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

}  // namespace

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

int CountCommas(const char* text) {
  int count = 0;
  const char* p = NextListStop(text);
  for (;;) {
    char c = *p;
    if (c == '\0' || c == ';') return count;
    if (c == ',') {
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
