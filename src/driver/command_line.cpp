#include "driver/command_line.h"

#include <climits>

#include "common/chars.h"
#include "common/platform.h"

namespace {

// Decimal value as atoi reads it: blanks, an optional sign, digits; no digits give 0.
// Values beyond the 32-bit range are held at its ends.
int32_t ReadOptionValue(const char* p) {
  p = SkipBlanks(p);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  while (IsDigit(*p)) {
    value = value * 10 + (*p++ - '0');
    if (value > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<int32_t>(value);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int ParseOptions(AssemblyState& state, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '-' || arg[0] == '/') {
      char letter = arg[1];
      if (letter != 'a' && letter != 's') return 1;
      // One separator of any kind may stand between the letter and the number;
      // with nothing after the letter the value is empty.
      const char* text = "";
      if (IsDigit(arg[2])) {
        text = arg + 2;
      } else if (arg[2] != '\0') {
        text = arg + 3;
      }
      int32_t value = ReadOptionValue(text);
      int32_t& capacity = letter == 'a' ? state.anonymousCapacity : state.symbolCapacity;
      if (value > capacity) capacity = value;
    } else if (IsAsciiLetter(arg[0])) {
      state.commandLineName = arg;
    } else {
      return 2;
    }
  }
  return 0;
}

bool ResolveSourceName(AssemblyState& state, const std::string& typed) {
  std::string folded = typed;
  if (!folded.empty()) FoldToUpper(&folded[0]);
  // The extension is looked for in the file name only: a directory such as
  // x.orv/ or .orvik/ never decides where the outputs go.
  std::size_t at = folded.find(".ORV", FileNameStart(typed));
  std::string base;
  if (at != std::string::npos) {
    state.sourcePath = typed;
    base = folded.substr(0, at);
  } else if (typed.find('.') != std::string::npos) {
    return false;
  } else {
    state.sourcePath = typed + ".orv";
    base = folded;
  }
  // The directory part stays as typed, so the outputs land next to the source
  // on a case-sensitive file system.
  std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.replace(0, slash + 1, typed, 0, slash + 1);
  state.baseName = base;
  return true;
}

std::string DerivedName(const AssemblyState& state, const char* extension) { return state.baseName + extension; }
