// Buffered output files: every report, the log and the console are written through one of these.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

inline constexpr std::size_t kOutBlockSize = 1 << 16;

// A text or binary output. Bytes for a stream are gathered in `block` and
// written in large blocks; in memory mode they are kept in `buffer`.
struct OutFile {
  std::FILE* stream = nullptr;
  bool ownsStream = false;  // true when OutOpen created the stream
  bool memoryOnly = false;  // keep everything in `buffer` (tests)
  bool failed = false;      // a write to the stream failed
  std::string buffer;       // memory mode: everything written
  std::string name;         // the file name, for diagnostics
  std::unique_ptr<char[]> block;
  std::size_t used = 0;     // bytes waiting in `block`
  std::size_t written = 0;  // bytes handed to the stream
  bool overwrite = false;   // an existing file written over in place
};

// Creates (or truncates) the named file. Returns false when it cannot be created.
bool OutOpen(OutFile& out, const std::string& name, bool binary = false);
// Wraps an existing stream (the console); the stream is flushed, never closed.
void OutAttach(OutFile& out, std::FILE* stream);
// Keeps every byte in memory; used by tests.
void OutMemory(OutFile& out);
bool OutIsOpen(const OutFile& out);

// Hands the waiting block to the stream, then `data` (used when it does not fit).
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
void OutPrintf(OutFile& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Hands buffered bytes to the stream (and fflush for attached streams).
void OutFlush(OutFile& out);
// Flushes and closes. Returns false when any write failed. Memory files keep their buffer.
bool OutClose(OutFile& out);
