// Outputs of a unit test written to files of their own and read back, the way the program writes every output.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <sstream>
#include <string>
#include <system_error>

#include "common/outfile.h"

namespace captured_detail {

// A folder of the test program's own for the captured outputs, removed with
// everything in it when the program ends.
struct CaptureFolder {
  std::filesystem::path path;
  int files = 0;
  CaptureFolder() {
    std::random_device seed;
    std::error_code error;
    do {
      path = std::filesystem::temp_directory_path() / ("orvik-captured-" + std::to_string(seed()));
    } while (!std::filesystem::create_directory(path, error));
  }
  ~CaptureFolder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
};

inline CaptureFolder& Folder() {
  static CaptureFolder folder;
  return folder;
}

}  // namespace captured_detail

// Makes `out` a new, empty file of the capture folder, written as any output of a run.
inline void CaptureOutput(OutFile& out) {
  captured_detail::CaptureFolder& folder = captured_detail::Folder();
  const std::string path = (folder.path / ("output" + std::to_string(++folder.files))).string();
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) throw std::runtime_error("cannot create " + path);
  OutAdopt(out, stream, path, std::make_unique<char[]>(kOutBlockSize));
}

// Everything written to the captured `out` so far, also after it was closed.
inline std::string CapturedText(OutFile& out) {
  if (OutIsOpen(out)) OutFlush(out);
  std::ifstream in(out.name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the captured `out` afresh: what was written so far is no longer read back.
inline void ClearCaptured(OutFile& out) {
  OutClose(out);
  CaptureOutput(out);
}
