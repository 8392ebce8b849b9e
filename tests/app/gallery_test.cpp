// The gallery as a reviewer gets it from the real program: a picture of each cracker that
// has an asset, the contact sheet of every number, a log line for each one skipped, and a
// plain refusal for a folder that cannot be written.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "app/Gallery.h"
#include "app/GameComponents.h"
#include "platform/device/Png.h"
#include "tests/menus/EditedAssets.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;

// The game's assets with only crackers `keep` left in them.
void KeepOnly(fltest::EditedAssets& assets, std::initializer_list<int> keep) {
  for (const auto& entry :
       fs::directory_iterator(fs::path(FL_SOURCE_ASSET_DIR) / "resources/Crackers")) {
    if (!entry.is_regular_file()) continue;
    int n = std::atoi(entry.path().stem().string().c_str());
    if (std::find(keep.begin(), keep.end(), n) == keep.end())
      assets.Remove("resources/Crackers/" + entry.path().filename().string());
  }
}

int Lit(const fl::Pixels& p, int x0, int y0, int w, int h) {
  int lit = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      fl::Rgba c = p.At(x, y);
      lit += c.r + c.g + c.b > 450;
    }
  return lit;
}

TEST(Gallery, PicturesTheCrackersThereAreAndLaysOutEveryNumber) {
  fltest::EditedAssets assets;
  KeepOnly(assets, {1, 56});
  fltest::TempDir out;
  const std::string dir = out.Path() + "/gallery";
  fltest::GameRun run =
      fltest::RunGame("--gallery '" + dir + "'", "FUSELIGHT_ASSETS='" + assets.Root() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  for (int n : {1, 56}) {
    std::string error;
    fl::Pixels picture = fl::LoadPng(dir + "/" + std::to_string(n) + ".png", error);
    ASSERT_FALSE(picture.Empty()) << error;
    EXPECT_EQ(picture.width, 540);
    EXPECT_EQ(picture.height, 960);
  }
  EXPECT_FALSE(fs::exists(dir + "/2.png"));
  EXPECT_NE(run.output.find("gallery: cracker 2 has no asset yet; skipped"), std::string::npos)
      << run.output;
  std::string error;
  fl::Pixels sheet = fl::LoadPng(dir + "/contact-sheet.png", error);
  ASSERT_FALSE(sheet.Empty()) << error;
  // Six rows of thirteen, each a third of a picture with its label under it.
  EXPECT_EQ(sheet.width, 8 + 13 * (180 + 8));
  EXPECT_EQ(sheet.height, 8 + 6 * (320 + 44 + 8));
}

TEST(Gallery, AFolderThatCannotBeMadeIsRefusedWithItsReason) {
  fltest::TempDir out;
  const std::string file = out.Path() + "/file";
  std::ofstream(file) << "not a folder";
  fltest::GameRun run = fltest::RunGame("--gallery '" + file + "/gallery'");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.output.find("the gallery is not written: cannot make the folder '" + file + "/gallery'"),
      std::string::npos)
      << run.output;
}

// A burst at its height and its label: the cell of a cracker is lit where its show is, its
// number and name are lettered under it, and a number without an asset stays dark.
TEST(Gallery, TheSheetShowsEachPictureWithItsLabel) {
  fltest::LogCapture quiet;
  fl::EngineOptions options = GameOptions();
  fl::Engine engine(options);
  GalleryPicture bright{1, "Red Thunder", 0, 0, fl::Pixels(540, 960)};
  for (int y = 300; y < 600; ++y)
    for (int x = 100; x < 400; ++x) bright.picture.Set(x, y, {255, 240, 200, 255});
  GalleryPicture missing{2, "Mint Crackle", -1, 0, {}};
  fl::Pixels sheet = ContactSheet({bright, missing}, engine);
  ASSERT_EQ(sheet.width, 8 + 2 * (180 + 8));
  EXPECT_GT(Lit(sheet, 8 + 40, 8 + 110, 90, 90), 8000);  // the burst, a third its size
  EXPECT_GT(Lit(sheet, 8, 8 + 320, 180, 44), 40);        // "1" and "Red Thunder"
  EXPECT_EQ(Lit(sheet, 8 + 188, 8, 180, 320), 0);        // no picture of 2
  EXPECT_GT(Lit(sheet, 8 + 188, 8 + 320, 180, 44), 0);   // but its number
}

// The height of a show lies between the player's action and the report, for a kind whose
// height is sparks, one whose height is mostly light (the cap gun) and a battery: never
// the well-done panel's coins after the report.
TEST(Gallery, TheHeightOfAShowLiesBetweenIgnitionAndReport) {
  fltest::LogCapture quiet;
  GalleryOptions options;
  options.engine = GameOptions();
  for (int n : {1, 56, 45}) {
    std::vector<int64_t> frames;  // the turn's frame numbers, by their place in the turn
    nlohmann::json report;
    {
      fl::Engine engine(options.engine);
      report =
          Autoplay(engine, n, 4000, options.dt, [&](int64_t f) { frames.push_back(f); }).report;
    }
    auto placeOf = [&](const char* key) {
      auto at = std::find(frames.begin(), frames.end(), report[key].get<int64_t>());
      return static_cast<int64_t>(at - frames.begin());
    };
    GalleryPicture p = PictureOf(n, options);
    EXPECT_GT(p.frame, placeOf("ignitionFrame")) << n;
    EXPECT_LE(p.frame, placeOf("reportFrame")) << n;
    EXPECT_FALSE(p.picture.Empty()) << n;
  }
}

}  // namespace
