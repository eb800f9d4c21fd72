// The file work of an assembler run and nothing else: the least a run of
// Orvik can take for the files it must read and write.
//
// usage: floor SOURCE WORKFILE OUTPUT=BYTES...
//
// Reads SOURCE in large blocks; writes WORKFILE with as many bytes as the
// source has, plus the eight bytes of a line tag for each line, and deletes
// it at the end; writes each OUTPUT with BYTES bytes under a temporary name
// beside it and renames it over OUTPUT, with its data written out first on a
// file system that does not order data before a rename (as Orvik does).
// Exits 1 on any failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kWriteBlock = 1 << 16;

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

// ext4 (and ext3), btrfs and tmpfs put a renamed file's data in place before the rename.
bool OrdersDataBeforeRename(int fd) {
  struct statfs info;
  if (fstatfs(fd, &info) != 0) return false;
  const unsigned long type = static_cast<unsigned long>(info.f_type);
  return type == 0xEF53UL || type == 0x9123683EUL || type == 0x01021994UL;
}

void WriteBytes(int fd, uint64_t bytes, const std::string& name) {
  static std::vector<char> block(kWriteBlock, 'x');
  while (bytes > 0) {
    const std::size_t n = bytes < block.size() ? static_cast<std::size_t>(bytes) : block.size();
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) Fail(name);
    bytes -= n;
  }
}

// Writes `bytes` bytes to a new file `name`.tmpXXXXXXXX and renames it over `name`.
void WriteOutput(const std::string& name, uint64_t bytes) {
  std::string temp = name + ".tmp00000000";
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    std::snprintf(&temp[temp.size() - 8], 9, "%08x", static_cast<unsigned>(getpid()) * 16 + attempt);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  }
  if (fd < 0) Fail(temp);
  WriteBytes(fd, bytes, temp);
  if (!OrdersDataBeforeRename(fd) && fdatasync(fd) != 0) Fail(temp);
  if (close(fd) != 0) Fail(temp);
  if (rename(temp.c_str(), name.c_str()) != 0) Fail(name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor SOURCE WORKFILE OUTPUT=BYTES...\n");
    return 2;
  }
  const int source = open(argv[1], O_RDONLY);
  if (source < 0) Fail(argv[1]);
  std::vector<char> text;
  uint64_t lines = 0;
  for (;;) {
    const std::size_t at = text.size();
    text.resize(at + kReadBlock);
    const ssize_t n = read(source, text.data() + at, kReadBlock);
    if (n < 0) Fail(argv[1]);
    text.resize(at + static_cast<std::size_t>(n));
    if (n == 0) break;
    const char* end = text.data() + text.size();
    for (const char* p = text.data() + at; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr; ++p)
      ++lines;
  }
  close(source);

  const std::string work = argv[2];
  const int fd = open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail(work);
  WriteBytes(fd, text.size() + 8 * lines, work);
  if (close(fd) != 0) Fail(work);

  for (int i = 3; i < argc; ++i) {
    const char* equals = std::strrchr(argv[i], '=');
    if (equals == nullptr) {
      std::fprintf(stderr, "floor: %s: expected OUTPUT=BYTES\n", argv[i]);
      return 2;
    }
    WriteOutput(std::string(argv[i], static_cast<std::size_t>(equals - argv[i])), std::strtoull(equals + 1, nullptr, 10));
  }
  if (unlink(work.c_str()) != 0) Fail(work);
  return 0;
}
