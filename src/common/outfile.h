// Buffered output files: every report, the log and the console are written through one of these.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/platform.h"

inline constexpr std::size_t kOutBlockSize = 1 << 16;
// No file of a run may pass this size: a write beyond it fails as on a full disk.
inline constexpr uint64_t kMaxOutputSize = uint64_t{1} << 30;

// A text or binary output, always written in binary mode (LF line ends on
// every system). Bytes for a stream are gathered in `block` and written in
// large blocks. An output created
// by OutCreateTemporary is written under `tempName` until the run commits it.
struct OutFile {
  std::FILE* stream = nullptr;
  bool ownsStream = false;  // true when the stream was created here
  bool failed = false;      // a write, flush or close failed, or the size limit was passed
  std::string name;         // the file's own name, for diagnostics and the commit
  std::string tempName;     // where it is written until committed; empty otherwise
  int guard = -1;           // its slot in the interruption guard
  LockHandle lock = kNoLock;  // keeps the temporary file locked until it is committed or removed
  std::unique_ptr<char[]> block;
  std::size_t used = 0;     // bytes waiting in `block`
  uint64_t written = 0;     // bytes handed to the stream
  uint64_t limit = UINT64_MAX;

  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  // A move hands the file over: the moved-from OutFile owns nothing afterwards.
  OutFile(OutFile&& other) noexcept;
  OutFile& operator=(OutFile&& other) noexcept;
  // A file still open here was not written completely: its temporary file is removed.
  ~OutFile();
};

// The temporary name of an output is its name, cut where the file system's
// name limit asks for it, then ".tmp" and eight lower-case hexadecimal digits.
inline constexpr std::string_view kTemporaryMark = ".tmp";
inline constexpr int kTemporaryDigits = 8;
// Everything of a temporary name of `name` before its digits.
std::string TemporaryPrefix(const std::string& name);

// Creates a new file beside `name`, under a temporary name of its own,
// locked and guarded against interruption from the moment it exists. False
// when it cannot be created; throws std::bad_alloc, with nothing left on
// disk, when the system has no memory for it.
bool OutCreateTemporary(OutFile& out, const std::string& name);
// Creates `name` itself as a new file (nothing of that name may exist) and guards it, as above.
bool OutCreateNew(OutFile& out, const std::string& name);
// Wraps an existing stream (the console); the stream is flushed, never closed.
void OutAttach(OutFile& out, std::FILE* stream);
// Takes over `stream`, a file opened elsewhere, as an output of its own
// written through `block` (kOutBlockSize bytes); it is closed by OutClose.
void OutAdopt(OutFile& out, std::FILE* stream, std::string name, std::unique_ptr<char[]> block);
bool OutIsOpen(const OutFile& out);

// Writes `data` when it does not fit in the block: the block filled up and
// handed to the stream, whole blocks of `data` after it, the rest kept.
void OutWriteSlow(OutFile& out, const char* data, std::size_t length);

inline void OutWrite(OutFile& out, const char* data, std::size_t length) {
  if (out.block != nullptr && out.used + length <= kOutBlockSize) {
    std::memcpy(out.block.get() + out.used, data, length);
    out.used += length;
    return;
  }
  OutWriteSlow(out, data, length);
}
inline void OutPuts(OutFile& out, const char* text) { OutWrite(out, text, std::strlen(text)); }
inline void OutPutc(OutFile& out, char c) { OutWrite(out, &c, 1); }
#if defined(__GNUC__) || defined(__clang__)
#define ORVIK_PRINTF_LIKE(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define ORVIK_PRINTF_LIKE(formatIndex, firstArgument)
#endif
// Formats with a fixed format: user text (source lines, names, titles) is
// always written with OutWrite, never passed as a format.
void OutPrintf(OutFile& out, const char* format, ...) ORVIK_PRINTF_LIKE(2, 3);
// Hands buffered bytes to the stream (and fflush for attached streams).
void OutFlush(OutFile& out);
// Flushes and closes the stream. Returns false when any write failed. A
// temporary file stays on disk, still guarded and locked, with its data on
// the way to the disk before any rename over an earlier file, for the caller
// to commit or discard.
bool OutClose(OutFile& out);
// Closes the stream if open and removes the temporary file, if any.
void OutDiscard(OutFile& out);
