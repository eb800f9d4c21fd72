#include "source/include.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/chars.h"
#include "common/diagnostics.h"
#include "common/run_files.h"
#include "source/line_reader.h"
#include "source/work_file.h"

namespace {

// True when ".INCLUDE" could occur in the folded line: some '.' is followed
// by INCLUDE in any case. Folding only changes case, so a line without such a
// place cannot include a file, and most lines are passed over without a fold.
bool MayInclude(const char* text, std::size_t length) {
  const char* end = text + length;
  for (const char* p = text; p + kIncludeWordLength <= end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '.', static_cast<std::size_t>(end - p)));
    if (p == nullptr || p + kIncludeWordLength > end) return false;
    std::size_t i = 1;
    while (i < kIncludeWordLength && (p[i] & ~0x20) == kIncludeWord[i]) ++i;
    if (i == kIncludeWordLength) return true;
  }
  return false;
}

// The text of one file as the line reader gives it (CR LF read as LF, up to
// a Ctrl-Z), split into lines. A file included many times is read once.
struct SourceText {
  std::string path;  // the name it was opened under
  std::string text;
  std::vector<std::size_t> lineStarts;  // where each line starts; text.size() ends the last
  bool readError = false;               // reading stopped at an error after these lines
};

struct ExpandContext {
  bool lineOpen = false;  // the last line written to the work file lacks its line end
  uint32_t lines = 0;     // lines written to the work file
  // Every name tried so far: the index of its text, or -1 when it could not be opened.
  std::unordered_map<std::string, int> byName;
  std::vector<std::unique_ptr<SourceText>> texts;
};

// The text of the file `name`, read on first use; nullptr when it cannot be opened.
const SourceText* LoadSource(AssemblyState& state, ExpandContext& ctx, const std::string& name) {
  auto known = ctx.byName.find(name);
  if (known != ctx.byName.end()) return known->second < 0 ? nullptr : ctx.texts[known->second].get();
  LineReader reader;
  if (!LineReaderOpen(reader, name, true)) {
    ctx.byName.emplace(name, -1);
    return nullptr;
  }
  RecordSourceFile(state, reader.identity);
  auto source = std::make_unique<SourceText>();
  source->path = name;
  // Past either bound the expansion fails anyway, so no more is read.
  while (source->lineStarts.size() <= static_cast<std::size_t>(kMaxLinesPerFile) &&
         source->text.size() <= kMaxExpandedBytes && LineReaderNext(reader)) {
    source->lineStarts.push_back(source->text.size());
    source->text.append(reader.lineData, reader.lineSize);
  }
  source->readError = reader.readError;
  LineReaderClose(reader);
  ctx.byName.emplace(name, static_cast<int>(ctx.texts.size()));
  ctx.texts.push_back(std::move(source));
  return ctx.texts.back().get();
}

bool IsAbsolutePath(const std::string& name) {
#ifdef _WIN32
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') return true;
  if (!name.empty() && name[0] == '\\') return true;
#endif
  return !name.empty() && name[0] == '/';
}

// The directory part of `path`, with its final separator; empty for a bare name.
std::string DirectoryOf(const std::string& path) {
#ifdef _WIN32
  std::size_t slash = path.find_last_of("/\\:");
#else
  std::size_t slash = path.rfind('/');
#endif
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Opens an included file: relative to the current directory, upper-cased and
// then as written; failing that, beside the file that includes it, in the
// same two forms. `includerDirectory` is empty for the source itself.
const SourceText* OpenIncluded(AssemblyState& state, ExpandContext& ctx, const std::string& name,
                               const std::string& writtenName, const std::string& includerDirectory) {
  const SourceText* source = LoadSource(state, ctx, name);
  if (source == nullptr && writtenName != name) source = LoadSource(state, ctx, writtenName);
  if (source != nullptr || includerDirectory.empty() || IsAbsolutePath(name)) return source;
  source = LoadSource(state, ctx, includerDirectory + name);
  if (source == nullptr && writtenName != name) source = LoadSource(state, ctx, includerDirectory + writtenName);
  return source;
}

ExpandResult Expand(AssemblyState& state, ExpandContext& ctx, const std::string& name,
                    const std::string& writtenName, const std::string& includerDirectory, int level,
                    OutFile& work) {
  state.levelLineNumbers[level] = 1;
  state.levelFileNames[level] = name;
  const SourceText* source = OpenIncluded(state, ctx, name, writtenName, includerDirectory);
  if (source == nullptr) return {EXPAND_OPEN_FAILED, level, name};
  const std::string directory = DirectoryOf(source->path);
  std::string folded;
  const std::size_t lineCount = source->lineStarts.size();
  for (std::size_t index = 0; index < lineCount; ++index) {
    if (state.levelLineNumbers[level] > kMaxLinesPerFile) return {EXPAND_TOO_MANY_LINES, level, name};
    const std::size_t begin = source->lineStarts[index];
    const std::size_t stop = index + 1 < lineCount ? source->lineStarts[index + 1] : source->text.size();
    // The line is text: it ends at its line end, or at a NUL byte if one comes first.
    const char* line = source->text.data() + begin;
    const void* nul = std::memchr(line, '\0', stop - begin);
    std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - line) : stop - begin;
    // The missing line end of the line before, the tag and the line, in one write.
    char head[1 + kLineTagLength];
    std::size_t headLength = 0;
    if (ctx.lineOpen) head[headLength++] = '\n';
    if (ctx.lines >= kMaxExpandedLines || work.buffer.size() + headLength + kLineTagLength + length > kMaxExpandedBytes)
      return {EXPAND_TOO_LARGE, level, name};
    ++ctx.lines;
    WriteLineTag(head + headLength, level, state.levelLineNumbers[level]);
    headLength += kLineTagLength;
    ++state.levelLineNumbers[level];
    char joined[256];
    if (headLength + length <= sizeof joined) {
      std::memcpy(joined, head, headLength);
      std::memcpy(joined + headLength, line, length);
      OutWrite(work, joined, headLength + length);
    } else {
      OutWrite(work, head, headLength);
      OutWrite(work, line, length);
    }
    ctx.lineOpen = length == 0 || line[length - 1] != '\n';

    if (!MayInclude(line, length)) continue;
    folded.assign(line, length);
    FoldToUpper(&folded[0]);
    const char* text = folded.c_str();
    const char* include = std::strstr(text, kIncludeWord);
    if (include == nullptr) continue;
    const char* semicolon = std::strchr(text, ';');
    if (semicolon != nullptr && semicolon < include) continue;
    const char* start = SkipBlanks(include + kIncludeWordLength);
    const char* end = start;
    while (*end != '\0' && !IsBlank(*end)) ++end;
    std::size_t offset = static_cast<std::size_t>(start - text);
    std::size_t count = static_cast<std::size_t>(end - start);
    std::string includeName(start, count);
    std::string asWritten(line + offset, count);
    if (level + 1 > kMaxIncludeLevel) return {EXPAND_TOO_DEEP, level + 1, includeName};
    ExpandResult inner = Expand(state, ctx, includeName, asWritten, directory, level + 1, work);
    if (inner.failure != EXPAND_OK) return inner;
  }
  if (source->readError) return {EXPAND_READ_FAILED, level, name};
  return {EXPAND_OK, level, name};
}

}  // namespace

ExpandResult ExpandIncludes(AssemblyState& state, const std::string& name, const std::string& writtenName,
                            int level, OutFile& work) {
  ExpandContext ctx;
  return Expand(state, ctx, name, writtenName, std::string(), level, work);
}

void ReportExpandFailure(AssemblyState& state, const ExpandResult& result) {
  if (result.failure == EXPAND_OK) return;
  ReportExpandFailure(state, result.failure, result.name);
  // An included file names the line that included it.
  int caller = result.level - 1;
  if (caller < 0 || caller > kMaxIncludeLevel) return;
  ReportCalledFrom(state, state.levelFileNames[caller], state.levelLineNumbers[caller] - 1);
}

void RecordIncludeName(AssemblyState& state, const char* operand) {
  int level = state.includeLevel + 1;
  if (level > kMaxIncludeLevel) return;
  const char* start = SkipBlanks(operand);
  const char* end = start;
  while (*end != '\0' && !IsBlank(*end)) ++end;
  state.levelFileNames[level].assign(start, static_cast<std::size_t>(end - start));
}
