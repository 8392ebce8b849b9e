#pragma once
// The game's own assets with a few files changed or taken away, for tests of what the
// screens do with authored data that is wrong: every other file is a link to the real one.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/TestWorld.h"

namespace fltest {

class EditedAssets {
 public:
  // `relative` (e.g. "scenes/1.Home.json") holds `text` instead of what it holds.
  EditedAssets& Write(const std::string& relative, const std::string& text) {
    edits_[relative] = text;
    return *this;
  }
  // `relative` is not there at all.
  EditedAssets& Remove(const std::string& relative) {
    edits_[relative] = std::nullopt;
    return *this;
  }
  // The real document at `relative`, to edit and Write back.
  static nlohmann::json Real(const std::string& relative) {
    std::ifstream in(std::filesystem::path(FL_SOURCE_ASSET_DIR) / relative);
    return nlohmann::json::parse(in);
  }

  // The folder to give the engine, made on first use.
  const std::string& Root() {
    if (!made_) {
      Mirror(FL_SOURCE_ASSET_DIR, dir_.Path(), "");
      for (const auto& [relative, text] : edits_)
        if (text && !std::filesystem::exists(std::filesystem::path(dir_.Path()) / relative))
          WriteFile(relative, *text);
      made_ = true;
    }
    return dir_.Path();
  }

 private:
  bool Edits(const std::string& relative) const { return edits_.count(relative) != 0; }
  bool EditsInside(const std::string& folder) const {
    auto it = edits_.lower_bound(folder + "/");
    return it != edits_.end() && it->first.starts_with(folder + "/");
  }
  void WriteFile(const std::string& relative, const std::string& text) {
    std::filesystem::path path = std::filesystem::path(dir_.Path()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  // Links `real`'s entries into `view`, going down only into folders that hold an edit.
  void Mirror(const std::filesystem::path& real, const std::filesystem::path& view,
              const std::string& prefix) {
    std::filesystem::create_directories(view);
    for (const auto& entry : std::filesystem::directory_iterator(real)) {
      std::string relative = prefix + entry.path().filename().string();
      if (entry.is_directory() && EditsInside(relative)) {
        Mirror(entry.path(), view / entry.path().filename(), relative + "/");
      } else if (Edits(relative)) {
        if (const auto& text = edits_.at(relative)) WriteFile(relative, *text);
      } else {
        std::filesystem::create_symlink(entry.path(), view / entry.path().filename());
      }
    }
  }

  std::map<std::string, std::optional<std::string>> edits_;
  TempDir dir_;
  bool made_ = false;
};

}  // namespace fltest
