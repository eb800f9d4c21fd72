#include "common/outfile.h"

#include <new>
#include <utility>

#include "common/interrupt.h"
#include "common/platform.h"
#include "common/random.h"

namespace {

void Reset(OutFile& out) {
  out.stream = nullptr;
  out.ownsStream = false;
  out.failed = false;
  out.name.clear();
  out.tempName.clear();
  out.guard = -1;
  out.lock = kNoLock;
  out.block.reset();
  out.used = 0;
  out.written = 0;
  out.limit = UINT64_MAX;
}

// Writes `length` bytes to the stream unless that passes the size limit.
void WriteToStream(OutFile& out, const char* data, std::size_t length) {
  if (out.failed) return;  // the file is lost already: nothing more is written
  if (length > out.limit - out.written) {
    out.failed = true;
    return;
  }
  if (std::fwrite(data, 1, length, out.stream) != length) out.failed = true;
  out.written += length;
}

void Drain(OutFile& out) {
  if (out.stream == nullptr || out.used == 0) return;
  WriteToStream(out, out.block.get(), out.used);
  out.used = 0;
}

void StartFile(OutFile& out, std::FILE* stream, std::unique_ptr<char[]> block) {
  // The file's bytes go out a whole block at a time, each block in one
  // write: a stream buffer of its own would cut every block in two, and the
  // system keeps a file written in large aligned pieces in large pages.
  std::setvbuf(stream, nullptr, _IONBF, 0);
  out.stream = stream;
  out.ownsStream = true;
  out.limit = kMaxOutputSize;
  out.block = std::move(block);
}

// Creates the file `path` for `out`: everything that needs memory is had
// before it exists, and from its creation until it is guarded a signal
// waits, so that it is never left behind. A failure after the creation
// removes it again.
CreateResult CreateGuarded(OutFile& out, const std::string& path, bool locked) {
  std::unique_ptr<char[]> block(new char[kOutBlockSize]);
  InterruptHold hold;
  std::FILE* stream = nullptr;
  LockHandle lock = kNoLock;
  CreateResult result = CreateNewFile(path, locked, &stream, &lock);
  if (result != CREATE_OK) return result;
  int guard = GuardFile(path);
  if (guard < 0) {
    std::fclose(stream);
    RemoveFile(path.c_str());
    ReleaseLock(lock);
    return CREATE_NO_MEMORY;
  }
  out.guard = guard;
  out.lock = lock;
  StartFile(out, stream, std::move(block));
  return CREATE_OK;
}

// A name for the temporary file of `name`, in the same directory.
std::string TemporaryName(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  uint64_t r = RandomValue();
  std::string temp = TemporaryPrefix(name);
  for (int i = 0; i < kTemporaryDigits; ++i) temp.push_back(kHex[(r >> (4 * i)) & 15]);
  return temp;
}

}  // namespace

std::string TemporaryPrefix(const std::string& name) {
  const std::size_t start = FileNameStart(name);
  const std::size_t added = kTemporaryMark.size() + kTemporaryDigits;
  std::size_t keep = name.size() - start;
  // Short names fit every file system; a long one is cut so that its
  // temporary name stays within the file system's limit.
  if (keep + added > 64) {
    const std::size_t limit = NameLengthLimit(name.substr(0, start));
    if (keep + added > limit) keep = limit > added ? limit - added : 1;
  }
  std::string prefix = name.substr(0, start + keep);
  prefix += kTemporaryMark;
  return prefix;
}

OutFile::OutFile(OutFile&& other) noexcept { *this = std::move(other); }

OutFile& OutFile::operator=(OutFile&& other) noexcept {
  if (this == &other) return *this;
  if ((stream != nullptr && ownsStream) || !tempName.empty() || lock != kNoLock) OutDiscard(*this);
  stream = other.stream;
  ownsStream = other.ownsStream;
  failed = other.failed;
  name = std::move(other.name);
  tempName = std::move(other.tempName);
  guard = other.guard;
  lock = other.lock;
  block = std::move(other.block);
  used = other.used;
  written = other.written;
  limit = other.limit;
  other.stream = nullptr;
  other.ownsStream = false;
  other.tempName.clear();
  other.guard = -1;
  other.lock = kNoLock;
  other.used = 0;
  return *this;
}

OutFile::~OutFile() {
  if ((stream != nullptr && ownsStream) || !tempName.empty() || lock != kNoLock) OutDiscard(*this);
}

bool OutCreateTemporary(OutFile& out, const std::string& name) {
  Reset(out);
  out.name = name;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = TemporaryName(name);
    CreateResult result = CreateGuarded(out, temp, true);
    if (result == CREATE_OK) {
      out.tempName = std::move(temp);
      return true;
    }
    if (result == CREATE_NO_MEMORY) throw std::bad_alloc();
    // Another name is tried only when this one was taken.
    if (result != CREATE_EXISTS) break;
  }
  out.name.clear();
  return false;
}

bool OutCreateNew(OutFile& out, const std::string& name) {
  Reset(out);
  out.name = name;
  CreateResult result = CreateGuarded(out, name, false);
  if (result == CREATE_NO_MEMORY) throw std::bad_alloc();
  if (result == CREATE_OK) return true;
  out.name.clear();
  return false;
}

void OutAttach(OutFile& out, std::FILE* stream) {
  Reset(out);
  out.stream = stream;
  out.block.reset(new char[kOutBlockSize]);
}

void OutAdopt(OutFile& out, std::FILE* stream, std::string name, std::unique_ptr<char[]> block) {
  Reset(out);
  out.name = std::move(name);
  StartFile(out, stream, std::move(block));
}

bool OutIsOpen(const OutFile& out) { return out.stream != nullptr; }

void OutWriteSlow(OutFile& out, const char* data, std::size_t length) {
  if (out.stream == nullptr || out.block == nullptr) return;
  // The block is filled to its last byte before it goes out, and whole
  // blocks of `data` go out as they stand: the file is written in whole,
  // aligned blocks. An empty block stays empty until the whole blocks of
  // `data` are out (the work file's text goes out without a copy).
  const std::size_t room = out.used < kOutBlockSize ? kOutBlockSize - out.used : 0;
  if (length <= room) {
    std::memcpy(out.block.get() + out.used, data, length);
    out.used += length;
    return;
  }
  if (out.used != 0) {
    std::memcpy(out.block.get() + out.used, data, room);
    out.used = kOutBlockSize;
    data += room;
    length -= room;
    Drain(out);
  }
  const std::size_t whole = length - length % kOutBlockSize;
  if (whole != 0) WriteToStream(out, data, whole);
  std::memcpy(out.block.get(), data + whole, length - whole);
  out.used = length - whole;
}

void OutPrintf(OutFile& out, const char* format, ...) {
  if (!OutIsOpen(out)) return;
  char local[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return;
  }
  if (static_cast<std::size_t>(n) < sizeof local) {
    OutWrite(out, local, static_cast<std::size_t>(n));
  } else {
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&big[0], big.size(), format, copy);
    OutWrite(out, big.data(), static_cast<std::size_t>(n));
  }
  va_end(copy);
}

void OutFlush(OutFile& out) {
  Drain(out);
  if (out.stream != nullptr && std::fflush(out.stream) != 0) out.failed = true;
}

bool OutClose(OutFile& out) {
  if (out.stream == nullptr) return !out.failed;
  Drain(out);
  bool ok = !out.failed;
  // A file that will be renamed over an earlier one has its data on the
  // way to the disk first, where the file system would not see to it.
  if (ok && !out.tempName.empty() && !PrepareForReplace(out.stream)) ok = false;
  if (out.ownsStream) {
    if (std::fclose(out.stream) != 0) ok = false;
  } else if (std::fflush(out.stream) != 0) {
    ok = false;
  }
  out.stream = nullptr;
  out.block.reset();
  out.used = 0;
  out.failed = !ok;
  return ok;
}

void OutDiscard(OutFile& out) {
  if (out.stream != nullptr) {
    if (out.ownsStream) std::fclose(out.stream);
    out.stream = nullptr;
  }
  out.block.reset();
  out.used = 0;
  if (!out.tempName.empty()) {
    RemoveFile(out.tempName.c_str());
    UnguardFile(out.guard);
    out.tempName.clear();
    out.guard = -1;
  }
  ReleaseLock(out.lock);
  out.lock = kNoLock;
}
