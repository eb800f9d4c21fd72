// Hand-made number formatting for the reports and the work file's line tags: each helper gives exactly the bytes of the printf conversion named beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace digits {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

struct DigitPairs {
  char hex[256][2];  // "%.2X" of every byte
  char dec[100][2];  // "00".."99"
};

constexpr DigitPairs MakeDigitPairs() {
  DigitPairs t{};
  for (int i = 0; i < 256; ++i) {
    t.hex[i][0] = kHexDigits[i >> 4];
    t.hex[i][1] = kHexDigits[i & 15];
  }
  for (int i = 0; i < 100; ++i) {
    t.dec[i][0] = static_cast<char>('0' + i / 10);
    t.dec[i][1] = static_cast<char>('0' + i % 10);
  }
  return t;
}

inline constexpr DigitPairs kPairs = MakeDigitPairs();

}  // namespace digits

// "%.2X" of a byte.
inline char* PutHexByte(char* p, uint8_t byte) {
  p[0] = digits::kPairs.hex[byte][0];
  p[1] = digits::kPairs.hex[byte][1];
  return p + 2;
}

// "%.NX" of an unsigned value: upper-case digits, at least `minDigits` of them.
inline char* PutHex(char* p, uint64_t v, int minDigits) {
  int n = 1;
  for (uint64_t rest = v >> 4; rest != 0; rest >>= 4) ++n;
  if (n < minDigits) n = minDigits;
  for (int i = n - 1; i >= 0; --i) {
    p[i] = digits::kHexDigits[v & 15];
    v >>= 4;
  }
  return p + n;
}

// The decimal digits of `v` written backwards ending at `end`; returns their start.
inline char* DecimalDigitsBefore(char* end, uint32_t v) {
  char* q = end;
  while (v >= 100) {
    uint32_t pair = v % 100;
    v /= 100;
    q -= 2;
    q[0] = digits::kPairs.dec[pair][0];
    q[1] = digits::kPairs.dec[pair][1];
  }
  if (v >= 10) {
    q -= 2;
    q[0] = digits::kPairs.dec[v][0];
    q[1] = digits::kPairs.dec[v][1];
  } else {
    *--q = static_cast<char>('0' + v);
  }
  return q;
}

// "%.Nu" (and "%0Nu"): at least `minDigits` digits, zero-padded.
inline char* PutUnsigned(char* p, uint32_t v, int minDigits) {
  char tmp[12];
  char* end = tmp + sizeof tmp;
  char* q = DecimalDigitsBefore(end, v);
  for (int n = static_cast<int>(end - q); n < minDigits; ++n) *p++ = '0';
  std::memcpy(p, q, static_cast<std::size_t>(end - q));
  return p + (end - q);
}

// "%.Nd" (and "%0Nd" for values that are not negative): a minus sign for
// negative values, then at least N digits.
inline char* PutSigned(char* p, int32_t value, int minDigits) {
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *p++ = '-';
    magnitude = 0u - magnitude;
  }
  return PutUnsigned(p, magnitude, minDigits);
}

// "%Nu" (right-justified in `width` blanks) or "%-Nu" (left-justified).
inline char* PutUnsignedPadded(char* p, uint32_t v, int width, bool left) {
  char tmp[12];
  char* end = tmp + sizeof tmp;
  char* q = DecimalDigitsBefore(end, v);
  int n = static_cast<int>(end - q);
  if (!left)
    for (int i = n; i < width; ++i) *p++ = ' ';
  std::memcpy(p, q, static_cast<std::size_t>(n));
  p += n;
  if (left)
    for (int i = n; i < width; ++i) *p++ = ' ';
  return p;
}

inline char* PutText(char* p, const char* text, std::size_t n) {
  std::memcpy(p, text, n);
  return p + n;
}
