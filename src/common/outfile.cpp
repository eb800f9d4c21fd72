#include "common/outfile.h"

#include <cstring>

namespace {
constexpr std::size_t kFlushThreshold = 1 << 16;

void Drain(OutFile& out) {
  if (out.memoryOnly || out.stream == nullptr) return;
  if (!out.buffer.empty()) {
    if (std::fwrite(out.buffer.data(), 1, out.buffer.size(), out.stream) != out.buffer.size())
      out.failed = true;
    out.buffer.clear();
  }
}
}  // namespace

bool OutOpen(OutFile& out, const std::string& name, bool binary) {
  out = OutFile{};
  out.name = name;
  out.stream = std::fopen(name.c_str(), binary ? "wb" : "w");
  if (out.stream == nullptr) return false;
  out.ownsStream = true;
  out.buffer.reserve(kFlushThreshold * 2);
  return true;
}

void OutAttach(OutFile& out, std::FILE* stream) {
  out = OutFile{};
  out.stream = stream;
}

void OutMemory(OutFile& out) {
  out = OutFile{};
  out.memoryOnly = true;
}

bool OutIsOpen(const OutFile& out) { return out.memoryOnly || out.stream != nullptr; }

void OutWrite(OutFile& out, const char* data, std::size_t length) {
  if (!OutIsOpen(out)) return;
  out.buffer.append(data, length);
  if (out.buffer.size() >= kFlushThreshold) Drain(out);
}

void OutPuts(OutFile& out, const char* text) { OutWrite(out, text, std::strlen(text)); }

void OutPutc(OutFile& out, char c) {
  if (!OutIsOpen(out)) return;
  out.buffer.push_back(c);
  if (out.buffer.size() >= kFlushThreshold) Drain(out);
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
  if (!out.memoryOnly && out.stream != nullptr && std::fflush(out.stream) != 0) out.failed = true;
}

bool OutClose(OutFile& out) {
  if (out.memoryOnly) return true;
  if (out.stream == nullptr) return !out.failed;
  Drain(out);
  bool ok = !out.failed;
  if (out.ownsStream) {
    if (std::fclose(out.stream) != 0) ok = false;
  } else if (std::fflush(out.stream) != 0) {
    ok = false;
  }
  out.stream = nullptr;
  out.failed = !ok;
  return ok;
}
