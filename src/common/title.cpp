/*
 * Builds the title line from the source path, the program's name and version, and a time stamp.
 * SourceDateEpoch can supply a fixed instant, which BuildTitleText then formats, so that repeated
 * runs can show the same title.
 */
#include "common/title.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/chars.h"
#include "common/platform.h"

namespace {

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

bool SourceDateEpoch(std::time_t* when) {
  const char* text = std::getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  long long seconds = std::strtoll(text, &end, 10);
  // Refuses a number out of range (errno), text without digits, and anything but blanks after the
  // number, such as "12x". `when` is then left as it was.
  if (errno != 0 || end == text || *SkipBlanks(end) != '\0') return false;
  *when = static_cast<std::time_t>(seconds);
  return true;
}

void BuildTitleText(SharedState& state, std::time_t when, bool utc) {
  std::tm parts{};
  // An instant beyond what the calendar conversion takes, or whose year
  // passes the range of an int, gives the time of the run instead.
  if (!CalendarTime(when, utc, &parts) || parts.tm_year > INT_MAX - 1900) {
    std::time_t now = std::time(nullptr);
    // Clears whatever the first conversion left behind.
    parts = std::tm{};
    CalendarTime(now, false, &parts);
  }
  char stamp[64];
  // The double remainder keeps the table index in range even for a negative field: -1 gives
  // weekday 6.
  std::snprintf(stamp, sizeof stamp, "%s %s %02d %02d:%02d:%02d %d", kWeekdays[(parts.tm_wday % 7 + 7) % 7],
                kMonths[(parts.tm_mon % 12 + 12) % 12], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                parts.tm_year + 1900);
  std::string& t = state.titleText;
  // Replaces any earlier title; the rest is appended.
  t.assign(" ");
  t += state.sourcePath;
  t += "   ";
  t += kProgramName;
  t += kVersion;
  t += kReleaseDate;
  t += "  -- ";
  t += stamp;
  t += "\n";
  t += "\n";
}
