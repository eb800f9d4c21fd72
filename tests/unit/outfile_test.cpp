#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "common/outfile.h"
#include "test_files.h"

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/orvik_outfile_XXXXXX";
    path = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~TempDir() { std::system(("rm -rf " + path).c_str()); }
};

// A file that exists is replaced: a shorter new text leaves nothing of the
// old one behind, a longer one is whole, an empty one leaves an empty file.
TEST(OutFile, ReplacesAnExistingFileWhateverItsLength) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string name = dir.path + "/PROG.lst";
  const std::string longText(200000, 'x');
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"longer", longText}, {"shorter", "short\n"}, {"empty", ""}, {"longer again", longText + "y"},
  };
  for (bool binary : {false, true}) {
    WriteFile(name, "old contents that are longer than some of the new ones\n");
    for (const auto& c : cases) {
      OutFile out;
      ASSERT_TRUE(OutOpen(out, name, binary)) << c.what;
      OutWrite(out, c.text.data(), c.text.size());
      ASSERT_TRUE(OutClose(out)) << c.what;
      EXPECT_EQ(ReadFile(name), c.text) << c.what << (binary ? " (binary)" : " (text)");
    }
  }
}

TEST(OutFile, ADirectoryInThePlaceOfTheFileCannotBeCreated) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  OutFile out;
  EXPECT_FALSE(OutOpen(out, dir.path, false));
  EXPECT_FALSE(OutIsOpen(out));
}

}  // namespace
