#include <gtest/gtest.h>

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
}

TEST(CountCommas, QuotesAndComments) {
  EXPECT_EQ(CountCommas("1, 2, 3"), 2);
  EXPECT_EQ(CountCommas("'a,b', 3"), 1);
  EXPECT_EQ(CountCommas("1,2 ; a, b"), 1);
  EXPECT_EQ(CountCommas("\"x;y\",1"), 1);  // the ';' in quotes does not stop the count
  EXPECT_EQ(CountCommas("',"), 0);         // an open quote runs to the end
  EXPECT_EQ(CountCommas(""), 0);
}

}  // namespace
