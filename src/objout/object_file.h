// The raw per-line object records of pass 4 and the merged object dump built from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/outfile.h"
#include "common/run_memory.h"
#include "common/state.h"

// The most object code a run keeps: beyond it every text made from it would
// pass the size limit of an output many times over.
inline constexpr uint64_t kMaxObjectBytes = uint64_t{512} << 20;
// What the address figures start from, before pass 4's first byte.
inline constexpr int32_t kLowestAddressStart = 65535;
inline constexpr int32_t kHighestAddressStart = 0;

// One row of the object dump: its address as written (not wrapped at 65536)
// and 1 to 16 bytes.
struct DumpRow {
  int64_t address = 0;
  int count = 0;
  uint8_t bytes[16] = {};
};

// The object code of pass 4 as the object dump arranges it, built record by
// record while pass 4 writes the raw object file: the dump, the transfer
// formats and the ROM image are all written from these rows, so a file that
// fails to be written spoils no other.
// Beside them the raw object file they are built with, and the figures of the
// code: its checksum and its lowest and highest address.
struct ObjectOutput {
  RunVector<DumpRow> rows;
  bool rowOpen = false;   // false while no row is open (the next record starts one)
  int64_t expected = 0;   // the address the next byte of the open row would have
  uint64_t byteCount = 0; // bytes kept in the rows
  uint64_t maxBytes = kMaxObjectBytes;  // the bound on byteCount
  int32_t codeChecksum = 0;
  int32_t lowestAddress = kLowestAddressStart;
  int32_t highestAddress = kHighestAddressStart;
  OutFile rawFile;
};

// Starts the object records of pass 4, once object.rawFile is open (or could
// not be created): the rows of the object data start empty, with room for
// the code of about `lines` lines.
void BeginObjectRecords(SharedState& state, ObjectOutput& object, std::size_t lines);
// The room BeginObjectRecords reserves for `lines` lines, in bytes.
std::size_t ObjectRowBytes(std::size_t lines);
// Closes the raw object file after pass 4, reporting a failed write.
void EndObjectRecords(SharedState& state, ObjectOutput& object);
// Appends the current line's record to object.rawFile, places its bytes in
// the rows of `object` and keeps codeChecksum, lowestAddress and
// highestAddress. Does nothing for a line without bytes. Past
// object.maxBytes it keeps nothing more and sets state.outOfMemory.
void WriteObjectRecord(SharedState& state, ObjectOutput& object);
// Writes the object dump, baseName + ".h65", from the rows: each row its
// address and bytes, rows separated by line ends, no line end after the last.
void WriteObjectDump(SharedState& state, ObjectOutput& object, const std::string& baseName);
