#include "source/line_reader.h"

#include <cerrno>
#include <cstring>
#include <new>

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
  // Looked for once in the whole block, so that most lines need not be searched.
  r.blockHasNul = std::memchr(r.block.data(), '\0', n) != nullptr;
  r.blockHasCtrlZ = std::memchr(r.block.data(), 0x1A, n) != nullptr;
  return true;
}
}  // namespace

bool LineReaderOpen(LineReader& reader, const std::string& name) {
  LineReaderClose(reader);
  reader = LineReader{};
  // Directories, devices and pipes are not read: a device such as /dev/zero
  // would give a line that never ends.
  PathInfo info = QueryPath(name);
  if (info.kind != PATH_REGULAR) return false;
  reader.identity = info.identity;
  reader.size = info.size;
  errno = 0;
  reader.stream = std::fopen(name.c_str(), "rb");
  // Without memory to open it, the file is there all the same.
  if (reader.stream == nullptr && errno == ENOMEM) throw std::bad_alloc();
  if (reader.stream == nullptr) return false;
  // A small file gets a block of its own size: an include read many times
  // costs no more than its text.
  std::size_t blockSize = info.size < kBlockSize ? static_cast<std::size_t>(info.size) + 1 : kBlockSize;
  reader.block.resize(blockSize < 256 ? 256 : blockSize);
  return true;
}

bool LineReaderNext(LineReader& r) {
  r.line.clear();
  r.lineData = nullptr;
  r.lineSize = 0;
  r.lineMayHoldNul = false;
  if (r.stream == nullptr) return false;
  bool spans = false;  // the line was gathered in r.line
  bool cut = false;    // r.line ends at a NUL byte: what follows it is counted, not kept
  std::size_t read = 0;  // the line's bytes read so far
  const char* view = nullptr;
  std::size_t viewSize = 0;
  for (;;) {
    if (r.blockStart == r.blockEnd && !Refill(r)) break;
    const char* begin = r.block.data() + r.blockStart;
    std::size_t avail = r.blockEnd - r.blockStart;
    const void* nl = std::memchr(begin, '\n', avail);
    std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - begin) + 1 : avail;
    bool ended = false;
    if (r.blockHasNul) r.lineMayHoldNul = true;
    if (r.blockHasCtrlZ) {
      const void* eof = std::memchr(begin, 0x1A, take);
      if (eof != nullptr) {
        take = static_cast<std::size_t>(static_cast<const char*>(eof) - begin);
        r.atEnd = true;
        ended = true;
      }
    }
    if (!spans && view == nullptr && (nl != nullptr || ended)) {
      // The whole line lies in the block: hand it out in place.
      view = begin;
      viewSize = take;
    } else {
      if (view != nullptr) r.line.assign(view, viewSize);
      view = nullptr;
      spans = true;
      // The bound holds for the bytes read: a line that passes it is not
      // read any further.
      if (take > r.maxLineBytes - read) {
        r.tooLong = true;
        r.line.clear();
        return false;
      }
      read += take;
      // A line's text ends at a NUL byte, so nothing after one is kept.
      if (!cut) {
        const void* nul = r.blockHasNul ? std::memchr(begin, '\0', take) : nullptr;
        const std::size_t keep = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) + 1 : take;
        r.line.append(begin, keep);
        cut = nul != nullptr;
      }
    }
    r.blockStart = ended ? r.blockEnd : r.blockStart + take;
    if (nl != nullptr || ended) break;
  }
  if (view != nullptr) {
    r.lineData = view;
    r.lineSize = viewSize;
  } else {
    r.lineData = r.line.data();
    r.lineSize = r.line.size();
  }
  if (r.lineSize == 0 || r.readError) return false;
  if (r.lineSize > r.maxLineBytes) {
    r.tooLong = true;
    return false;
  }
  if (!cut && r.lineSize >= 2 && r.lineData[r.lineSize - 1] == '\n' && r.lineData[r.lineSize - 2] == '\r') {
    // CR LF reads as LF.
    if (r.lineData != r.line.data()) r.line.assign(r.lineData, r.lineSize);
    r.line.erase(r.line.size() - 2, 1);
    r.lineData = r.line.data();
    r.lineSize = r.line.size();
  }
  return true;
}

void LineReaderClose(LineReader& reader) {
  if (reader.stream != nullptr) std::fclose(reader.stream);
  reader.stream = nullptr;
}
