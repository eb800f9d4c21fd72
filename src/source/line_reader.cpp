#include "source/line_reader.h"

#include <sys/stat.h>

#include <cstring>

namespace {
constexpr std::size_t kBlockSize = 1 << 16;

// Refills the block; false when nothing more can be read.
bool Refill(LineReader& r) {
  if (r.atEnd) return false;
  std::size_t n = std::fread(r.block.data(), 1, r.block.size(), r.stream);
  if (n == 0) {
    if (std::ferror(r.stream)) r.readError = true;
    r.atEnd = true;
    return false;
  }
  r.blockStart = 0;
  r.blockEnd = n;
  return true;
}
}  // namespace

bool LineReaderOpen(LineReader& reader, const std::string& name, bool sourceText) {
  LineReaderClose(reader);
  reader = LineReader{};
  struct stat info;
  // Directories, devices and pipes are not read: a device such as /dev/zero
  // would give a line that never ends.
  if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
  reader.stream = std::fopen(name.c_str(), "rb");
  if (reader.stream == nullptr) return false;
  reader.sourceText = sourceText;
  reader.block.resize(kBlockSize);
  return true;
}

bool LineReaderNext(LineReader& r) {
  r.line.clear();
  if (r.stream == nullptr) return false;
  for (;;) {
    if (r.blockStart == r.blockEnd && !Refill(r)) break;
    const char* begin = r.block.data() + r.blockStart;
    std::size_t avail = r.blockEnd - r.blockStart;
    const void* nl = std::memchr(begin, '\n', avail);
    std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) + 1 : avail;
    if (r.sourceText) {
      const void* eof = std::memchr(begin, 0x1A, take);
      if (eof != nullptr) {
        r.line.append(begin, static_cast<std::size_t>(static_cast<const char*>(eof) - begin));
        r.atEnd = true;
        r.blockStart = r.blockEnd;
        break;
      }
    }
    r.line.append(begin, take);
    r.blockStart += take;
    if (nl) break;
  }
  if (r.line.empty()) return false;
  if (r.sourceText) {
    std::size_t n = r.line.size();
    if (n >= 2 && r.line[n - 1] == '\n' && r.line[n - 2] == '\r') {
      r.line.erase(n - 2, 1);
    }
  }
  return true;
}

void LineReaderClose(LineReader& reader) {
  if (reader.stream != nullptr) std::fclose(reader.stream);
  reader.stream = nullptr;
}
