#include "common/outfile.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "common/interrupt.h"
#include "common/platform.h"
#include "common/random.h"

namespace {

// The output writer: blocks handed over by the files' owners, written in the
// order they came. At most kQueueLength blocks wait, which bounds the memory
// they hold; a full queue makes the owner wait.
constexpr std::size_t kQueueLength = 16;

struct WriteJob {
  std::FILE* stream = nullptr;
  std::unique_ptr<char[]> block;
  std::size_t length = 0;
  PendingWrites* pending = nullptr;
};

struct OutputWriter {
  std::mutex lock;
  std::condition_variable wake;     // a job came, or the writer is to stop
  std::condition_variable written;  // a job was written, or the queue has room
  // A ring of waiting jobs: handing one over never allocates, so it cannot
  // fail halfway and lose a block.
  WriteJob queue[kQueueLength];
  std::size_t head = 0;
  std::size_t count = 0;
  // Blocks written, kept for reuse: a run touches few fresh blocks.
  std::unique_ptr<char[]> spare[kQueueLength + 1];
  std::size_t spareCount = 0;
  std::thread thread;
  bool running = false;
  bool stopping = false;
};

// Never destroyed: a thread left running at the process's end must not meet
// a destroyed writer (the run always stops it; an interruption may not).
OutputWriter& Writer() {
  static OutputWriter* writer = new OutputWriter();
  return *writer;
}

void WriterLoop() {
  OutputWriter& w = Writer();
  std::unique_lock<std::mutex> hold(w.lock);
  for (;;) {
    w.wake.wait(hold, [&w] { return w.count != 0 || w.stopping; });
    if (w.count == 0) return;  // stopping, and nothing is left
    WriteJob job = std::move(w.queue[w.head]);
    w.head = (w.head + 1) % kQueueLength;
    --w.count;
    // A file that failed once is lost: the rest of it is not written.
    const bool skip = job.pending->failed;
    hold.unlock();
    const bool ok = skip || std::fwrite(job.block.get(), 1, job.length, job.stream) == job.length;
    hold.lock();
    if (!ok) job.pending->failed = true;
    --job.pending->blocks;
    if (w.spareCount < kQueueLength + 1) w.spare[w.spareCount++] = std::move(job.block);
    w.written.notify_all();
  }
}

void LaunchWriter(void*) {
  OutputWriter& w = Writer();
  try {
    w.thread = std::thread(WriterLoop);
    w.running = true;
  } catch (const std::system_error&) {
    w.running = false;  // no thread: every file is written on its owner's thread
  }
}

bool WriterRunning() { return Writer().running; }

// Waits until the writer has written every block of `out`; a failure of one
// of them is the file's failure from now on.
void WaitForWrites(OutFile& out) {
  if (out.pending == nullptr) return;
  OutputWriter& w = Writer();
  std::unique_lock<std::mutex> hold(w.lock);
  w.written.wait(hold, [&out] { return out.pending->blocks == 0; });
  if (out.pending->failed) out.failed = true;
}

// Hands the waiting block of `out` to the writer and takes another.
void HandOver(OutFile& out) {
  OutputWriter& w = Writer();
  std::unique_ptr<char[]> next;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (w.spareCount != 0) next = std::move(w.spare[--w.spareCount]);
  }
  if (next == nullptr) next.reset(new char[kOutBlockSize]);
  std::unique_lock<std::mutex> hold(w.lock);
  w.written.wait(hold, [&w] { return w.count < kQueueLength; });
  WriteJob& job = w.queue[(w.head + w.count) % kQueueLength];
  job.stream = out.stream;
  job.block = std::move(out.block);
  job.length = out.used;
  job.pending = out.pending.get();
  ++w.count;
  ++out.pending->blocks;
  hold.unlock();
  w.wake.notify_one();
  out.block = std::move(next);
}

void Reset(OutFile& out) {
  WaitForWrites(out);
  out.stream = nullptr;
  out.ownsStream = false;
  out.memoryOnly = false;
  out.failed = false;
  out.buffer.clear();
  out.name.clear();
  out.tempName.clear();
  out.guard = -1;
  out.block.reset();
  out.used = 0;
  out.written = 0;
  out.limit = UINT64_MAX;
  out.pending.reset();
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
  if (out.pending != nullptr && WriterRunning() && !out.failed && out.used <= out.limit - out.written) {
    out.written += out.used;
    HandOver(out);
    out.used = 0;
    return;
  }
  // Blocks handed over before come first.
  WaitForWrites(out);
  WriteToStream(out, out.block.get(), out.used);
  out.used = 0;
}

void StartFile(OutFile& out, std::FILE* stream, const std::string& name) {
  out.stream = stream;
  out.ownsStream = true;
  out.name = name;
  out.limit = kMaxOutputSize;
  out.block.reset(new char[kOutBlockSize]);
  out.pending.reset(new PendingWrites());
}

// A name for the temporary file of `name`, in the same directory.
std::string TemporaryName(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  uint64_t r = RandomValue();
  std::string temp = name + ".tmp";
  for (int i = 0; i < 8; ++i) temp.push_back(kHex[(r >> (4 * i)) & 15]);
  return temp;
}

}  // namespace

OutFile::OutFile(OutFile&& other) noexcept { *this = std::move(other); }

OutFile& OutFile::operator=(OutFile&& other) noexcept {
  if (this == &other) return *this;
  if (stream != nullptr && ownsStream) OutDiscard(*this);
  stream = other.stream;
  ownsStream = other.ownsStream;
  memoryOnly = other.memoryOnly;
  failed = other.failed;
  buffer = std::move(other.buffer);
  name = std::move(other.name);
  tempName = std::move(other.tempName);
  guard = other.guard;
  block = std::move(other.block);
  used = other.used;
  written = other.written;
  limit = other.limit;
  pending = std::move(other.pending);
  other.stream = nullptr;
  other.ownsStream = false;
  other.tempName.clear();
  other.guard = -1;
  other.used = 0;
  return *this;
}

OutFile::~OutFile() {
  if (stream != nullptr && ownsStream) OutDiscard(*this);
}

void StartOutputWriter() {
  OutputWriter& w = Writer();
  if (w.running) return;
  w.stopping = false;
  CallWithRunSignalsBlocked(LaunchWriter, nullptr);
}

void StopOutputWriter() {
  OutputWriter& w = Writer();
  if (!w.running) return;
  {
    std::lock_guard<std::mutex> hold(w.lock);
    w.stopping = true;
  }
  w.wake.notify_one();
  w.thread.join();
  w.running = false;
  w.spareCount = 0;
  for (auto& block : w.spare) block.reset();
}

bool OutCreateTemporary(OutFile& out, const std::string& name) {
  Reset(out);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = TemporaryName(name);
    std::FILE* stream = CreateNewFile(temp);
    if (stream == nullptr) {
      // Another name is tried only when this one was taken.
      if (QueryPath(temp).kind == PATH_MISSING) return false;
      continue;
    }
    out.guard = GuardFile(temp);
    out.tempName = temp;
    StartFile(out, stream, name);
    return true;
  }
  return false;
}

bool OutCreateNew(OutFile& out, const std::string& name) {
  Reset(out);
  std::FILE* stream = CreateNewFile(name);
  if (stream == nullptr) return false;
  out.guard = GuardFile(name);
  StartFile(out, stream, name);
  return true;
}

void OutAttach(OutFile& out, std::FILE* stream) {
  Reset(out);
  out.stream = stream;
  out.block.reset(new char[kOutBlockSize]);
}

void OutMemory(OutFile& out) {
  Reset(out);
  out.memoryOnly = true;
}

bool OutIsOpen(const OutFile& out) { return out.memoryOnly || out.stream != nullptr; }

void OutWriteSlow(OutFile& out, const char* data, std::size_t length) {
  if (out.memoryOnly) {
    out.buffer.append(data, length);
    return;
  }
  if (out.stream == nullptr || out.block == nullptr) return;
  Drain(out);
  if (length <= kOutBlockSize) {
    std::memcpy(out.block.get(), data, length);
    out.used = length;
  } else {
    WaitForWrites(out);
    WriteToStream(out, data, length);
  }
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
  WaitForWrites(out);
  if (!out.memoryOnly && out.stream != nullptr && std::fflush(out.stream) != 0) out.failed = true;
}

bool OutClose(OutFile& out) {
  if (out.memoryOnly) return true;
  if (out.stream == nullptr) return !out.failed;
  Drain(out);
  WaitForWrites(out);
  bool ok = !out.failed;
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
  // The writer may still hold blocks for the stream about to be closed.
  WaitForWrites(out);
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
}
