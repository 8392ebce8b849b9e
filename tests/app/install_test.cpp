// `cmake --install` of this build into a fresh prefix: the desktop's own validators accept the
// menu entry and the software-centre metadata, the icon is where the entry names it, and the
// installed game runs from anywhere on the assets installed beside it.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "state/SceneNames.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

TEST(Install, TheGameItsAssetsAndItsDesktopFilesGoInTheirPlacesAndItRunsFromAnywhere) {
  fltest::TempDir prefix, elsewhere;
  fltest::GameRun install = fltest::RunCommand(
      "cmake --install '" FL_TEST_BINARY_DIR "' --prefix '" + prefix.Path() + "' 2>&1");
  ASSERT_EQ(install.status, 0) << install.output;

  const fs::path share = fs::path(prefix.Path()) / "share";
  const std::string id = "org.fuselight.Fuselight";
  const fs::path entry = share / "applications" / (id + ".desktop");
  const fs::path metainfo = share / "metainfo" / (id + ".metainfo.xml");
  EXPECT_TRUE(fs::exists(fs::path(prefix.Path()) / "bin" / "fuselight"));
  EXPECT_TRUE(fs::exists(share / "icons/hicolor/scalable/apps" / (id + ".svg")));
  EXPECT_TRUE(
      fs::exists(share / "fuselight/assets/scenes" / (std::string(scenes::kHome) + ".json")));

  fltest::GameRun entryCheck =
      fltest::RunCommand("desktop-file-validate '" + entry.string() + "' 2>&1");
  EXPECT_EQ(entryCheck.status, 0) << entryCheck.output;
  EXPECT_EQ(entryCheck.output, "") << "the validator's hints";
  fltest::GameRun metaCheck =
      fltest::RunCommand("appstreamcli validate --no-net '" + metainfo.string() + "' 2>&1");
  EXPECT_EQ(metaCheck.status, 0) << metaCheck.output;

  // Started from another folder, with nothing telling it where the assets are.
  fltest::GameRun run = fltest::RunCommand(
      "cd '" + elsewhere.Path() + "' && env -u FUSELIGHT_ASSETS SDL_AUDIODRIVER=dummy '" +
      prefix.Path() + "/bin/fuselight' --headless --verbose --frames 3 --size 270x480 " +
      "--screenshot shot.png --data-dir data 2>&1");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("assets in " + (share / "fuselight/assets").string()),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::exists(fs::path(elsewhere.Path()) / "shot.png"));
}

}  // namespace
