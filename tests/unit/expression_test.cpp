#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "common/state.h"
#include "driver/driver.h"
#include "expr/evaluator.h"
#include "expr/lexer.h"
#include "symbols/symbols.h"
#include "line/run_state.h"

namespace {

// The evaluator on a text of no work-file line: nothing of it is kept.
ErrorCode EvaluateText(AssemblyState& state, const char* text, int32_t* value) {
  return EvaluateExpression(EvaluationOf(state), TextLine(text), text, value);
}

// One row of the table. The value is compared even when the code is an error, so failing rows must
// state what is left in the output.
struct ExprCase {
  const char* text;
  int32_t value;
  ErrorCode code;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ExprCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const ExprCase& c, std::ostream* os) { *os << case_names::Quoted(c.text); }

// A state with a few symbols: TEN = 10, MINUS = -1 (reads 65535), AND: = 7.
AssemblyState StateWithSymbols() {
  AssemblyState state;
  ResetSymbols(state.symbols, state.symbols.capacity);
  const char* names[] = {"TEN", "MINUS", "AND:", "A.B:X"};
  int32_t values[] = {10, -1, 7, 3};
  for (int i = 0; i < 4; ++i) {
    DefineResult r = DefineSymbol(state.symbols, names[i], i + 1);
    EXPECT_EQ(r.code, ERR_NONE);
    SetSymbolValue(state.symbols, state.shared, FindSymbol(state.symbols, names[i]), values[i]);
  }
  EnterPass(state, 3);
  return state;
}

class ExpressionTable : public ::testing::TestWithParam<ExprCase> {};

TEST_P(ExpressionTable, ValueAndCode) {
  const ExprCase& c = GetParam();
  AssemblyState state = StateWithSymbols();
  int32_t value = 12345;
  ErrorCode code = EvaluateText(state, c.text, &value);
  EXPECT_EQ(code, c.code) << c.text;
  EXPECT_EQ(value, c.value) << c.text;
}

// Rows that fail midway show which operations were already done. "5+3+X" leaves 8, as 5+3 is
// complete before X is looked up; "1+2*X" leaves 1, as the product binds tighter and never
// finishes, so nothing is added to the 1.
const ExprCase kCases[] = {
    // literals
    {"$1F", 31, ERR_NONE},
    {"%101", 5, ERR_NONE},
    {"%0001", 1, ERR_NONE},
    {"%0", 0, ERR_SYNTAX},
    {"%000", 0, ERR_SYNTAX},
    {"%", 0, ERR_SYNTAX},
    {"%12", 4, ERR_NONE},  // digits 2..9 double and add their own value
    {"'A'", 65, ERR_NONE},
    {"'a'", 97, ERR_NONE},
    {"'AB", 65, ERR_NONE},
    {"'\xe9'", 233, ERR_NONE},  // codes 128..255 keep their value
    {"'", 0, ERR_SYNTAX},       // a quote that ends the text
    {"'A", 65, ERR_NONE},       // its character is the last of the text
    {"$FFFFFFFF", -1, ERR_NONE},
    {"$123456789", 0x23456789, ERR_NONE},  // low 32 bits kept
    {"4294967297", 1, ERR_NONE},
    {"$", 0, ERR_SYNTAX},
    {"12AB", 12, ERR_NONE},  // two tokens: the expression ends after 12
    {"A.B:X", 3, ERR_NONE},
    {"TEN:", 10, ERR_NONE},
    {"AND:", 7, ERR_NONE},
    {"NONE", 0, ERR_SYNTAX},
    {"5 NONE 3", 5, ERR_NONE},
    // precedence and arithmetic
    {"1+2*3", 7, ERR_NONE},
    {"(1+2)*3", 9, ERR_NONE},
    {"10-4-3", 3, ERR_NONE},
    {"2 SHL 3", 16, ERR_NONE},
    {"1 SHL 33", 2, ERR_NONE},
    {"-1 SHR 1", -1, ERR_NONE},
    {"$80000000 SHR 31", -1, ERR_NONE},
    {"~0", 65535, ERR_NONE},
    {"~$FFFF", 0, ERR_NONE},
    {"<$1234", 0x34, ERR_NONE},
    {">$1234", 0x12, ERR_NONE},
    {">$12345", 0x123, ERR_NONE},
    {">-1", 0, ERR_SYNTAX},  // one unary operator per operand
    {"<-1", 0, ERR_SYNTAX},
    {">(-1)", 0, ERR_NONE},
    {"<(-1)", 255, ERR_NONE},
    {"--1", 0, ERR_SYNTAX},
    {"NOT NOT 1", 0, ERR_SYNTAX},
    {"-(-1)", 1, ERR_NONE},
    {"-5/2", -2, ERR_NONE},
    {"-5 % 2", -1, ERR_NONE},
    {"7/0", 7, ERR_DIVIDE_BY_ZERO},
    {"7 % 0", 7, ERR_DIVIDE_BY_ZERO},
    {"0*0", 0, ERR_NONE},
    {"$80000000/-1", INT32_MIN, ERR_NONE},
    {"$80000000 % -1", 0, ERR_NONE},
    {"$7FFFFFFF+1", INT32_MIN, ERR_NONE},
    {"-$80000000", INT32_MIN, ERR_NONE},
    {"$10000*$10000", 0, ERR_NONE},
    {"TEN %3", 10, ERR_SYNTAX},  // the 3 belongs to the '%' token
    // comparisons and logic
    {"3 < 5", 1, ERR_NONE},
    {"5 GE 5", 1, ERR_NONE},
    {"2 NEQ 2", 0, ERR_NONE},
    {"5 > 3", 1, ERR_NONE},
    {"3 LE 2", 0, ERR_NONE},
    {"2 LT 3", 1, ERR_NONE},
    {"6 AND 1", 1, ERR_NONE},
    {"6 & 1", 0, ERR_NONE},
    {"1 XOR 1", 0, ERR_NONE},
    {"0 OR 7", 1, ERR_NONE},
    {"NOT 0", 1, ERR_NONE},
    {"1 << 2", 1, ERR_NONE},
    {"5 | 2 ^ 3 & 1", 5 | (2 ^ (3 & 1)), ERR_NONE},
    {"1 EQ 1 AND 2 EQ 3", 0, ERR_NONE},
    {"1 <= 2", 1, ERR_SYNTAX},  // '=' is a bad character; the value stays
    {"MINUS EQ -1", 0, ERR_NONE},
    {"MINUS", 65535, ERR_NONE},
    // failures and the value they leave
    {"", 0, ERR_SYNTAX},
    {"   ", 0, ERR_SYNTAX},
    {",1", 0, ERR_SYNTAX},
    {"(1+2", 3, ERR_UNMATCHED_PARENS},
    {"(X)", 0, ERR_SYMBOL_NOT_FOUND},
    {"0 AND X", 0, ERR_SYMBOL_NOT_FOUND},
    {"1+2*X", 1, ERR_SYMBOL_NOT_FOUND},
    {"5+3+X", 8, ERR_SYMBOL_NOT_FOUND},
    {"(2+X)*5", 2, ERR_SYMBOL_NOT_FOUND},
    {"1 2", 1, ERR_NONE},
    {"1 #", 1, ERR_SYNTAX},
    {"1)", 1, ERR_NONE},
    {"#", 0, ERR_SYNTAX},
    {"=", 0, ERR_SYNTAX},
    {"!", 0, ERR_SYNTAX},
    {"@F", 0, ERR_SYNTAX},
    {"\"A\"", 0, ERR_SYNTAX},
    {"1+", 1, ERR_SYNTAX},
    {"1,2", 1, ERR_NONE},
    {"1;2", 1, ERR_NONE},
    {"2\n", 2, ERR_NONE},  // a line feed is a blank
};

// GoogleTest requires parameterised test names to be unique and free of blanks and punctuation, so
// the names are derived from each row's text.
INSTANTIATE_TEST_SUITE_P(Cases, ExpressionTable, ::testing::ValuesIn(kCases),
                         case_names::Names(kCases, [](const ExprCase& c, bool blanks) {
                           return case_names::FromText(c.text, blanks);
                         }));

TEST(Expression, ModuloSkipsWhatIsJoinedToPercent) {
  AssemblyState state = StateWithSymbols();
  int32_t value = 0;
  // "TEN%3+4": the modulo token is "%3"; its right operand is "+4", a unary plus on 4.
  EXPECT_EQ(EvaluateText(state, "TEN%3+4", &value), ERR_NONE);
  EXPECT_EQ(value, 10 % 4);
  EXPECT_EQ(EvaluateText(state, "TEN % 3", &value), ERR_NONE);
  EXPECT_EQ(value, 1);
}

TEST(Expression, ParenthesesNestToTheLimit) {
  AssemblyState state;
  ResetSymbols(state.symbols, state.symbols.capacity);
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '(') + "7" + std::string(static_cast<std::size_t>(depth), ')');
  };
  int32_t value = 0;
  EXPECT_EQ(EvaluateText(state, nested(kMaxParenDepth).c_str(), &value), ERR_NONE);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(EvaluateText(state, nested(kMaxParenDepth + 1).c_str(), &value), ERR_SYNTAX);
  std::string open(100000, '(');
  EXPECT_EQ(EvaluateText(state, open.c_str(), &value), ERR_SYNTAX);
  std::string ops = "1";
  for (int i = 0; i < 50000; ++i) ops += "+1";
  EXPECT_EQ(EvaluateText(state, ops.c_str(), &value), ERR_NONE);
  EXPECT_EQ(value, 50001);
}

TEST(Lexer, TokenKindsAndPercentJoining) {
  AssemblyState state;
  ResetSymbols(state.symbols, state.symbols.capacity);
  struct {
    const char* text;
    int kind;
    const char* tokenText;
    int keyword;
  } cases[] = {
      {"NONE", TOKEN_KEYWORD, "NONE", KW_NONE}, {"LT", TOKEN_KEYWORD, "LT", KW_LT},
      {"%101", TOKEN_NUMBER, "%101", 0},        {"%ABC", TOKEN_NAME, "%ABC", 0},
      {"%AND", TOKEN_NAME, "%AND", 0},          {"%(", TOKEN_OPERATOR, "%(", 0},
      {"% 1", TOKEN_BAD, "%", 0},               {"%", TOKEN_END, "%", 0},
      {";x", TOKEN_END, "", 0},                 {",x", TOKEN_END, "", 0},
      {"#", TOKEN_BAD, "", 0},                  {"'a'", TOKEN_NUMBER, "97", 0},
      {"  $1FZ", TOKEN_NUMBER, "$1F", 0},        {"LOOP:", TOKEN_NAME, "LOOP:", 0},
  };
  for (const auto& c : cases) {
    state.expr.cursor = c.text;
    NextToken(state.expr);
    EXPECT_EQ(state.expr.tokenKind, c.kind) << c.text;
    EXPECT_EQ(std::string(state.expr.tokenText, state.expr.tokenLength), c.tokenText) << c.text;
    EXPECT_EQ(state.expr.keywordIndex, c.keyword) << c.text;
  }
  // A bad character holds the lexer in place.
  state.expr.cursor = "#1";
  NextToken(state.expr);
  const char* at = state.expr.cursor;
  NextToken(state.expr);
  EXPECT_EQ(state.expr.tokenKind, TOKEN_BAD);
  EXPECT_EQ(state.expr.cursor, at);
  // Names of any length are read whole.
  std::string longName(40, 'Q');
  state.expr.cursor = longName.c_str();
  NextToken(state.expr);
  EXPECT_EQ(std::string(state.expr.tokenText, state.expr.tokenLength), longName);
}

// The label at the start of a line, read without lexing the line when its
// name stands alone as the expression: it gives what evaluating the line's
// text gives, and leaves every other line to that evaluation.
TEST(Expression, LabelAtStartAgreesWithTheEvaluation) {
  AssemblyState state = StateWithSymbols();  // TEN = 10, MINUS, AND: = 7
  for (const char* keyword : {"OR", "NOT", "NONE"}) ASSERT_EQ(DefineSymbol(state.symbols, keyword, 9).code, ERR_NONE);
  const struct {
    const char* text;
    bool alone;
  } cases[] = {
      // The name, then the end of the operand or a character no expression takes.
      {"TEN .EQU 5", true}, {"TEN", true}, {"TEN\n", true}, {"TEN ; note", true}, {"TEN,X", true},
      {"MINUS\t.BYTE 1", true}, {"AND: .EQU 1", true},
      // Operators, operands and keywords, which the evaluation reads its own way.
      {"TEN+1 .EQU 2", false}, {"TEN *= $1000", false}, {"TEN (3)", false}, {"TEN $10", false},
      {"TEN 'A'", false}, {"TEN %1", false}, {"TEN AND 3", false}, {"TEN-", false},
      {"OR .EQU 3", false}, {"NOT .EQU 3", false}, {"NONE", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PassLine line = TextLine(c.text);
    line.labelId = SymbolIdAt(state.symbols, FindSymbol(state.symbols, c.text));
    int32_t value = -7;
    ErrorCode code = ERR_BAD_OPERATION;
    state.expr.readName = false;
    ASSERT_EQ(EvaluateLabelAtStart(EvaluationOf(state), line, &value, &code), c.alone);
    if (!c.alone) continue;
    EXPECT_TRUE(state.expr.readName);
    int32_t evaluated = 0;
    EXPECT_EQ(code, EvaluateText(state, c.text, &evaluated));
    EXPECT_EQ(value, evaluated);
  }
}

}  // namespace
