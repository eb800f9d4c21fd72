#include "reports/listing.h"

#include <cstring>

#include "common/digits.h"
#include "cpu6502/tables.h"
#include "expr/evaluator.h"
#include "source/work_file.h"
#include "common/chars.h"

// Rows are formatted by hand into a local buffer with the helpers of
// common/digits.h, which give exactly the bytes of the printf formats.
namespace {

// Room for a row: the fixed columns and most texts (a longer text is
// written after them from where it stands).
constexpr std::size_t kRowBytes = 256;

inline char* PutText(char* p, const char* text) {
  std::size_t n = std::strlen(text);
  std::memcpy(p, text, n);
  return p + n;
}

constexpr char kFooterStart[] = "                              page ";
constexpr char kFooterEnd[] = "\n\f\n";

OutFile& ReportFile(ListingPages& pages) {
  return pages.report != nullptr ? *pages.report : pages.listing;
}

void WriteTitle(OutFile& out, const SharedState& state) {
  OutWrite(out, state.titleText.data(), state.titleText.size());
}

// "                              page %d\n\f\n"
void WriteFooter(OutFile& out, int32_t pageNumber) {
  char buffer[64];
  char* p = PutText(buffer, kFooterStart);
  p = PutSigned(p, pageNumber, 1);
  p = PutText(p, kFooterEnd);
  OutWrite(out, buffer, static_cast<std::size_t>(p - buffer));
}

// Writes `count` line ends in blocks.
void WriteBlankLines(OutFile& out, int64_t count) {
  static const char kNewlines[64] = {'\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                                     '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                                     '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                                     '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                                     '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n',
                                     '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n', '\n'};
  // Once the file has failed (it passed its size limit) nothing more reaches it.
  while (count > 0 && !out.failed) {
    int64_t n = count < 64 ? count : 64;
    OutWrite(out, kNewlines, static_cast<std::size_t>(n));
    count -= n;
  }
}

// Fills the page with blank lines until pageRowCount reaches ROWS - 4.
void FillPage(const SharedState& state, ListingPages& pages, OutFile& out) {
  int64_t limit = static_cast<int64_t>(state.listingRows) - 4;
  if (pages.rowCount < limit) {
    WriteBlankLines(out, limit - pages.rowCount);
    pages.rowCount = static_cast<int32_t>(limit);
  }
}

// The two mark characters written after a cycle count.
void CycleMark(const SharedState& state, uint8_t markClass, char mark[2]) {
  mark[0] = ' ';
  mark[1] = ' ';
  if (markClass == MARK_ABS_INDEXED) {
    // The low byte of the base address tells whether indexing can cross a page.
    uint8_t low = state.lineCode.size() > 1 ? state.lineCode[1] : 0;
    if (low >= 128) {
      mark[0] = '\'';
    } else if (low >= 1) {
      mark[0] = ',';
    }
  } else if (markClass == MARK_BRANCH) {
    mark[0] = (state.lineFlags & LF_BRANCH_PAGE_CROSS) != 0 ? '=' : '-';
  }
}

// The origin of a continuation row, with its optional leading line end:
// "        %.4X " or " %.6d %.4X ".
char* PutContinuationStart(const SharedState& state, char* p, int32_t address) {
  if (state.showSourceLines) {
    std::memset(p, ' ', 8);
    p += 8;
  } else {
    *p++ = ' ';
    p = PutSigned(p, state.listingLineNumber, 6);
    *p++ = ' ';
  }
  p = PutHex(p, static_cast<uint32_t>(address), 4);
  *p++ = ' ';
  return p;
}

}  // namespace

void StartListing(SharedState& state, ListingPages& pages) {
  pages.report = &pages.listing;
  WriteTitle(pages.listing, state);
  OutPutc(pages.listing, '\n');
  pages.rowCount = 4;
}

namespace {

// The origin column: the line's tag as the work file has it, or the listing
// line number.
char* PutOrigin(const SharedState& state, char* p) {
  if (state.showSourceLines) {
    WriteLineTag(p, state.includeLevel, state.sourceLineNumber);
    return p + kLineTagLength;
  }
  *p++ = ' ';
  p = PutSigned(p, state.listingLineNumber, 6);
  *p++ = ' ';
  return p;
}

// The address column, blank for a line without code that shows no address.
char* PutAddress(const SharedState& state, char* p, bool shown) {
  if (!shown) {
    std::memset(p, ' ', 5);
    return p + 5;
  }
  p = PutHex(p, static_cast<uint32_t>(state.lineStartAddress), 4);
  *p++ = ' ';
  return p;
}

// The code column: up to four bytes, or the value of a label line without code.
char* PutCode(const Evaluation& eval, const PassLine& line, char* p, const uint8_t* code, int32_t length) {
  if (length > 0) {
    int shown = length < 4 ? length : 4;
    for (int k = 0; k < shown; ++k) {
      p = PutHexByte(p, code[k]);
      *p++ = ' ';
    }
    for (int k = shown; k < 4; ++k) {
      std::memset(p, ' ', 3);
      p += 3;
    }
    return p;
  }
  if (!IsNameStart(line.text[0])) {
    std::memset(p, ' ', 12);
    return p + 12;
  }
  // Evaluating the line reads the label at its start. This read is not a
  // reference of the program, so the references are left alone meanwhile.
  SharedState& state = eval.shared;
  const ReferenceMode savedMode = state.referenceMode;
  state.referenceMode = REF_NONE;
  int32_t value = 0;
  ErrorCode result = ERR_NONE;
  if (!EvaluateLabelAtStart(eval, line, &value, &result)) result = EvaluateExpression(eval, line, line.text, &value);
  state.referenceMode = savedMode;
  *p++ = '=';
  *p++ = '(';
  if (result == ERR_SYMBOL_NOT_FOUND) {
    std::memcpy(p, "?????", 5);
    p += 5;
  } else {
    p = PutUnsigned(p, static_cast<uint32_t>(value), 5);
  }
  std::memcpy(p, ")    ", 5);
  return p + 5;
}

// The cycles column, for instruction lines while CYCLES is on.
char* PutCycles(const SharedState& state, char* p, const uint8_t* code, int32_t length) {
  if (length == 0 || !state.lineIsInstruction) {
    std::memset(p, ' ', 4);
    return p + 4;
  }
  const OpcodeInfo& info = OpcodeInfoTable[code[0]];
  *p++ = '~';
  p = PutUnsigned(p, info.cycles, 1);
  char mark[2];
  CycleMark(state, info.markClass, mark);
  *p++ = mark[0];
  *p++ = mark[1];
  return p;
}

// The text column ends the row: the source line without its line end, cut
// so that the row is at most COLS wide (a width below the fixed columns,
// `columns`, does not cut).
void WriteRowWithText(SharedState& state, ListingPages& pages, const PassLine& line, char* row, char* p, int columns) {
  const char* text = line.raw;
  std::size_t textLength = line.rawLength;
  if (textLength > 0 && text[textLength - 1] == '\n') --textLength;
  // The text ends at an embedded NUL, as a C string would.
  if (const void* nul = std::memchr(text, '\0', textLength)) {
    textLength = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  }
  int64_t precision = static_cast<int64_t>(state.listingColumns) - columns;
  if (precision >= 0 && static_cast<uint64_t>(precision) < textLength) {
    textLength = static_cast<std::size_t>(precision);
  }
  OutFile& out = pages.listing;
  std::size_t prefix = static_cast<std::size_t>(p - row);
  if (prefix + textLength + 1 <= kRowBytes) {
    std::memcpy(p, text, textLength);
    p += textLength;
    *p++ = '\n';
    OutWrite(out, row, static_cast<std::size_t>(p - row));
  } else {
    OutWrite(out, row, prefix);
    OutWrite(out, text, textLength);
    OutPutc(out, '\n');
  }
  CountListingRow(state, pages);
}

// Continuation rows of four bytes each, for the bytes after the fourth. A
// row's line end is written only when the next row starts or the line ends,
// so a page break that falls between them ends the open row with the
// break's own line end.
void WriteContinuationRows(SharedState& state, ListingPages& pages, const uint8_t* code, int32_t length) {
  if (length <= 4) return;
  char row[kRowBytes];
  for (int32_t k = 4; k < length; k += 4) {
    char* q = row;
    if (k > 4) {
      CountListingRow(state, pages);
      *q++ = '\n';
    }
    q = PutContinuationStart(state, q, WrapAdd(state.lineStartAddress, k));
    int32_t stop = length - k < 4 ? length : k + 4;
    for (int32_t j = k; j < stop; ++j) {
      q = PutHexByte(q, code[j]);
      *q++ = ' ';
    }
    OutWrite(pages.listing, row, static_cast<std::size_t>(q - row));
  }
  OutPutc(pages.listing, '\n');
  CountListingRow(state, pages);
}

}  // namespace

void WriteListingLine(const Evaluation& eval, ListingPages& pages, const PassLine& line) {
  SharedState& state = eval.shared;
  const bool listed = (state.optionFlags & OPT_LIST) != 0;
  // The show-address bit serves this one row; nothing reads it afterwards.
  const bool showAddress = (state.lineFlags & LF_SHOW_ADDRESS) != 0;
  state.lineFlags &= ~static_cast<uint32_t>(LF_SHOW_ADDRESS);
  // A row that is not listed has no effect, so it is not even built.
  if (!listed) return;

  int32_t length = state.lineCodeLength < 0 ? 0 : state.lineCodeLength;
  if (static_cast<std::size_t>(length) > state.lineCode.size()) length = static_cast<int32_t>(state.lineCode.size());
  const uint8_t* code = state.lineCode.data();

  char row[kRowBytes];
  char* p = PutOrigin(state, row);
  p = PutAddress(state, p, length > 0 || showAddress);
  p = PutCode(eval, line, p, code, length);
  int columns = 8 + 5 + 12;
  if ((state.optionFlags & OPT_CYCLES) != 0) {
    p = PutCycles(state, p, code, length);
    columns += 4;
  }
  WriteRowWithText(state, pages, line, row, p, columns);
  WriteContinuationRows(state, pages, code, length);
}

void CountListingRow(SharedState& state, ListingPages& pages) {
  OutFile& out = ReportFile(pages);
  ++pages.rowCount;
  if ((state.optionFlags & OPT_PAGE) != 0) {
    state.optionFlags &= ~static_cast<uint32_t>(OPT_PAGE);
    FillPage(state, pages, out);
  }
  if (static_cast<int64_t>(pages.rowCount) > static_cast<int64_t>(state.listingRows) - 5) {
    OutPutc(out, '\n');
    WriteFooter(out, pages.pageNumber);
    pages.pageNumber = WrapAdd(pages.pageNumber, 1);
    pages.rowCount = 3;
    WriteTitle(out, state);
  }
  state.listingLineNumber = WrapAdd(state.listingLineNumber, 1);
}

void FinishPage(SharedState& state, ListingPages& pages) {
  OutFile& out = ReportFile(pages);
  FillPage(state, pages, out);
  WriteFooter(out, pages.pageNumber);
}
