// Small file helpers shared by the tests that run the assembler on real files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

// The whole file, byte for byte; "<missing>" when it cannot be opened, so that
// a missing file never passes for an empty one.
inline std::string ReadFile(const std::string& path) {
  std::string text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The executable `tool` on PATH, or an empty path.
inline std::filesystem::path FindOnPath(const std::string& tool) {
  namespace fs = std::filesystem;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::istringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    fs::path candidate = fs::path(dir) / tool;
    std::error_code ec;
    fs::file_status st = fs::status(candidate, ec);
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    if (!ec && fs::is_regular_file(st) && (st.permissions() & exec) != fs::perms::none) return candidate;
  }
  return {};
}
