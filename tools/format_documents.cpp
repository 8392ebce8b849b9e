// format_documents: lays out the game's JSON documents the one way the game's documents are
// written (tools/DocumentLayout.h), so that a hand edit never leaves a document in a form of
// its own.
//
//   format_documents [--check] <file or folder>...
//
// A folder is searched through for *.json. Every document whose text is not in the layout is
// written anew in place and named; one that does not read as JSON is named and left as it is.
// A new text is written only when it reads back as the same value as the old one, key order
// included. --check writes nothing and names the documents that are not in the layout.
// Exit status: 0 when every document is (now) in the layout, 1 when one is not (--check) or
// could not be read or written, 2 on a wrong command line.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/DocumentLayout.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = "usage: format_documents [--check] <file or folder>...\n";

bool ReadText(const fs::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

// Beside the file and renamed over it, so that a write cut short never leaves half a document.
bool WriteText(const fs::path& file, const std::string& text) {
  fs::path temporary = file;
  temporary += ".layout-tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  if (ec) fs::remove(temporary, ec);
  return !ec;
}

// Every document a path names, in a stable order.
bool Collect(const fs::path& path, std::vector<fs::path>& out) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) {
    out.push_back(path);
    return true;
  }
  if (!fs::is_directory(path, ec)) return false;
  std::vector<fs::path> found;
  for (auto it = fs::recursive_directory_iterator(path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json") found.push_back(it->path());
  if (ec) return false;
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  std::vector<fs::path> documents;
  bool any = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check") {
      check = true;
      continue;
    }
    if (arg.starts_with("-")) {
      std::cerr << "format_documents: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
    any = true;
    if (!Collect(arg, documents)) {
      std::cerr << "format_documents: " << arg << ": no such file or folder\n";
      return 2;
    }
  }
  if (!any) {
    std::cerr << kUsage;
    return 2;
  }

  int status = 0;
  size_t changed = 0;
  for (const fs::path& file : documents) {
    std::string text;
    if (!ReadText(file, text)) {
      std::cerr << file.string() << ": cannot be read\n";
      status = 1;
      continue;
    }
    const document_layout::Json value = document_layout::Read(text);
    if (value.is_discarded()) {
      std::cerr << file.string() << ": not valid JSON, left as it is\n";
      status = 1;
      continue;
    }
    const std::string laid = document_layout::Lay(value);
    if (laid == text) continue;
    ++changed;
    if (check) {
      std::cout << file.string() << ": not in the layout\n";
      status = 1;
      continue;
    }
    if (document_layout::Read(laid) != value) {
      std::cerr << file.string() << ": the new layout would read differently, left as it is\n";
      status = 1;
      continue;
    }
    if (!WriteText(file, laid)) {
      std::cerr << file.string() << ": cannot be written\n";
      status = 1;
      continue;
    }
    std::cout << file.string() << ": laid out anew\n";
  }
  if (check && changed)
    std::cout << changed << " of " << documents.size()
              << " documents are not in the layout; to lay them out: ./build/format_documents "
                 "assets tests/data\n";
  return status;
}
