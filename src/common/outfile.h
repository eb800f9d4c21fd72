// Buffered output files: every report, the log and the console are written through one of these.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

// A text or binary output. Bytes are gathered in `buffer` and written to
// `stream` in large blocks; with no stream (memory mode) they stay in the buffer.
struct OutFile {
  std::FILE* stream = nullptr;
  bool ownsStream = false;  // true when OutOpen created the stream
  bool memoryOnly = false;  // keep everything in `buffer` (tests)
  bool failed = false;      // a write to the stream failed
  std::string buffer;
  std::string name;         // the file name, for diagnostics
};

// Creates (or truncates) the named file. Returns false when it cannot be created.
bool OutOpen(OutFile& out, const std::string& name, bool binary = false);
// Wraps an existing stream (the console); the stream is flushed, never closed.
void OutAttach(OutFile& out, std::FILE* stream);
// Keeps every byte in memory; used by tests.
void OutMemory(OutFile& out);
bool OutIsOpen(const OutFile& out);

void OutWrite(OutFile& out, const char* data, std::size_t length);
void OutPuts(OutFile& out, const char* text);
void OutPutc(OutFile& out, char c);
void OutPrintf(OutFile& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Hands buffered bytes to the stream (and fflush for attached streams).
void OutFlush(OutFile& out);
// Flushes and closes. Returns false when any write failed. Memory files keep their buffer.
bool OutClose(OutFile& out);
