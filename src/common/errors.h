// Diagnostic codes of the assembler and the one table of their texts.
#pragma once

#include <cstdint>

enum ErrorCode : int {
  ERR_NONE = 0,
  ERR_SYNTAX = 1,
  ERR_SYMBOL_NOT_FOUND = 2,
  ERR_BAD_EXPRESSION = 3,
  ERR_DIVIDE_BY_ZERO = 4,
  ERR_UNMATCHED_PARENS = 5,
  ERR_NO_END = 6,
  ERR_DUPLICATE_LABEL = 7,
  ERR_BAD_OPERATION = 8,
  ERR_SYMBOL_TABLE_FULL = 9,
  ERR_WRONG_SIZE = 10,
  ERR_BRANCH_RANGE = 11,
  ERR_INVALID_QUANTITY = 12,
  ERR_INVALID_OPCODE = 13,
  ERR_LABEL_TRUNCATED = 14,
  ERR_UNKNOWN_DIRECTIVE = 15,
  ERR_PAGE_CROSSING = 16,
  ERR_STRING_TOO_LONG = 17,
  ERR_INDIRECT_CROSSES_PAGE = 18,
  ERR_ANONYMOUS_TABLE_FULL = 19,
  // A label read in pass 4 before its line, whose line then gave it another
  // value than pass 3 left: the code built from the earlier value is wrong.
  ERR_VALUE_CHANGED = 20,
  // Reported by --strict (as errors) and --warn (as warnings) only.
  ERR_BYTE_RANGE = 21,
  ERR_WORD_RANGE = 22,
  ERR_TRAILING_TEXT = 23,
  ERR_MNEMONIC_LABEL = 24,
};

// Message texts, indexed by ErrorCode. Codes 6, 12 and 16 are raised by no
// operation but keep their places.
inline constexpr const char* MessageTable[] = {
    "No error",
    "Syntax error",
    "Symbol not found",
    "Bad expression",
    "Divide by zero",
    "Unmatched parentheses",
    "No .END directive",
    "Duplicate label",
    "Bad operation",
    "Symbol table full",
    "Wrong size for type",
    "Branch out of range",
    "Invalid quantity",
    "Invalid opcode or expression",
    "Label truncated",
    "Unknown directive",
    "Page boundary crossing",
    "String too long",
    "Indirect operand crosses page",
    "Anonymous label table full",
    "Value changed after pass 3",
    "Value does not fit in a byte",
    "Value does not fit in a word",
    "Unexpected text after the operand",
    "Mnemonic in the label column",
};
static_assert(sizeof(MessageTable) / sizeof(MessageTable[0]) == ERR_MNEMONIC_LABEL + 1,
              "MessageTable must hold one text per ErrorCode");

// The name of each ErrorCode, as the JSON diagnostics give it.
inline constexpr const char* ErrorCodeNames[] = {
    "ERR_NONE",          "ERR_SYNTAX",          "ERR_SYMBOL_NOT_FOUND",   "ERR_BAD_EXPRESSION",
    "ERR_DIVIDE_BY_ZERO", "ERR_UNMATCHED_PARENS", "ERR_NO_END",             "ERR_DUPLICATE_LABEL",
    "ERR_BAD_OPERATION", "ERR_SYMBOL_TABLE_FULL", "ERR_WRONG_SIZE",         "ERR_BRANCH_RANGE",
    "ERR_INVALID_QUANTITY", "ERR_INVALID_OPCODE", "ERR_LABEL_TRUNCATED",    "ERR_UNKNOWN_DIRECTIVE",
    "ERR_PAGE_CROSSING", "ERR_STRING_TOO_LONG", "ERR_INDIRECT_CROSSES_PAGE", "ERR_ANONYMOUS_TABLE_FULL",
    "ERR_VALUE_CHANGED", "ERR_BYTE_RANGE", "ERR_WORD_RANGE", "ERR_TRAILING_TEXT", "ERR_MNEMONIC_LABEL",
};
static_assert(sizeof(ErrorCodeNames) / sizeof(ErrorCodeNames[0]) == ERR_MNEMONIC_LABEL + 1,
              "ErrorCodeNames must hold one name per ErrorCode");

// The text of a code; a code outside the table reads as "No error".
inline const char* MessageText(int code) {
  if (code < 0 || code > ERR_MNEMONIC_LABEL) return MessageTable[0];
  return MessageTable[code];
}
