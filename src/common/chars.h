// Character classes and the small text operations every part of a source line is read with.
#pragma once

#include <cstddef>
#include <cstdint>

// The classes, one bit each in a byte's entry of the table.
enum : uint8_t {
  CC_BLANK = 1 << 0,       // tab, line feed, vertical tab, form feed, carriage return, space
  CC_LETTER = 1 << 1,      // A to Z, a to z
  CC_DIGIT = 1 << 2,       // 0 to 9
  CC_NAME_START = 1 << 3,  // a letter or '_'
  CC_NAME_CHAR = 1 << 4,   // a letter, a digit, or one of _ . : @ ?
  CC_HEX_DIGIT = 1 << 5,   // 0 to 9, A to F, a to f
  CC_LIST_STOP = 1 << 6,   // where a list scan must look: a quote, ',', ';' or the terminator
  CC_FOLD_STOP = 1 << 7,   // where folding must look: a quote or the terminator
};

struct CharClassTable {
  uint8_t bits[256];
};

constexpr CharClassTable MakeCharClassTable() {
  CharClassTable t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t b = 0;
    if (c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32) b |= CC_BLANK;
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    if (letter) b |= CC_LETTER;
    if (digit) b |= CC_DIGIT;
    if (letter || c == '_') b |= CC_NAME_START;
    if (letter || digit || c == '_' || c == '.' || c == ':' || c == '@' || c == '?') b |= CC_NAME_CHAR;
    if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) b |= CC_HEX_DIGIT;
    if (c == '\'' || c == '"' || c == 0) b |= CC_FOLD_STOP | CC_LIST_STOP;
    if (c == ',' || c == ';') b |= CC_LIST_STOP;
    t.bits[c] = b;
  }
  return t;
}

// Bytes 128 to 255 and the terminator belong to no class.
inline constexpr CharClassTable kCharClasses = MakeCharClassTable();

inline bool HasClass(char c, uint8_t cls) { return (kCharClasses.bits[static_cast<unsigned char>(c)] & cls) != 0; }
inline bool IsBlank(char c) { return HasClass(c, CC_BLANK); }
inline bool IsLetter(char c) { return HasClass(c, CC_LETTER); }
inline bool IsDigit(char c) { return HasClass(c, CC_DIGIT); }
inline bool IsHexDigit(char c) { return HasClass(c, CC_HEX_DIGIT); }
inline bool IsNameStart(char c) { return HasClass(c, CC_NAME_START); }
inline bool IsNameChar(char c) { return HasClass(c, CC_NAME_CHAR); }

// The value of each hexadecimal digit, 16 for every other byte: a number is
// read a digit at a time without asking which kind of digit it is.
struct HexValueTable {
  uint8_t value[256];
};
constexpr HexValueTable MakeHexValueTable() {
  HexValueTable t{};
  for (int c = 0; c < 256; ++c) {
    t.value[c] = c >= '0' && c <= '9'   ? static_cast<uint8_t>(c - '0')
                 : c >= 'A' && c <= 'F' ? static_cast<uint8_t>(c - 'A' + 10)
                 : c >= 'a' && c <= 'f' ? static_cast<uint8_t>(c - 'a' + 10)
                                        : uint8_t{16};
  }
  return t;
}
inline constexpr HexValueTable kHexValues = MakeHexValueTable();
inline unsigned HexValue(char c) { return kHexValues.value[static_cast<unsigned char>(c)]; }

// Upper-cases every letter outside quoted stretches, in place, up to the terminator.
void FoldToUpper(char* text);
// The same over `length` characters (a NUL among them ends the text).
void FoldToUpper(char* text, std::size_t length);
// Finds the first ';' of the `length` characters at `from`, quoted or not,
// and writes the characters to `to` (which may be `from` itself), what stands
// before the ';' folded as FoldToUpper does, in one pass over the text.
// Returns the ';' in `to`, or nullptr when there is none; *dot tells whether
// a '.' stands before it (quoted or not; up to a NUL, if one comes first),
// and *changed whether some letter was folded.
char* FoldToSemicolon(const char* from, char* to, std::size_t length, bool* dot, bool* changed);
// The first position at or after `p` that is not a blank.
inline const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}
inline char* SkipBlanks(char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}
// The first position at or after `p` that is not a name character.
// True when the text from `p` holds nothing but blanks and a comment.
inline bool OnlyBlanksOrComment(const char* p) {
  p = SkipBlanks(p);
  return *p == '\0' || *p == ';';
}

inline const char* SkipName(const char* p) {
  while (IsNameChar(*p)) ++p;
  return p;
}
// The length of the label at the start of `text` as written: its name
// characters without one final ':'.
inline std::size_t LabelLength(const char* text) {
  std::size_t length = static_cast<std::size_t>(SkipName(text) - text);
  if (length > 0 && text[length - 1] == ':') --length;
  return length;
}
// Commas outside quotes before the first ';' outside quotes.
int CountCommas(const char* text);
// The same, with the position just after each of the first `keep` commas in
// after[0..keep): what AfterNextComma gives from the text and from each of them.
int CountCommas(const char* text, const char** after, int keep);
// The position just after the next comma outside quotes (stopping at a ';'
// outside quotes or the end), or nullptr when there is none.
const char* AfterNextComma(const char* text);
