// Test names for the rows of a parameterised table. GoogleTest takes letters,
// digits and '_' only, so a row's text is spelled out: letters and digits as
// they stand, every other character as a short word, all joined by '_'.
// Blanks only separate, unless they tell two rows apart. A run of 16 or more
// of one character is written once with its count, so that a 255-character
// string still gives a short name. The names depend on the rows alone and so
// stay the same from build to build.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace case_names {

// The word for a character that cannot stand in a test name.
inline std::string CharWord(char c) {
  switch (c) {
    case '\t': return "tab";
    case '\n': return "LF";
    case '\r': return "CR";
    case '.': return "dot";
    case ',': return "comma";
    case ';': return "semi";
    case ':': return "colon";
    case '\'': return "quote";
    case '"': return "dquote";
    case '$': return "hex";
    case '%': return "percent";
    case '+': return "plus";
    case '-': return "minus";
    case '*': return "star";
    case '/': return "slash";
    case '(': return "lparen";
    case ')': return "rparen";
    case '<': return "lt";
    case '>': return "gt";
    case '=': return "eq";
    case '~': return "tilde";
    case '&': return "amp";
    case '|': return "bar";
    case '^': return "caret";
    case '!': return "bang";
    case '@': return "at";
    case '#': return "hash";
    case '_': return "underscore";
    default: break;
  }
  char code[8];
  std::snprintf(code, sizeof code, "x%02X", static_cast<unsigned char>(c));
  return code;
}

inline bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Spells `text` as a test name. With `blanks` set, every blank is spelled
// too, as "sp"; otherwise blanks only separate, an empty text is "empty" and
// one of blanks only is "blank".
inline std::string FromText(std::string_view text, bool blanks = false) {
  std::string name;
  bool open = false;  // the last piece was letters or digits, and may go on
  auto add = [&name, &open](const std::string& word) {
    if (!name.empty() && name.back() != '_') name += '_';
    name += word;
    open = false;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == c) ++run;
    if (run >= 16 && c != ' ') {
      add((IsNameChar(c) ? std::string(1, c) : CharWord(c)) + "_x" + std::to_string(run));
      i += run;
      continue;
    }
    if (c == ' ') {
      if (blanks) add("sp");
      open = false;
    } else if (IsNameChar(c)) {
      if (!open) add("");
      name += c;
      open = true;
    } else {
      add(CharWord(c));
    }
    ++i;
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  if (name.empty()) return text.empty() ? "empty" : "blank";
  return name;
}

// The same for a source line as the line processor hands it over. What stands
// in column 1 matters there, so leading blanks always show, as one "sp". The
// final line break is left out of the name; a line without one ends in "noLF".
inline std::string FromLine(std::string_view line, bool blanks = false) {
  std::string name;
  if (!blanks && !line.empty() && line[0] == ' ') {
    name = "sp_";
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  }
  if (!line.empty() && line.back() == '\n') return name + FromText(line.substr(0, line.size() - 1), blanks);
  return name + FromText(line, blanks) + "_noLF";
}

// A name generator for INSTANTIATE_TEST_SUITE_P over `rows`. Each row is
// named `spell(row, false)`. Rows that share a name are spelled again with
// their blanks, `spell(row, true)`, where that tells any of them apart (a
// blank can be all that two source lines differ in); rows that still share a
// name get `detail(row)` appended, and then their row number.
template <typename Row, std::size_t N, typename Spell, typename Detail>
auto Names(const Row (&rows)[N], Spell spell, Detail detail) {
  std::vector<std::string> names;
  for (const Row& row : rows) names.push_back(spell(row, false));
  auto shared = [&names]() {
    std::map<std::string, std::vector<std::size_t>> rowsNamed;
    for (std::size_t i = 0; i < N; ++i) rowsNamed[names[i]].push_back(i);
    std::vector<std::vector<std::size_t>> groups;
    for (auto& entry : rowsNamed) {
      if (entry.second.size() > 1) groups.push_back(entry.second);
    }
    return groups;
  };
  for (const std::vector<std::size_t>& group : shared()) {
    std::vector<std::string> spelled;
    for (std::size_t i : group) spelled.push_back(spell(rows[i], true));
    if (std::all_of(spelled.begin(), spelled.end(), [&](const std::string& s) { return s == spelled[0]; })) continue;
    for (std::size_t k = 0; k < group.size(); ++k) names[group[k]] = spelled[k];
  }
  for (const std::vector<std::size_t>& group : shared()) {
    for (std::size_t i : group) {
      std::string more = detail(rows[i]);
      if (!more.empty()) names[i] += "_" + more;
    }
  }
  for (const std::vector<std::size_t>& group : shared()) {
    for (std::size_t i : group) names[i] += "_row" + std::to_string(i);
  }
  return [names](const ::testing::TestParamInfo<Row>& info) { return names[info.index]; };
}

template <typename Row, std::size_t N, typename Spell>
auto Names(const Row (&rows)[N], Spell spell) {
  return Names(rows, spell, [](const Row&) { return std::string(); });
}

// The text of a case as a quoted C string, for PrintTo.
inline std::string Quoted(std::string_view text) { return ::testing::PrintToString(std::string(text)); }

}  // namespace case_names
