// The reference table of the documented opcodes (opcode, mnemonic, mode, length, base cycles), for the tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// One documented opcode as the reference timing table lists it.
struct ReferenceOpcode {
  int opcode = 0;
  std::string mnemonic;
  std::string mode;  // "impl", "rel", "#n", "n", "n,X", "(nn)", "(n,X)", "(n),Y", "nn", "nn,X", ...
  int bytes = 0;
  int cycles = 0;
};

inline std::vector<ReferenceOpcode> LoadReferenceOpcodes() {
  std::vector<ReferenceOpcode> rows;
  std::ifstream in(ORVIK_SOURCE_DIR "/tests/data/encoder/cpu6502-cycles.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    ReferenceOpcode r;
    std::string opcode;
    std::getline(fields, opcode, '\t');
    std::getline(fields, r.mnemonic, '\t');
    std::getline(fields, r.mode, '\t');
    fields >> r.bytes >> r.cycles;
    r.opcode = std::stoi(opcode, nullptr, 16);
    rows.push_back(r);
  }
  return rows;
}
