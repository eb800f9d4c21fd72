// The one line reader: every file the assembler reads is split into lines here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/platform.h"

// Reads a source file in large blocks. A line is everything up to and
// including its "\n"; a last line without one is still a line. Lines have no
// length limit but maxLineBytes. CR LF reads as LF, and a Ctrl-Z byte ends
// the file. A line's text ends at a NUL byte: of a line longer than a block,
// nothing after its first NUL is kept (its bytes still count for the bound).
struct LineReader {
  std::FILE* stream = nullptr;
  bool atEnd = false;
  bool readError = false;
  std::vector<char> block;
  std::size_t blockStart = 0;
  std::size_t blockEnd = 0;
  bool blockHasNul = false;    // the block holds a NUL byte somewhere
  bool blockHasCtrlZ = false;  // the block holds a Ctrl-Z byte somewhere
  std::string line;         // storage for a line that spans blocks (or loses a CR)
  const char* lineData = nullptr;  // the current line, NUL bytes included as read
  std::size_t lineSize = 0;
  bool lineMayHoldNul = false;  // false when the current line surely holds no NUL byte
  FileIdentity identity;    // of the file opened
  uint64_t size = 0;        // its size when opened
  // A line may hold at most this many bytes as read; one longer is not read
  // on (whatever its bytes, NUL bytes included), and tooLong is set.
  std::size_t maxLineBytes = SIZE_MAX;
  bool tooLong = false;
};

// Opens `name` for reading. Returns false when it cannot be opened or is not
// a regular file; throws std::bad_alloc when the system has no memory to open it.
bool LineReaderOpen(LineReader& reader, const std::string& name);
// Makes the next line current (lineData, lineSize); false at the end of the
// file, when reading fails (readError is then set) and when the line passes
// maxLineBytes (tooLong is then set).
bool LineReaderNext(LineReader& reader);
void LineReaderClose(LineReader& reader);
