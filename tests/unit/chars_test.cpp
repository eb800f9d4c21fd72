#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/chars.h"

namespace {

std::string Folded(std::string s) {
  FoldToUpper(&s[0]);
  return s;
}

TEST(FoldToUpper, KeepsQuotedStretches) {
  EXPECT_EQ(Folded("loop lda #'a'\n"), "LOOP LDA #'a'\n");
  EXPECT_EQ(Folded("x 'a' y \"b\" z"), "X 'a' Y \"b\" Z");
  EXPECT_EQ(Folded("a \"it's\" b"), "A \"it's\" B");  // other quote kind inside is ordinary
  EXPECT_EQ(Folded("a 'never closed b"), "A 'never closed b");
  EXPECT_EQ(Folded("\xe4x\xff"), "\xe4X\xff");  // bytes 128..255 are never changed
}

// FoldToSemicolon works eight characters at a time where it can: in place
// or written to another place, it must give what the plain way gives (the
// first ';' found by memchr, FoldToUpper up to it, whether a '.' stands
// before it, and whether a letter changed) on texts of every length with
// quotes, NULs, ';', letters of both cases and bytes above 127 anywhere,
// including across word boundaries.
TEST(FoldToSemicolon, AgreesWithFoldingUpToTheFirstSemicolon) {
  const char alphabet[] = {'a', 'z', 'A', 'Z', 'm', '`', '{', '@', '[', ' ', '\t', '0', ',', '.', '\'', '"',
                           ';', '\0', '\n', static_cast<char>(0xE1), static_cast<char>(0xFA), static_cast<char>(0x80)};
  uint32_t seed = 1;
  for (int round = 0; round < 20000; ++round) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = (seed >> 16) % 40;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Mostly letters and blanks, so that long plain stretches occur.
      const unsigned pick = (seed >> 16) % 64;
      text.push_back(pick < sizeof alphabet ? alphabet[pick] : static_cast<char>('a' + pick % 26));
    }
    std::string expected = text;
    char* cut = static_cast<char*>(std::memchr(&expected[0], ';', length));
    FoldToUpper(&expected[0], cut ? static_cast<std::size_t>(cut - expected.data()) : length);
    // A '.' is looked for up to the ';' or a NUL before it.
    const std::size_t before = cut ? static_cast<std::size_t>(cut - expected.data()) : length;
    const std::size_t scanned = std::strlen(text.c_str()) < before ? std::strlen(text.c_str()) : before;
    const bool expectedDot = std::memchr(text.data(), '.', scanned) != nullptr;
    std::string folded = text;
    bool dot = !expectedDot;
    const bool expectedChange = expected != text;
    bool changed = !expectedChange;
    char* found = FoldToSemicolon(folded.data(), &folded[0], length, &dot, &changed);
    ASSERT_EQ(folded, expected) << "round " << round;
    ASSERT_EQ(found ? found - folded.data() : -1, cut ? cut - expected.data() : -1) << "round " << round;
    ASSERT_EQ(dot, expectedDot) << "round " << round;
    ASSERT_EQ(changed, expectedChange) << "round " << round;
    // Written to another place, every character is written there.
    std::string copy(length, '#');
    dot = !expectedDot;
    changed = !expectedChange;
    found = FoldToSemicolon(text.data(), &copy[0], length, &dot, &changed);
    ASSERT_EQ(copy, expected) << "round " << round;
    ASSERT_EQ(found ? found - copy.data() : -1, cut ? cut - expected.data() : -1) << "round " << round;
    ASSERT_EQ(dot, expectedDot) << "round " << round;
    ASSERT_EQ(changed, expectedChange) << "round " << round;
  }
}

TEST(CharClasses, NamesAndBlanks) {
  for (char c : std::string("AZaz_")) EXPECT_TRUE(IsNameStart(c)) << c;
  for (char c : std::string("09.:@?")) {
    EXPECT_FALSE(IsNameStart(c)) << c;
    EXPECT_TRUE(IsNameChar(c)) << c;
  }
  for (char c : std::string("\t\n\v\f\r ")) EXPECT_TRUE(IsBlank(c));
  for (int c = 128; c < 256; ++c) {
    char ch = static_cast<char>(c);
    EXPECT_FALSE(IsBlank(ch) || IsNameChar(ch) || IsNameStart(ch) || IsDigit(ch)) << c;
  }
  EXPECT_FALSE(IsNameChar('\0'));
  EXPECT_FALSE(IsBlank('\0'));
  const char* text = "LOOP.1 A?B";
  EXPECT_EQ(SkipName(text), text + 6);
  EXPECT_EQ(SkipBlanks(text + 6), text + 7);
  const char* blanks = " \t ";
  EXPECT_EQ(*SkipBlanks(blanks), '\0');
  // A digit's value for exactly the hexadecimal digits, of either case.
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const std::string digit(1, ch);
    EXPECT_EQ(HexValue(ch) <= 15, IsHexDigit(ch)) << c;
    if (IsHexDigit(ch)) {
      EXPECT_EQ(HexValue(ch), std::stoul(digit, nullptr, 16)) << c;
    }
  }
}

TEST(CountCommas, QuotesAndComments) {
  EXPECT_EQ(CountCommas("1, 2, 3"), 2);
  EXPECT_EQ(CountCommas("'a,b', 3"), 1);
  EXPECT_EQ(CountCommas("1,2 ; a, b"), 1);
  EXPECT_EQ(CountCommas("\"x;y\",1"), 1);  // the ';' in quotes does not stop the count
  EXPECT_EQ(CountCommas("',"), 0);         // an open quote runs to the end
  EXPECT_EQ(CountCommas(""), 0);
}

// Counting keeps where the items after the first start: what AfterNextComma
// finds from the text and from each of them, for as many as were asked for.
TEST(CountCommas, KeepsWhereTheItemsStart) {
  for (const char* text : {"1, 2, 3", "'a,b', 3", "1,2 ; a, b", "\"x;y\",1", "',", "", ",,", "A,'B',\"C,D\",E"}) {
    SCOPED_TRACE(text);
    for (int keep = 0; keep < 4; ++keep) {
      const char* after[4] = {};
      const int count = CountCommas(text, after, keep);
      EXPECT_EQ(count, CountCommas(text));
      const char* item = text;
      for (int i = 0; i < count && i < keep; ++i) {
        item = AfterNextComma(item);
        EXPECT_EQ(after[i], item);
      }
      for (int i = count < keep ? count : keep; i < 4; ++i) EXPECT_EQ(after[i], nullptr);
    }
  }
}

}  // namespace
