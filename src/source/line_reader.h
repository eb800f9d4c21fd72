// The one line reader: every file the assembler reads is split into lines here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "common/platform.h"

// Reads a source file in large blocks. A line is everything up to and
// including its "\n"; a last line without one is still a line. Lines have no
// length limit. CR LF reads as LF, and a Ctrl-Z byte ends the file.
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
};

// Opens `name` for reading. Returns false when it cannot be opened or is not a regular file.
bool LineReaderOpen(LineReader& reader, const std::string& name);
// Makes the next line current (lineData, lineSize); false at the end of the
// file, and when reading fails (readError is then set).
bool LineReaderNext(LineReader& reader);
void LineReaderClose(LineReader& reader);
