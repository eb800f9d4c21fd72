// Expressions lexed once give what lexing them every time gives: the same code,
// the same value (also after a failure) and the same references, in every pass.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/state.h"
#include "driver/driver.h"
#include "expr/evaluator.h"
#include "expr/token_cache.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

const char* const kNames[] = {"TEN", "MINUS", "AND:", "A.B:X", "ZERO", "WIDE"};
const int32_t kValues[] = {10, -1, 7, 3, 0, 0x1234};

AssemblyState StateWithSymbols() {
  AssemblyState state;
  ResetSymbols(state.symbols, state.symbols.capacity);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(DefineSymbol(state.symbols, kNames[i], i + 1).code, ERR_NONE);
    SetSymbolValue(state.symbols, state.shared, FindSymbol(state.symbols, kNames[i]), kValues[i]);
  }
  return state;
}

std::vector<uint32_t> Counts(const AssemblyState& state) {
  std::vector<uint32_t> counts;
  for (const SymbolEntry& e : state.symbols.entries) counts.push_back(e.refSlot);
  return counts;
}

// A line whose expressions are kept in `cache`, in the range `kept`.
PassLine KeptLine(const std::string& text, TokenCache& cache, KeptExpressions& kept) {
  PassLine line = TextLine(text.c_str());
  line.index = 0;
  line.textLength = text.size();
  line.cache = &cache;
  line.kept = &kept;
  return line;
}

// Evaluates `text` three times in pass 2 (counting references), lexing it
// every time, and from the cache, and compares everything.
void CheckAlike(const std::string& text) {
  SCOPED_TRACE("\"" + text + "\"");
  std::string buffer = text;  // stands in for the prepared text of the work file
  AssemblyState lexed = StateWithSymbols();
  AssemblyState cached = StateWithSymbols();
  EnterPass(lexed, 2);
  EnterPass(cached, 2);
  TokenCache cache;
  StartTokenCache(cache, cached.shared.runMemory, 1);
  KeptExpressions kept;
  const PassLine lexedLine = TextLine(buffer.c_str());
  PassLine cachedLine = KeptLine(buffer, cache, kept);
  for (int round = 0; round < 3; ++round) {
    int32_t a = 12345;
    int32_t b = 54321;
    ErrorCode codeA = EvaluateExpression(EvaluationOf(lexed), lexedLine, buffer.c_str(), &a);
    ErrorCode codeB = EvaluateExpression(EvaluationOf(cached), cachedLine, buffer.c_str(), &b);
    ASSERT_EQ(codeA, codeB) << "round " << round;
    ASSERT_EQ(a, b) << "round " << round;
    ASSERT_EQ(Counts(lexed), Counts(cached)) << "round " << round;
  }
}

TEST(TokenCache, KnownExpressionsAlike) {
  const char* texts[] = {
      "", " ", "1", "TEN", "UNDEF", "$1F", "%101", "%", "% 3", "5 %", "5 % 3", "5 %3", "5%3", "TEN % ZERO",
      "'A'", "'a'", "'AB", "'", "%'A'", "TEN,X", "TEN;C", "1 2", "(1", "(1))", "((TEN))", "-TEN", "<WIDE", ">WIDE",
      "~1", "NOT 0", "NOT", "AND:", "AND", "NONE", "1 AND 0", "TEN OR UNDEF", "UNDEF OR TEN", "1/0", "1/ZERO",
      "TEN/ZERO+TEN", "A.B:X*2", "12AB", "$", "$G", "%2", "%ABC", "#1", "=1", "!", "@F", "1 <= 2", "1 < >WIDE",
      "TEN SHL 40", "TEN SHR -1", "$80000000/-1", "1+2*3-4/2", "TEN EQ 10", "TEN NEQ 10", "-$80000000",
      "1,2,3", "  TEN  ", "TEN\n", "%\n", "'\n", "1 ; c", "MINUS GT TEN", "((((((((((1))))))))))",
  };
  for (const char* t : texts) CheckAlike(t);
}

// Random texts made of every kind of piece the lexer knows, blanks included.
TEST(TokenCache, RandomExpressionsAlike) {
  const char* pieces[] = {"1",   "0",   "255", "$FF",  "$",    "%1",   "%0",  "%",   "'A'", "'", "TEN", "ZERO",
                          "UNDEF", "AND:", "A.B:X", "AND", "OR", "XOR", "NOT", "SHL", "SHR", "EQ", "NEQ",
                          "GE",  "LE",  "GT",  "LT",   "NONE", "+",    "-",   "*",   "/",   "|", "^",   "&",
                          "~",   "<",   ">",   "(",    ")",    " ",    " ",   "  ",  ",",   ";", "@",   "#",
                          "=",   "\t",  "%(",  "12AB", "WIDE", "MINUS"};
  std::mt19937 random(6502);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    CheckAlike(text);
    if (HasFailure()) return;
  }
}

// Text outside the line is lexed as it is, every time; so is a line that
// keeps nothing.
TEST(TokenCache, TextElsewhereIsNotKept) {
  AssemblyState state = StateWithSymbols();
  std::string text = "TEN+1";
  std::string elsewhere = "TEN+2";
  TokenCache cache;
  StartTokenCache(cache, state.shared.runMemory, 1);
  KeptExpressions kept;
  const PassLine line = KeptLine(text, cache, kept);
  EXPECT_NE(CachedExpression(EvaluationOf(state), line, text.c_str()), nullptr);
  EXPECT_EQ(CachedExpression(EvaluationOf(state), line, elsewhere.c_str()), nullptr);
  EXPECT_EQ(CachedExpression(EvaluationOf(state), TextLine(text.c_str()), text.c_str()), nullptr);
  std::size_t tokens = cache.tokens.size();
  EXPECT_EQ(CachedExpression(EvaluationOf(state), line, text.c_str()), &cache.expressions[0]);  // found, not lexed again
  EXPECT_EQ(cache.tokens.size(), tokens);
  EXPECT_EQ(kept.count, 1u);
  // An expression of more tokens than the cache keeps is lexed every time, alike.
  std::string longText;
  for (int i = 0; i < 300; ++i) longText += "1+";
  longText += "TEN";
  StartTokenCache(cache, state.shared.runMemory, 1);
  KeptExpressions none;
  EXPECT_EQ(CachedExpression(EvaluationOf(state), KeptLine(longText, cache, none), longText.c_str()), nullptr);
  CheckAlike(longText);
}

}  // namespace
