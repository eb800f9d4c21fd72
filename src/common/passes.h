// The pass table: what each of the four passes does differently, one row per pass, read by every module that acts by the pass.
#pragma once

#include <cstdint>

#include "common/errors.h"

// What a name read in an expression does to the symbol's references.
enum ReferenceMode : int {
  REF_NONE = 0,  // nothing (passes 1 and 3, and the listing's look at a label line)
  REF_COUNT,     // counted (pass 2), to size the reference list
  REF_RECORD,    // the referencing line recorded (pass 4)
};

// What a pass starts afresh; every other field keeps its value from the pass before.
enum : uint32_t {
  RESET_SYMBOLS = 0x001,      // the symbol table emptied, for the labels to be entered
  RESET_WARNINGS = 0x002,     // the warnings counted
  RESET_PAGE_SHAPE = 0x004,   // COLS and ROWS
  RESET_LOCATION = 0x008,     // the location counter and the line's address
  RESET_TITLE = 0x010,        // the text of .TITLE
  RESET_SYMBOL_ORDER = 0x020, // SSORT
  RESET_SOURCE_LINES = 0x040, // SRCLINES
  RESET_OUTPUTS = 0x080,      // CSORT, the option flags, the checksum, the address range, the pages, the opcode counts
  RESET_DEFINES = 0x100,      // the names of -D take their values again
};

// What a pass does once it has more errors than it tolerates.
enum TooManyErrors : int {
  TOO_MANY_CONTINUE,  // nothing more: the pass ends (pass 3 tolerates none)
  TOO_MANY_HALT,      // "ASSEMBLY HALTED!  Too many errors."
  TOO_MANY_ABORT,     // "Aborting assembly. Too many errors."
};

// Pass 1 enters the labels; pass 2 assigns addresses and counts references,
// tolerating five errors; pass 3 assigns them again and tolerates none; pass
// 4 writes the code and the listing and records the references, and reports
// its errors without ending the run.
struct PassRule {
  int pass;
  ReferenceMode references;
  uint32_t resets;            // RESET_ bits
  bool processesLines;        // each line runs through the line processor (pass 1 only enters labels)
  bool provisional;           // symbols defined further on may not have their values yet: an ALIGN or
                              // FILL count below 1 is taken as 1
  bool echoes;                // .ECHO writes its text
  bool finalAddresses;        // addresses are final: a branch out of reach, a pointer at the end of a
                              // page and an '@' reference that finds no label are faults
  bool checksEarlyReads;      // a label read before its line, whose line then changes it, is an error
  ErrorCode warningCode;      // reported and counted as a warning (ERR_NONE: none)
  int errorLimit;             // the pass ends once more errors than this were reported
  bool endsBeforeItsCode;     // END ends the pass before the END line's code is looked at
  bool flagsPerLine;          // LineFlags start afresh on every line, not only with the pass
  bool writesOutputs;         // each line's object record and listing rows
  TooManyErrors tooManyErrors;
};

inline constexpr PassRule kPassRules[] = {
    {1, REF_NONE, RESET_SYMBOLS | RESET_WARNINGS | RESET_PAGE_SHAPE, false, false, false, false, false, ERR_NONE, 0,
     true, false, false, TOO_MANY_CONTINUE},
    {2, REF_COUNT, RESET_LOCATION | RESET_TITLE | RESET_SYMBOL_ORDER | RESET_DEFINES, true, true, true, false, false,
     ERR_NONE, 5, true, false, false, TOO_MANY_HALT},
    {3, REF_NONE, RESET_LOCATION | RESET_SOURCE_LINES | RESET_DEFINES, true, false, false, false, false, ERR_NONE, 0,
     true, false, false, TOO_MANY_CONTINUE},
    {4, REF_RECORD, RESET_LOCATION | RESET_WARNINGS | RESET_OUTPUTS | RESET_DEFINES, true, false, false, true, true,
     ERR_INDIRECT_CROSSES_PAGE, 5, false, true, true, TOO_MANY_ABORT},
};
static_assert(sizeof kPassRules / sizeof kPassRules[0] == 4 && kPassRules[0].pass == 1 && kPassRules[1].pass == 2 &&
                  kPassRules[2].pass == 3 && kPassRules[3].pass == 4,
              "a row for each of passes 1 to 4, in that order");

// The row of pass `pass` (1 to 4).
inline const PassRule& RuleOf(int pass) { return kPassRules[pass - 1]; }
