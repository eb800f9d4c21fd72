/*
 * Upper-cases source text and counts its commas, passing over quoted stretches in both scans.
 */
#include "source/chars.h"

// The largest size_t does not run out first, so the NUL ends the scan.
void FoldToUpper(char* text) { FoldToUpper(text, static_cast<std::size_t>(-1)); }

void FoldToUpper(char* text, std::size_t length) {
  char open = 0;
  for (char* p = text; length-- > 0 && *p != '\0'; ++p) {
    char c = *p;
    if (open != 0) {
      if (c == open) open = 0;
    } else if (IsQuote(c)) {
      open = c;
    } else if (c >= 'a' && c <= 'z') {
      *p = static_cast<char>(c - 'a' + 'A');
    }
  }
}

int CountCommas(const char* text) {
  int count = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    char c = *p;
    if (IsQuote(c)) {
      const char* q = p + 1;
      while (*q != '\0' && *q != c) ++q;
      // An unclosed quote hides the rest of the line.
      if (*q == '\0') break;
      p = q;
    } else if (c == ';') {
      break;
    } else if (c == ',') {
      ++count;
    }
  }
  return count;
}
