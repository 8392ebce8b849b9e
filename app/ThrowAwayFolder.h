#pragma once
// A new, empty folder under the system's temporary folder that is removed, with everything
// in it, when the object goes (a script's data; a test's data and assets).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class ThrowAwayFolder {
 public:
  explicit ThrowAwayFolder(const std::string& prefix = "fuselight") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~ThrowAwayFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ThrowAwayFolder(const ThrowAwayFolder&) = delete;
  ThrowAwayFolder& operator=(const ThrowAwayFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};
