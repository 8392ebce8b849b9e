// Files written whole or not at all, on the real file system: every kind of thing a name can
// already be, and the one device that takes nothing.

#include "platform/base/WholeFile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in `folder` in order, so that nothing written aside is left behind unseen.
std::string Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
  return listing;
}

TEST(WholeFile, ReplacesWhatIsThereAndLeavesNothingAside) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> before;
    const char* listing;  // the folder afterwards
    const char* target;   // where the bytes end up
    bool link;            // the name is still a link
  };
  const Case cases[] = {
      {"a new name", [](const fs::path&) {}, "shot.png", "shot.png", false},
      {"an older file",
       [](const fs::path& d) { std::ofstream(d / "shot.png") << "old and longer"; }, "shot.png",
       "shot.png", false},
      {"a link to a file",
       [](const fs::path& d) {
         std::ofstream(d / "real.png") << "old";
         fs::create_symlink("real.png", d / "shot.png");
       },
       "real.png shot.png", "real.png", true},
  };
  for (const Case& c : cases) {
    fltest::TempDir dir;
    c.before(dir.Path());
    std::string error;
    ASSERT_TRUE(fl::WriteWholeFile(dir.Path() + "/shot.png", "new", error)) << c.what << error;
    EXPECT_EQ(Listing(dir.Path()), c.listing) << c.what;
    EXPECT_EQ(Read(fs::path(dir.Path()) / c.target), "new") << c.what;
    EXPECT_EQ(fs::is_symlink(dir.Path() + "/shot.png"), c.link) << c.what;
  }
}

TEST(WholeFile, AReplacedFileKeepsItsPermissions) {
  fltest::TempDir dir;
  const std::string path = dir.Path() + "/shot.png";
  std::ofstream(path) << "old";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::string error;
  ASSERT_TRUE(fl::WriteWholeFile(path, "new", error)) << error;
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(WholeFile, ANameThatCannotTakeTheBytesIsAnErrorThatNamesIt) {
  struct Case {
    std::string path;
    const char* reason;
  };
  fltest::TempDir dir;
  fs::create_directory(dir.Path() + "/folder");
  const Case cases[] = {
      {dir.Path() + "/no/such/folder/shot.png", "No such file or directory"},
      {dir.Path() + "/folder", "is a folder"},
      // Takes the opening and refuses every byte, as a full disk does.
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(fl::WriteWholeFile(c.path, std::string(100000, 'x'), error)) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_EQ(Listing(dir.Path()), "folder") << "nothing written aside is left";
  EXPECT_TRUE(fs::is_directory(dir.Path() + "/folder"));
  EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device was removed or renamed over";
}

}  // namespace
