#include "driver/command_line.h"

#include <climits>
#include <cstring>
#include <string>

#include "common/chars.h"
#include "common/platform.h"
#include "line/run_state.h"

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


// The options that take a value, each in its long form and, where it has
// one, its one-letter form.
enum ValueOption : int { OPT_INCLUDE_DIR, OPT_DEFINE, OPT_OUTPUT_DIR, OPT_DEPFILE, OPT_DIAGNOSTICS,
                         OPT_LABELS, OPT_MAP, OPT_MAP_SVG, OPT_PRG };
struct ValueOptionName {
  const char* name;  // after "--"
  char letter;       // after "-", or '\0'
};
constexpr ValueOptionName kValueOptions[] = {
    {"include-dir", 'I'}, {"define", 'D'}, {"output-dir", 'o'}, {"depfile", 'M'}, {"diagnostics", '\0'},
    {"labels", '\0'},      {"map", '\0'},   {"map-svg", '\0'},   {"prg", '\0'},
};

// A number in one of the dialect's literal forms, the whole text: $hex,
// %binary (a 1 after any leading zeros), decimal, or a character between
// single quotes.
bool ReadLiteral(const char* text, int32_t* value) {
  uint32_t v = 0;
  const char* p = text;
  if (*p == '$') {
    if (HexValue(*++p) > 15) return false;
    for (unsigned d; (d = HexValue(*p)) <= 15; ++p) v = v * 16 + d;
  } else if (*p == '%') {
    while (*++p == '0') {
    }
    if (*p != '1') return false;
    for (; *p == '0' || *p == '1'; ++p) v = v * 2 + static_cast<uint32_t>(*p - '0');
  } else if (IsDigit(*p)) {
    for (; IsDigit(*p); ++p) v = v * 10 + static_cast<uint32_t>(*p - '0');
  } else if (*p == '\'' && p[1] != '\0' && p[2] == '\'') {
    v = static_cast<unsigned char>(p[1]);
    p += 3;
  } else {
    return false;
  }
  *value = static_cast<int32_t>(v);
  return *p == '\0';
}

// NAME or NAME=VALUE: a label name (16 characters at most) and a literal, 1
// without one. False when either is not one.
bool ReadDefine(const std::string& text, CommandLineDefine* define) {
  const std::size_t equals = text.find('=');
  std::string name = text.substr(0, equals);
  if (name.empty() || name.size() > kMaxDefineName || !IsNameStart(name[0]) || name.back() == ':') return false;
  for (char c : name) {
    if (!IsNameChar(c)) return false;
  }
  FoldToUpper(&name[0]);
  int32_t value = 1;
  if (equals != std::string::npos && !ReadLiteral(text.c_str() + equals + 1, &value)) return false;
  define->name = name;
  define->value = value;
  return true;
}

// Takes the value of option `which`: kOptionsAccepted, or why it is refused.
int TakeOption(AssemblyState& state, int which, const std::string& value) {
  RunOptions& options = state.shared.options;
  switch (which) {
    case OPT_INCLUDE_DIR: options.includeDirectories.push_back(value); break;
    case OPT_DEFINE: {
      CommandLineDefine define;
      if (!ReadDefine(value, &define)) {
        options.refused = value;
        return kBadDefine;
      }
      // A name given twice keeps the later value.
      bool replaced = false;
      for (CommandLineDefine& d : options.defines) {
        if (d.name == define.name) {
          d.value = define.value;
          replaced = true;
        }
      }
      if (!replaced) options.defines.push_back(define);
      break;
    }
    case OPT_OUTPUT_DIR: options.outputDirectory = value; break;
    case OPT_DEPFILE: options.depFile = value; break;
    case OPT_DIAGNOSTICS:
      if (value == "gnu") {
        options.diagnostics = DIAGNOSTICS_GNU;
      } else if (value == "json") {
        options.diagnostics = DIAGNOSTICS_JSON;
      } else if (value == "github") {
        options.diagnostics = DIAGNOSTICS_GITHUB;
      } else {
        return kUnknownOption;
      }
      break;
    case OPT_LABELS: options.labelsFile = value; break;
    case OPT_MAP: options.mapFile = value; break;
    case OPT_MAP_SVG: options.mapSvgFile = value; break;
    case OPT_PRG: options.prgFile = value; break;
  }
  return kOptionsAccepted;
}

// --strict or --warn, alone (every rule) or with a list of the rules'
// keywords; 0 when the argument is neither, -1 when its list is refused.
int ReadRules(const char* arg, const char* option, uint8_t* rules) {
  const std::size_t n = std::strlen(option);
  if (std::strncmp(arg, option, n) != 0 || (arg[n] != '\0' && arg[n] != '=')) return 0;
  if (arg[n] == '\0') {
    *rules = STRICT_ALL;
    return 1;
  }
  static constexpr struct {
    const char* word;
    uint8_t rule;
  } kRules[] = {{"range", STRICT_RANGE}, {"trailing", STRICT_TRAILING}, {"label", STRICT_LABEL}};
  uint8_t chosen = 0;
  const char* p = arg + n + 1;
  for (;;) {
    const char* comma = std::strchr(p, ',');
    const std::size_t length = comma ? static_cast<std::size_t>(comma - p) : std::strlen(p);
    uint8_t found = 0;
    for (const auto& r : kRules) {
      if (std::strlen(r.word) == length && std::strncmp(p, r.word, length) == 0) found = r.rule;
    }
    if (found == 0) return -1;
    chosen |= found;
    if (comma == nullptr) break;
    p = comma + 1;
  }
  *rules = chosen;
  return 1;
}

}  // namespace

int ParseOptions(AssemblyState& state, int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const int strict = ReadRules(arg, "--strict", &state.shared.options.strictRules);
    const int warn = strict != 0 ? 0 : ReadRules(arg, "--warn", &state.shared.options.warnRules);
    if (strict < 0 || warn < 0) return kUnknownOption;
    if (strict > 0 || warn > 0) continue;
    // An option with a value: --name=VALUE, --name VALUE, -XVALUE, -X=VALUE, -X VALUE.
    int which = -1;
    const char* joined = nullptr;  // the value in the same argument, if any
    if (arg[0] == '-' && arg[1] == '-') {
      const char* equals = std::strchr(arg, '=');
      const std::size_t length = equals ? static_cast<std::size_t>(equals - arg - 2) : std::strlen(arg + 2);
      for (int k = 0; k < static_cast<int>(sizeof kValueOptions / sizeof kValueOptions[0]); ++k) {
        if (std::strlen(kValueOptions[k].name) == length && std::strncmp(arg + 2, kValueOptions[k].name, length) == 0)
          which = k;
      }
      if (which < 0) return kUnknownOption;
      if (equals != nullptr) joined = equals + 1;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      for (int k = 0; k < static_cast<int>(sizeof kValueOptions / sizeof kValueOptions[0]); ++k) {
        if (kValueOptions[k].letter == arg[1]) which = k;
      }
      if (which >= 0 && arg[2] != '\0') joined = arg[2] == '=' ? arg + 3 : arg + 2;
    }
    if (which >= 0) {
      std::string value;
      if (joined != nullptr) {
        value = joined;
      } else if (i + 1 < argc) {
        value = argv[++i];
      }
      if (value.empty()) {
        state.shared.options.refused = arg;
        return kOptionNeedsValue;
      }
      int taken = TakeOption(state, which, value);
      if (taken != kOptionsAccepted) return taken;
      continue;
    }
    if (arg[0] == '-' || arg[0] == '/') {
      char letter = arg[1];
      if (letter != 'a' && letter != 's') return kUnknownOption;
      // One separator of any kind may stand between the letter and the number;
      // with nothing after the letter the value is empty.
      const char* text = "";
      if (IsDigit(arg[2])) {
        text = arg + 2;
      } else if (arg[2] != '\0') {
        text = arg + 3;
      }
      int32_t value = ReadOptionValue(text);
      int32_t& capacity = letter == 'a' ? state.anonymous.capacity : state.symbols.capacity;
      if (value > capacity) capacity = value;
    } else if (IsAsciiLetter(arg[0])) {
      state.shared.commandLineName = arg;
    } else {
      return kNotAName;
    }
  }
  return kOptionsAccepted;
}

bool ResolveSourceName(AssemblyState& state, const std::string& typed) {
  std::string folded = typed;
  if (!folded.empty()) FoldToUpper(&folded[0]);
  // The extension is looked for in the file name only: a directory such as
  // x.orv/ or .orvik/ never decides where the outputs go.
  std::size_t at = folded.find(".ORV", FileNameStart(typed));
  std::string base;
  if (at != std::string::npos) {
    state.shared.sourcePath = typed;
    base = folded.substr(0, at);
  } else if (typed.find('.') != std::string::npos) {
    return false;
  } else {
    state.shared.sourcePath = typed + ".orv";
    base = folded;
  }
  // The directory part stays as typed, so the outputs land next to the source
  // on a case-sensitive file system.
  std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.replace(0, slash + 1, typed, 0, slash + 1);
  state.shared.baseName = base;
  return true;
}

void PlaceInOutputDirectory(AssemblyState& state) {
  const std::string& folder = state.shared.options.outputDirectory;
  if (folder.empty()) return;
  std::string base = folder;
  if (FileNameStart(base) != base.size()) base += '/';
  base += state.shared.baseName.substr(FileNameStart(state.shared.baseName));
  state.shared.baseName = base;
}

std::string DerivedName(const AssemblyState& state, const char* extension) { return state.shared.baseName + extension; }
