// The options of the command line beyond the two capacities, as every module of a run reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How diagnostics are written to standard error, beside the console text.
enum DiagnosticsForm : int {
  DIAGNOSTICS_NONE = 0,
  DIAGNOSTICS_GNU,     // PATH:LINE:COLUMN: error: TEXT
  DIAGNOSTICS_JSON,    // one JSON object a line
  DIAGNOSTICS_GITHUB,  // ::error file=PATH,line=LINE,col=COLUMN::TEXT
};

// The rules of --strict and --warn.
enum : uint8_t {
  STRICT_RANGE = 0x01,     // a value cut to fit a byte or a word
  STRICT_TRAILING = 0x02,  // text left after an operand
  STRICT_LABEL = 0x04,     // a mnemonic in the label column
  STRICT_ALL = 0x07,
};

// A name given a value on the command line (-D NAME=VALUE).
struct CommandLineDefine {
  std::string name;  // upper case, as the symbol table keeps it
  int32_t value = 0;
};

// The options of the command line beyond the two capacities; every one is
// off unless given.
struct RunOptions {
  std::vector<std::string> includeDirectories;  // -I, searched in this order
  std::vector<CommandLineDefine> defines;       // -D, in the order given
  std::string outputDirectory;                  // -o
  std::string depFile;                          // --depfile, -M
  std::string labelsFile;                       // --labels
  std::string mapFile;                          // --map
  std::string mapSvgFile;                       // --map-svg
  std::string prgFile;                          // --prg
  DiagnosticsForm diagnostics = DIAGNOSTICS_NONE;
  uint8_t strictRules = 0;  // --strict: reported as errors of pass 4
  uint8_t warnRules = 0;    // --warn: reported as warnings of pass 4 (a rule of both is an error)
  std::string refused;  // the argument an option was refused for, for its message
};
