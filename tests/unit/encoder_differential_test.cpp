// Differential test of the whole opcode matrix: one program that writes every
// documented mnemonic in each of its modes, with operands at the edges, is
// encoded by RunInstruction in-process and assembled by 64tass, and the
// bytes are compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/state.h"
#include "cpu6502/encoder.h"
#include "driver/driver.h"
#include "symbols/anonymous.h"
#include "symbols/symbols.h"
#include "reference_opcodes.h"
#include "test_files.h"
#include "line/run_state.h"

namespace {

namespace fs = std::filesystem;




std::string Hex(uint32_t value) {
  std::ostringstream out;
  out << '$' << std::uppercase << std::hex << value;
  return out.str();
}

// One line of the program, written for each of the two assemblers.
struct Line {
  enum Kind { kInstruction, kLabel, kEquate, kBranchTarget } kind;
  std::string orvik;   // instruction text (as the line processor hands it), or the label's name
  std::string oracle;  // the 64tass line
  int32_t value;       // kEquate: the value; kBranchTarget: offset from the next instruction
};

// Labels with fixed values, one set defined before their uses and one after.
const struct {
  const char* name;
  int32_t value;
  bool before;
} kEquates[] = {
    {"ZPB", 0x80, true},
    {"ABB", 0x1234, true},
    {"ZPA", 0xFE, false},
    {"ABA", 0xFEDC, false},
};

class ProgramBuilder {
 public:
  explicit ProgramBuilder(const std::vector<ReferenceOpcode>& reference) {
    for (const ReferenceOpcode& r : reference) modes_.insert(r.mnemonic + " " + r.mode);
  }

  std::vector<Line> Build(const std::vector<ReferenceOpcode>& reference) {
    for (const auto& e : kEquates) {
      if (e.before) Equate(e.name, e.value);
    }
    Label("BACK");
    for (const ReferenceOpcode& r : reference) AddRow(r);
    Label("FWD");
    Instruction("NOP\n", "nop");
    for (const auto& e : kEquates) {
      if (!e.before) Equate(e.name, e.value);
    }
    return lines_;
  }

 private:
  bool Has(const std::string& mnemonic, const std::string& mode) const {
    return modes_.count(mnemonic + " " + mode) != 0;
  }

  void Instruction(const std::string& orvik, const std::string& oracle) {
    lines_.push_back({Line::kInstruction, orvik, "        " + oracle, 0});
  }
  void Label(const std::string& name) { lines_.push_back({Line::kLabel, name, name, 0}); }
  void Equate(const std::string& name, int32_t value) {
    lines_.push_back({Line::kEquate, name, name + " = " + Hex(static_cast<uint32_t>(value)), value});
  }

  // Small, negative and zero-page-label operands of "n", "n,X", "(n,X)" and
  // friends; `pre` and `post` wrap the operand. `zeroPage` tells whether the
  // reference table has the zero-page variant of this syntax, which decides
  // how a small or negative value encodes.
  void SmallOperands(const std::string& m, const std::string& pre, const std::string& post, bool zeroPage) {
    auto both = [&](const std::string& orvikOperand, const std::string& oracleOperand) {
      Instruction(m + " " + pre + orvikOperand + post + "\n", m + " " + pre + oracleOperand + post);
    };
    for (uint32_t v : {0x00u, 0x7Fu, 0x80u, 0xFFu}) both(Hex(v), Hex(v));
    // Negative values count as small: the zero-page form with the low byte
    // where there is one, else the absolute form with the low 16 bits.
    for (int32_t v : {-1, -128}) both(std::to_string(v), Hex(static_cast<uint32_t>(v) & (zeroPage ? 0xFFu : 0xFFFFu)));
    both("ZPB", "ZPB");
    both("ZPA", "ZPA");
  }

  // Absolute operands that need 16 bits: numbers, equates and code labels.
  void WideOperands(const std::string& m, const std::string& post) {
    for (uint32_t v : {0x100u, 0x1234u, 0xFFFFu}) Instruction(m + " " + Hex(v) + post + "\n", m + " " + Hex(v) + post);
    for (const char* label : {"ABB", "ABA", "BACK", "FWD"}) {
      Instruction(m + " " + std::string(label) + post + "\n", m + " " + label + post);
    }
  }

  void AddRow(const ReferenceOpcode& r) {
    const std::string& m = r.mnemonic;
    const std::string& mode = r.mode;
    if (mode == "impl") {
      bool accumulator = m == "ASL" || m == "LSR" || m == "ROL" || m == "ROR";
      Instruction(m + "\n", accumulator ? m + " A" : m);
    } else if (mode == "#n") {
      for (int32_t v : {0x00, 0x7F, 0x80, 0xFF}) {
        Instruction(m + " #" + Hex(static_cast<uint32_t>(v)) + "\n", m + " #" + Hex(static_cast<uint32_t>(v)));
      }
      Instruction(m + " #$1234\n", m + " #$34");  // immediate keeps the low byte
      Instruction(m + " #-1\n", m + " #$FF");
      Instruction(m + " #ZPA\n", m + " #ZPA");
      Instruction(m + " #ABA\n", m + " #<ABA");
      Instruction(m + " #FWD\n", m + " #<FWD");
      Instruction(m + " <ABB\n", m + " #<ABB");
      Instruction(m + " >FWD\n", m + " #>FWD");
    } else if (mode == "n" || mode == "n,X" || mode == "n,Y") {
      SmallOperands(m, "", mode.substr(1), true);
    } else if (mode == "nn" || mode == "nn,X" || mode == "nn,Y") {
      std::string post = mode.substr(2);
      WideOperands(m, post);
      if (Has(m, mode.substr(1))) {
        // The zero-page form exists: "`" forces the absolute one.
        for (uint32_t v : {0x00u, 0x80u, 0xFFu}) Instruction(m + " `" + Hex(v) + post + "\n", m + " @w " + Hex(v) + post);
        Instruction(m + " `ZPA" + post + "\n", m + " @w ZPA" + post);
      } else {
        // Small values reach the absolute form on their own.
        SmallOperands(m, "", post, false);
      }
    } else if (mode == "(nn)") {
      for (uint32_t v : {0x0u, 0xFFu, 0x100u, 0x1234u, 0x12FFu, 0xFFFFu}) {
        Instruction(m + " (" + Hex(v) + ")\n", m + " (" + Hex(v) + ")");
      }
      Instruction(m + " (-1)\n", m + " ($FFFF)");
      for (const char* label : {"ZPB", "ABB", "ABA", "BACK", "FWD"}) {
        Instruction(m + " (" + label + ")\n", m + " (" + label + ")");
      }
    } else if (mode == "(n,X)") {
      SmallOperands(m, "(", ",X)", true);
    } else if (mode == "(n),Y") {
      SmallOperands(m, "(", "),Y", true);
      Instruction(m + " ($FE),Y\n", m + " ($FE),Y");
    } else if (mode == "rel") {
      // Targets are written as names: local labels before and after, and
      // labels placed at fixed offsets from the next instruction.
      std::string back = "RB_" + m;
      std::string fwd = "RF_" + m;
      Label(back);
      Instruction(m + " " + back + "\n", m + " " + back);  // to its own address
      Instruction("NOP\n", "nop");
      Instruction(m + " " + back + "\n", m + " " + back);
      Instruction(m + " " + fwd + "\n", m + " " + fwd);
      for (int32_t offset : {-128, -127, -1, 0, 1, 126, 127}) {
        std::string name = "RT_" + m + "_" + std::to_string(offset + 128);
        lines_.push_back({Line::kBranchTarget, name, "", offset});
        std::string target = offset < 0 ? "*+2-" + std::to_string(-offset) : "*+2+" + std::to_string(offset);
        Instruction(m + " " + name + "\n", m + " " + target);
      }
      // "#" gives the offset byte itself.
      for (int32_t byte : {0x00, 0x05, 0x7F, 0x80, 0xFE}) {
        int32_t offset = byte < 0x80 ? byte : byte - 0x100;
        std::string target = offset < 0 ? "*+2-" + std::to_string(-offset) : "*+2+" + std::to_string(offset);
        Instruction(m + " #" + Hex(static_cast<uint32_t>(byte)) + "\n", m + " " + target);
      }
      Instruction("NOP\n", "nop");
      Label(fwd);
    } else {
      ADD_FAILURE() << "unknown mode " << mode << " for " << m;
    }
  }

  std::set<std::string> modes_;
  std::vector<Line> lines_;
};

constexpr int32_t kOrigin = 0x0200;

struct OrvikOutput {
  std::vector<uint8_t> bytes;
  std::vector<std::size_t> lineOffsets;  // start of each line's bytes
};

// Runs passes 2 to 4 over the program the way the line processor would:
// labels and equates take their values at their lines, branch-target labels
// are placed at their offset just before their branch.
OrvikOutput EncodeWithOrvik(const std::vector<Line>& lines, AssemblyState& state) {
  ResetSymbols(state.symbols, state.symbols.capacity);
  ResetAnonymousLabels(state.anonymous, state.anonymous.capacity);
  for (const Line& line : lines) {
    if (line.kind != Line::kInstruction) {
      EXPECT_EQ(DefineSymbol(state.symbols, line.orvik.c_str(), 1).code, ERR_NONE) << line.orvik;
    }
  }
  OrvikOutput out;
  for (int pass = 2; pass <= 4; ++pass) {
    EnterPass(state, pass);
    state.shared.locationCounter = kOrigin;
    if (pass == 4) {
      for (int32_t& count : state.usage.counts) count = 0;
    }
    for (const Line& line : lines) {
      if (pass == 4) out.lineOffsets.push_back(out.bytes.size());
      int32_t index = line.kind == Line::kInstruction ? -1 : FindSymbol(state.symbols, line.orvik.c_str());
      if (line.kind == Line::kLabel) SetSymbolValue(state.symbols, state.shared, index, state.shared.locationCounter);
      if (line.kind == Line::kEquate) SetSymbolValue(state.symbols, state.shared, index, line.value);
      if (line.kind == Line::kBranchTarget) SetSymbolValue(state.symbols, state.shared, index, WrapAdd(state.shared.locationCounter, 2 + line.value));
      if (line.kind != Line::kInstruction) continue;
      state.shared.lineCodeLength = 0;
      state.shared.lineFlags = 0;
      const char* text = line.orvik.c_str();
      ErrorCode code = RunInstruction(EvaluationOf(state), state.anonymous, state.usage, TextLine(text), PlanInstruction(text), text);
      if (pass == 4) {
        EXPECT_TRUE(code == ERR_NONE || code == ERR_INDIRECT_CROSSES_PAGE)
            << line.orvik << " gave " << MessageText(code);
        for (int i = 0; i < state.shared.lineCodeLength; ++i) out.bytes.push_back(state.shared.lineCode[static_cast<std::size_t>(i)]);
      }
    }
  }
  return out;
}

std::string ByteText(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count) {
  std::ostringstream out;
  for (std::size_t i = from; i < from + count && i < bytes.size(); ++i) {
    out << (i > from ? " " : "") << std::uppercase << std::hex << (bytes[i] < 16 ? "0" : "") << int{bytes[i]};
  }
  return out.str();
}

TEST(EncoderDifferential, WholeOpcodeMatrixAgainst64tass) {
  fs::path tool = FindOnPath("64tass");
  if (tool.empty()) {
    GTEST_SKIP() << "64tass is not installed (not found on PATH): the opcode matrix was NOT compared "
                    "with an independent assembler";
  }
  std::vector<ReferenceOpcode> reference = LoadReferenceOpcodes();
  ASSERT_EQ(reference.size(), 151u) << "reference opcode table not found or incomplete";

  ProgramBuilder builder(reference);
  std::vector<Line> lines = builder.Build(reference);

  auto stateHolder = std::make_unique<AssemblyState>();
  AssemblyState& state = *stateHolder;
  OrvikOutput orvik = EncodeWithOrvik(lines, state);

  // Every documented opcode was emitted, and nothing else.
  std::set<int> documented;
  for (const ReferenceOpcode& r : reference) documented.insert(r.opcode);
  for (int op = 0; op < 256; ++op) {
    if (documented.count(op)) {
      EXPECT_GT(state.usage.counts[op], 0) << "opcode " << Hex(static_cast<uint32_t>(op)) << " not covered";
    } else {
      EXPECT_EQ(state.usage.counts[op], 0) << "undefined opcode " << Hex(static_cast<uint32_t>(op)) << " emitted";
    }
  }

  std::random_device seed;
  fs::path dir = fs::path(::testing::TempDir()) / ("orvik_encoder_diff_" + std::to_string(seed()));
  fs::create_directories(dir);
  {
    std::ofstream src(dir / "matrix.s");
    src << "        * = " << Hex(kOrigin) << "\n";
    for (const Line& line : lines) {
      if (!line.oracle.empty()) src << line.oracle << "\n";
    }
  }
  std::string command = "cd \"" + dir.string() + "\" && \"" + tool.string() +
                        "\" --quiet --nostart -o matrix.bin matrix.s > matrix.log 2>&1";
  int status = std::system(command.c_str());
  std::ifstream logFile(dir / "matrix.log");
  std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << "64tass failed on " << (dir / "matrix.s") << ":\n" << log;

  std::ifstream binFile(dir / "matrix.bin", std::ios::binary);
  std::vector<uint8_t> oracle((std::istreambuf_iterator<char>(binFile)), std::istreambuf_iterator<char>());

  int reported = 0;
  for (std::size_t i = 0; i < lines.size() && reported < 20; ++i) {
    if (lines[i].kind != Line::kInstruction) continue;
    std::size_t from = orvik.lineOffsets[i];
    std::size_t to = i + 1 < lines.size() ? orvik.lineOffsets[i + 1] : orvik.bytes.size();
    std::string mine = ByteText(orvik.bytes, from, to - from);
    std::string theirs = ByteText(oracle, from, to - from);
    if (mine != theirs) {
      ADD_FAILURE() << "\"" << lines[i].orvik.substr(0, lines[i].orvik.size() - 1) << "\" at "
                    << Hex(static_cast<uint32_t>(kOrigin + from)) << ": Orvik " << mine << ", 64tass (\""
                    << lines[i].oracle.substr(8) << "\") " << theirs;
      ++reported;
    }
  }
  EXPECT_EQ(orvik.bytes.size(), oracle.size());
  EXPECT_GT(orvik.bytes.size(), 1000u);
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
