#include "common/outfile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

void Drain(OutFile& out) {
  if (out.stream == nullptr || out.used == 0) return;
  if (std::fwrite(out.block.get(), 1, out.used, out.stream) != out.used) out.failed = true;
  out.written += out.used;
  out.used = 0;
}

void StartBlock(OutFile& out) {
  out.block.reset(new char[kOutBlockSize]);
  out.used = 0;
}

}  // namespace

bool OutOpen(OutFile& out, const std::string& name, bool binary) {
  out = OutFile{};
  out.name = name;
  // An existing regular file is overwritten in place and cut to its new
  // length when closed: the same result as truncating it first, without
  // handing its blocks back to the file system only to take them again.
  struct stat info;
  if (stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    out.stream = std::fopen(name.c_str(), binary ? "r+b" : "r+");
    out.overwrite = out.stream != nullptr;
  }
  if (out.stream == nullptr) out.stream = std::fopen(name.c_str(), binary ? "wb" : "w");
  if (out.stream == nullptr) return false;
  out.ownsStream = true;
  StartBlock(out);
  return true;
}

void OutAttach(OutFile& out, std::FILE* stream) {
  out = OutFile{};
  out.stream = stream;
  StartBlock(out);
}

void OutMemory(OutFile& out) {
  out = OutFile{};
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
    if (std::fwrite(data, 1, length, out.stream) != length) out.failed = true;
    out.written += length;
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
  if (!out.memoryOnly && out.stream != nullptr && std::fflush(out.stream) != 0) out.failed = true;
}

bool OutClose(OutFile& out) {
  if (out.memoryOnly) return true;
  if (out.stream == nullptr) return !out.failed;
  Drain(out);
  bool ok = !out.failed;
  if (out.overwrite) {
    // Cut what is left of the old contents beyond the new ones.
    if (std::fflush(out.stream) != 0 || ftruncate(fileno(out.stream), static_cast<off_t>(out.written)) != 0)
      ok = false;
  }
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
