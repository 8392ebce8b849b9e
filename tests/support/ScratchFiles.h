#pragma once
// Folders and files for tests that write what a player keeps (clips, pictures): a fresh
// folder that goes, with all in it, when the test program ends, and reading back what
// landed there.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ThrowAwayFolder.h"

namespace fltest {

// A new empty folder; empty when none could be made. Kept to the end of the program so that
// a path can be handed around freely within a test, and still never left behind in /tmp.
inline std::string ScratchFolder() {
  static std::vector<std::unique_ptr<ThrowAwayFolder>> folders;
  folders.push_back(std::make_unique<ThrowAwayFolder>("fltest-files"));
  return folders.back()->Path();
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The names in `folder`, sorted; none when it cannot be read.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fltest
