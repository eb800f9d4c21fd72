#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "line/run_state.h"

namespace {

// ParseOptions on `args` after the program name; `shown` gets them for messages.
int Parse(AssemblyState& state, const std::vector<const char*>& args, std::string* shown) {
  std::vector<const char*> argv = {"orvik"};
  argv.insert(argv.end(), args.begin(), args.end());
  for (const char* a : args) *shown += std::string(a) + " ";
  return ParseOptions(state, static_cast<int>(argv.size()), argv.data());
}

struct OptionCase {
  std::vector<const char*> args;  // after the program name
  int result;
  int32_t symbols;
  int32_t anonymous;
  const char* name;
};

// The options with a value: every form each may take, and what is refused.
struct ValueCase {
  std::vector<const char*> args;
  int result;
  std::vector<std::string> includeDirectories;
  std::string defines;  // NAME=value, ...
  std::string outputDirectory;
  std::string refused;
};

TEST(ParseOptions, OptionsWithAValue) {
  const ValueCase cases[] = {
      {{"-I", "lib", "prog"}, 0, {"lib"}, "", "", ""},
      {{"-Ilib", "-I=inc", "--include-dir=a b", "--include-dir", "c", "prog"}, 0, {"lib", "inc", "a b", "c"}, "", "", ""},
      {{"-D", "X=5", "-Dy=$1F", "--define=Z=%101", "--define", "C='a'", "-D", "ON", "prog"},
       0, {}, "X=5,Y=31,Z=5,C=97,ON=1", "", ""},
      {{"-DX=1", "-DX=2", "prog"}, 0, {}, "X=2", "", ""},  // the later value
      {{"-o", "build", "prog"}, 0, {}, "", "build", ""},
      {{"--output-dir=out/x", "prog"}, 0, {}, "", "out/x", ""},
      {{"prog", "-I"}, 3, {}, "", "", "-I"},
      {{"prog", "--include-dir="}, 3, {}, "", "", "--include-dir="},
      {{"prog", "--labels"}, 3, {}, "", "", "--labels"},
      {{"-D", "1X=2", "prog"}, 4, {}, "", "", "1X=2"},
      {{"-DX=$", "prog"}, 4, {}, "", "", "X=$"},
      {{"-DX=%2", "prog"}, 4, {}, "", "", "X=%2"},
      {{"-DX=%000", "prog"}, 4, {}, "", "", "X=%000"},
      {{"-DX=%0011", "prog"}, 0, {}, "X=3", "", ""},
      {{"-DX=12a", "prog"}, 4, {}, "", "", "X=12a"},
      {{"-DX=-1", "prog"}, 4, {}, "", "", "X=-1"},
      {{"-DABCDEFGHIJKLMNOPQ=1", "prog"}, 4, {}, "", "", "ABCDEFGHIJKLMNOPQ=1"},
      {{"--diagnostics=xml", "prog"}, 1, {}, "", "", ""},
      {{"--include", "lib", "prog"}, 1, {}, "", "", ""},
      {{"--help", "prog"}, 1, {}, "", "", ""},
      {{"/I", "lib", "prog"}, 1, {}, "", "", ""},
  };
  for (const ValueCase& c : cases) {
    std::string shown;
    auto state = std::make_unique<AssemblyState>();
    EXPECT_EQ(Parse(*state, c.args, &shown), c.result) << shown;
    EXPECT_EQ(state->shared.options.refused, c.refused) << shown;
    if (c.result != 0) continue;
    EXPECT_EQ(state->shared.options.includeDirectories, c.includeDirectories) << shown;
    std::string defines;
    for (const CommandLineDefine& d : state->shared.options.defines)
      defines += (defines.empty() ? "" : ",") + d.name + "=" + std::to_string(d.value);
    EXPECT_EQ(defines, c.defines) << shown;
    EXPECT_EQ(state->shared.options.outputDirectory, c.outputDirectory) << shown;
    EXPECT_EQ(state->shared.commandLineName, "prog") << shown;
  }
}

TEST(ParseOptions, Table) {
  const OptionCase cases[] = {
      {{"-s=5000", "-a=50", "prog"}, 0, 5000, 1000, "prog"},
      {{"-s5000", "prog"}, 0, 5000, 1000, "prog"},
      {{"/s=5000", "prog"}, 0, 5000, 1000, "prog"},
      {{"-s:5000", "prog"}, 0, 5000, 1000, "prog"},  // any one separator
      {{"-s+5000", "prog"}, 0, 5000, 1000, "prog"},  // '+' is the separator
      {{"-s= 5000", "prog"}, 0, 5000, 1000, "prog"},  // blanks before the number
      {{"-s==5000", "prog"}, 0, 2000, 1000, "prog"},  // two separators: no digits
      {{"-s=5000x", "prog"}, 0, 5000, 1000, "prog"},
      {{"-a1001", "/a=3", "prog"}, 0, 2000, 1001, "prog"},
      {{"-s=1000", "prog"}, 0, 2000, 1000, "prog"},  // never lowered
      {{"-s=-5000", "prog"}, 0, 2000, 1000, "prog"},
      {{"-s=3000", "-s=2500"}, 0, 3000, 1000, ""},  // the larger counts
      {{"-s=2500", "-s=3000"}, 0, 3000, 1000, ""},
      {{"-s=abc", "prog"}, 0, 2000, 1000, "prog"},
      {{"-s", "-a", "prog"}, 0, 2000, 1000, "prog"},  // nothing after the letter
      {{"-a=", "prog"}, 0, 2000, 1000, "prog"},
      {{"-s=2147483647", "x"}, 0, 2147483647, 1000, "x"},
      {{"alpha", "beta"}, 0, 2000, 1000, "beta"},  // a later name replaces an earlier one
      {{"-a=2000", "-s=3000"}, 0, 3000, 2000, ""},
      {{"Zeta", "-s=2500"}, 0, 2500, 1000, "Zeta"},
      {{"-S=5000", "prog"}, 1, 2000, 1000, ""},  // upper-case letters are unknown
      {{"-A=5000", "prog"}, 1, 2000, 1000, ""},
      {{"-x", "prog"}, 1, 2000, 1000, ""},
      {{"-", "prog"}, 1, 2000, 1000, ""},
      {{"-s=5000", "-q", "-a=5000"}, 1, 5000, 1000, ""},  // stops at the refused argument
      {{"-a=1500", "1prog"}, 2, 2000, 1500, ""},  // options before it took effect
      {{".prog", "x"}, 2, 2000, 1000, ""},
      {{"\\src\\prog", "x"}, 2, 2000, 1000, ""},
      {{"'prog'", "x"}, 2, 2000, 1000, ""},
      {{"", "x"}, 2, 2000, 1000, ""},
      {{"\xe4prog", "x"}, 2, 2000, 1000, ""},  // letters are ASCII only
      {{"prog", "9", "-s=5000"}, 2, 2000, 1000, "prog"},
  };
  for (const OptionCase& c : cases) {
    std::string shown;
    auto state = std::make_unique<AssemblyState>();
    EXPECT_EQ(Parse(*state, c.args, &shown), c.result) << shown;
    EXPECT_EQ(state->symbols.capacity, c.symbols) << shown;
    EXPECT_EQ(state->anonymous.capacity, c.anonymous) << shown;
    EXPECT_EQ(state->shared.commandLineName, c.name) << shown;
  }
}

struct NameCase {
  const char* typed;
  bool accepted;
  const char* sourcePath;
  const char* baseName;
};

TEST(ResolveSourceName, Table) {
  const NameCase cases[] = {
      {"prog", true, "prog.orv", "PROG"},
      {"prog.orv", true, "prog.orv", "PROG"},
      {"prog.ORV", true, "prog.ORV", "PROG"},
      {"prog.Orv", true, "prog.Orv", "PROG"},
      {"prog.orvx", true, "prog.orvx", "PROG"},  // what follows ".orv" is dropped
      {"a.orv.orv", true, "a.orv.orv", "A"},     // the first occurrence counts
      {"Prog_1", true, "Prog_1.orv", "PROG_1"},
      {"-a=2000", true, "-a=2000.orv", "-A=2000"},
      {"", true, ".orv", ""},
      // The directory part keeps the case in which it was typed.
      {"src/prog.orv", true, "src/prog.orv", "src/PROG"},
      {"MySrc/sub/prog", true, "MySrc/sub/prog.orv", "MySrc/sub/PROG"},
      {"my.dir/prog.orv", true, "my.dir/prog.orv", "my.dir/PROG"},
      {"/abs/Dir/x.orv", true, "/abs/Dir/x.orv", "/abs/Dir/X"},
      // A backslash is no directory separator here: the whole copy is folded.
      {"..\\src\\prog.orv", true, "..\\src\\prog.orv", "..\\SRC\\PROG"},
      // The extension is looked for in the file name only, never in a directory.
      {"x.orv/prog.orv", true, "x.orv/prog.orv", "x.orv/PROG"},
      {".orvik/prog.orv", true, ".orvik/prog.orv", ".orvik/PROG"},
      {"a.orv/b.orv/prog.orv.bak", true, "a.orv/b.orv/prog.orv.bak", "a.orv/b.orv/PROG"},
      {"x.orv/prog", false, "", ""},
      {"prog.asm", false, "", ""},
      {"..\\src\\prog", false, "", ""},
      {"my.dir/prog", false, "", ""},
      {"prog.", false, "", ""},
      {"prog.or", false, "", ""},
      // The fold leaves quoted text alone, so a quote hides a lower-case ".orv".
      {"prog'x.orv", false, "", ""},
      {"prog'x'.orv", true, "prog'x'.orv", "PROG'x'"},
  };
  for (const NameCase& c : cases) {
    auto state = std::make_unique<AssemblyState>();
    EXPECT_EQ(ResolveSourceName(*state, c.typed), c.accepted) << c.typed;
    if (!c.accepted) continue;
    EXPECT_EQ(state->shared.sourcePath, c.sourcePath) << c.typed;
    EXPECT_EQ(state->shared.baseName, c.baseName) << c.typed;
  }
}

TEST(DerivedName, BaseAndExtension) {
  auto state = std::make_unique<AssemblyState>();
  ASSERT_TRUE(ResolveSourceName(*state, "src/prog"));
  EXPECT_EQ(DerivedName(*state, ".lst"), "src/PROG.lst");
  EXPECT_EQ(DerivedName(*state, ".aux"), "src/PROG.aux");
  ASSERT_TRUE(ResolveSourceName(*state, "game.ORV"));
  EXPECT_EQ(DerivedName(*state, ".log"), "GAME.log");
  EXPECT_EQ(DerivedName(*state, ""), "GAME");
}

}  // namespace
