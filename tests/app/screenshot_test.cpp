// Screenshots: the --screenshot and --size options, PNGs written by the real executable
// without a display, and a demo scene of the game's own sprites drawn at both screen
// sizes (set FL_SCREENSHOT_DIR to keep its pictures for a look).

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "platform/device/Png.h"
#include "tests/support/GameProcess.h"
#include "tests/support/RenderWorld.h"

namespace {

using nlohmann::json;

using fltest::GameRun;
using fltest::RunGame;

// Parse's result tests false on failure, which is why both parses are asserted before a field is
// read. A size that was not given comes back as 0 and a file that was not given as an empty
// string, so callers can tell "not asked for" from a real value.
TEST(ScreenshotOptions, ParseFileAndSize) {
  std::string error;
  auto cl = CommandLine::Parse({"--screenshot", "/tmp/x.png", "--size", "270x480"}, error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->screenshot, "/tmp/x.png");
  EXPECT_EQ(cl->width, 270);
  EXPECT_EQ(cl->height, 480);
  auto plain = CommandLine::Parse({}, error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->width, 0);  // each mode picks its own default
  EXPECT_TRUE(plain->screenshot.empty());
  EXPECT_NE(CommandLine::Usage().find("--size WxH"), std::string::npos);
  EXPECT_NE(CommandLine::Usage().find("--screenshot FILE"), std::string::npos);
}

// The list breaks one part of WIDTHxHEIGHT at a time: a missing side, a zero or negative one,
// another separator, letters, and text before or after. 99999x10 is well formed and is refused for
// its width alone, so there is an upper limit as well as a pattern.
TEST(ScreenshotOptions, RejectBadSizes) {
  for (const char* size : {"540", "540x", "x960", "0x960", "540x-1", "540*960", "axb", "99999x10",
                           "540x960x2", " 540x960"}) {
    // Declared inside the loop, so a message left by one size cannot satisfy the check for the
    // next.
    std::string error;
    EXPECT_FALSE(CommandLine::Parse({"--size", size}, error)) << size;
    EXPECT_NE(error.find("--size needs WIDTHxHEIGHT"), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(CommandLine::Parse({"--screenshot"}, error));
  EXPECT_NE(error.find("--screenshot needs a value"), std::string::npos) << error;
}

// The scene is written into the fixture's temporary asset folder and drawn by a child process,
// which finds it through the environment in env_. The tests judge only what that process leaves
// behind: its exit status, its output and the file.
class ScreenshotProcess : public fltest::RenderWorld {
 protected:
  void SetUp() override {
    RenderWorld::SetUp();
    // Red square in the middle of a blue canvas, a sprite in the top-left corner.
    WriteSvg("test/green",
             fltest::Svg(10, 10, "<rect width=\"10\" height=\"10\" fill=\"#00ff00\"/>"));
    // Later objects are drawn over earlier ones, so Sky comes first. The canvas is 1080x1920
    // centred on the origin: Square covers -200 to 200 both ways, and Corner, with anchor and
    // pivot both at the top left, covers x -540 to -340 and y 760 to 960.
    WriteAsset("scenes/Shot.json",
               {{"objects",
                 {{{"name", "Sky"},
                   {"size", {1080, 1920}},
                   {"components", {{{"type", "Image"}, {"color", "#0000FF"}}}}},
                  {{"name", "Square"},
                   {"size", {400, 400}},
                   {"components", {{{"type", "Image"}, {"color", "#FF0000"}}}}},
                  {{"name", "Corner"},
                   {"anchor", {0, 1}},
                   {"pivot", {0, 1}},
                   {"size", {200, 200}},
                   {"components", {{{"type", "Image"}, {"sprite", "test/green"}}}}}}}});
    // The path is quoted because the text becomes part of a shell command. The dummy drivers let
    // the child run with neither a display nor a sound device.
    env_ = "FUSELIGHT_ASSETS='" + assets.Path() + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
  }
  GameRun Shot(const std::string& args) {
    return RunGame("--headless --scene Shot --data-dir '" + data.Path() + "' " + args, env_);
  }
  std::string env_;
};

TEST_F(ScreenshotProcess, HeadlessRunWritesAPngOfTheAskedSize) {
  struct Case {
    const char* size;  // empty: the default
    int w, h;
  };
  // The first two sizes have the canvas's 9:16 shape. 480x270 is wider, so the canvas is fitted by
  // height and bars are left at the sides.
  for (Case c : {Case{"270x480", 270, 480}, Case{"", 1080, 1920}, Case{"480x270", 480, 270}}) {
    std::string file = data.Path() + "/shot.png";
    // All three cases use one file name; without this, a run that wrote nothing could pass on the
    // previous case's picture.
    std::filesystem::remove(file);
    std::string size = *c.size ? std::string(" --size ") + c.size : "";
    GameRun r = Shot("--frames 3 --screenshot '" + file + "'" + size);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("screenshot"), std::string::npos) << r.output;
    std::string error;
    fl::Pixels png = fl::LoadPng(file, error);
    ASSERT_FALSE(png.Empty()) << error;
    EXPECT_EQ(png.width, c.w);
    EXPECT_EQ(png.height, c.h);
    // A camera given the same screen size turns canvas points into pixels, so the same three
    // points serve each case. At 270x480 the scale is a quarter, and {-500, 920} lands on pixel
    // (10, 10), inside the green corner.
    fl::Camera camera;
    camera.SetScreenSize(c.w, c.h);
    auto at = [&](fl::Vec2 world) {
      fl::Vec2 p = camera.WorldToScreen(world);
      return png.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(Near(at({0, 0}), 255, 0, 0)) << c.size << " " << at({0, 0});
    EXPECT_TRUE(Near(at({0, 600}), 0, 0, 255)) << c.size;
    EXPECT_TRUE(Near(at({-500, 920}), 0, 255, 0)) << c.size << " " << at({-500, 920});
    // At 480x270 the canvas is about 152 pixels wide, leaving some 164 on each side, so column 2
    // is well inside the left bar.
    if (c.w > c.h) {
      EXPECT_TRUE(Near(png.At(2, c.h / 2), 0, 0, 0)) << "letterbox bar";
    }
  }
}

TEST_F(ScreenshotProcess, AFileThatCannotBeWrittenFailsClearly) {
  struct Case {
    std::string path;
    const char* reason;
  };
  // The two paths fail at different moments: the first when the file is opened, the second only
  // once bytes are written out.
  const Case cases[] = {
      {data.Path() + "/no/such/dir/x.png", "No such file or directory"},
      // Opens, and refuses every byte as a full disk does.
      {"/dev/full", "No space left on device"},
  };
  for (const Case& c : cases) {
    GameRun r = Shot("--frames 1 --size 54x96 --screenshot '" + c.path + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("screenshot not written"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.path + ": " + c.reason), std::string::npos) << r.output;
    // The parenthesis matters: the failure message itself says "not written", so a search for
    // "written" alone would match it.
    EXPECT_EQ(r.output.find(") written"), std::string::npos) << r.output;
  }
  // A writer that cleans up by deleting its target, or renames a finished file onto it, could
  // replace the device itself when run with enough rights.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full")) << "removed or renamed over";
}

// A disk that fills up halfway through the picture: a small file system of the test's own,
// mounted where only this test's processes see it.
TEST_F(ScreenshotProcess, AFullDiskLeavesTheOlderPictureWholeAndNoPartOfTheNewOne) {
  fltest::TempDir dir, mountPoint;
  // The script lives outside the mounted folder, so it takes none of the 8k. It prints "mounted"
  // as soon as the mount succeeds, and echoes the game's status because the script's own exit
  // status is that of its last command.
  const std::string script = dir.Path() + "/full.sh";
  // One page for the older picture and one for part of the new one, which needs three.
  std::ofstream(script) << "mount -t tmpfs -o size=8k fuselight-full \"$1\" || exit 97\n"
                        << "echo mounted\n"
                        << "printf older > \"$1/shot.png\"\n"
                        << "'" << fltest::GameExecutable() << "' --headless --scene Shot"
                        << " --data-dir '" << data.Path() << "' --screenshot \"$1/shot.png\"\n"
                        << "echo \"status $?\"\n"
                        << "echo \"listing $(ls -A \"$1\")\"\n"
                        << "echo \"holds $(cat \"$1/shot.png\")\"\n";
  std::string tried;
  // The first way needs the right to mount; the second gains it inside a user namespace, where the
  // system allows one. Either way the mount belongs to the child's own namespace and goes when its
  // processes end.
  for (const char* unshare : {"unshare --mount", "unshare --user --map-root-user --mount"}) {
    GameRun r = fltest::RunCommand(env_ + " " + unshare + " sh '" + script + "' '" +
                                   mountPoint.Path() + "' 2>&1");
    // Without "mounted" the game never ran, so the output is kept as the reason for a skip and the
    // next way is tried.
    if (r.output.find("mounted\n") == std::string::npos) {
      tried += std::string(unshare) + ": " + r.output;
      continue;
    }
    EXPECT_NE(r.output.find("status 1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("No space left on device"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(") written"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("listing shot.png\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("holds older\n"), std::string::npos) << r.output;
    // One successful mount is enough; the skip below is reached only when both ways failed.
    return;
  }
  GTEST_SKIP() << "no small file system of our own could be mounted to fill: " << tried;
}

// A scene made of the game's real pictures, roughly where the play area puts them.
class DemoScene : public fltest::RenderWorld {
 protected:
  // The sprites are copied so that the demo scene can be written beside them without touching the
  // source assets.
  void SetUp() override {
    RenderWorld::SetUp();
    std::filesystem::copy(std::string(FL_SOURCE_ASSET_DIR) + "/sprites", assets.Path() + "/sprites",
                          std::filesystem::copy_options::recursive);
  }
  // Builds one scene object holding a single Image. Keys in extra are merged over the component's
  // own, and pos places the pivot, which is the picture's centre unless given.
  static json Pic(const std::string& name, const std::string& sprite, fl::Vec2 pos, fl::Vec2 size,
                  json extra = json::object(), fl::Vec2 pivot = {0.5f, 0.5f}) {
    json image = {{"type", "Image"}, {"sprite", sprite}};
    image.update(extra);
    return {{"name", name},
            {"pos", {pos.x, pos.y}},
            {"size", {size.x, size.y}},
            {"pivot", {pivot.x, pivot.y}},
            {"components", {image}}};
  }
  void WriteDemo() {
    // List order is drawing order, so each icon follows its button. The fuse's pivot is its bottom
    // edge at y -314; filled to 0.6 of its 160 height it burns down to -314 + 96 = -218, which is
    // where Spark is centred. Change one and the other must follow.
    json objects = json::array({
        Pic("Background", "backgrounds/bg1", {0, 0}, {1080, 1920}),
        Pic("Ribbon", "ui/ribbon", {0, 760}, {760, 180}),
        Pic("Badge", "ui/rupee_badge", {-440, 880}, {96, 96}),
        Pic("Cracker", "crackers/ground_body", {0, -440}, {260, 360}),
        Pic("Fuse", "crackers/fuse", {0, -314}, {24, 160},
            {{"imageType", "Filled"}, {"fillMethod", "Vertical"}, {"fillAmount", 0.6}}, {0.5f, 0}),
        Pic("Spark", "crackers/spark", {0, -218}, {64, 64}),
        Pic("Lighter", "lighters/lighter1_body", {260, -120}, {360, 200}),
        Pic("Hint", "lighters/hand_hint", {330, -300}, {140, 160}),
        Pic("Glow", "particles/glow", {-330, -120}, {220, 220},
            {{"imageType", "Filled"},
             {"fillMethod", "Radial360"},
             {"fillAmount", 0.7},
             {"color", "#FFD060"}}),
        Pic("Star", "crackers/star_lit", {340, 420}, {120, 120}),
        Pic("Dormant", "crackers/star_dormant", {-340, 420}, {120, 120}),
        Pic("Green", "ui/button_green", {-300, 150}, {288, 112}),
        Pic("HomeIcon", "ui/icon_home", {-300, 158}, {80, 80}),
        Pic("Orange", "ui/button_orange", {0, 150}, {288, 112}),
        Pic("RetryIcon", "ui/icon_retry", {0, 158}, {80, 80}),
        Pic("Blue", "ui/button_blue", {300, 150}, {288, 112}),
        Pic("NextIcon", "ui/icon_next", {300, 158}, {80, 80}),
    });
    WriteAsset("scenes/Demo.json", {{"objects", objects}});
  }
};

TEST_F(DemoScene, RealSpritesDrawAtBothScreenSizes) {
  // Must exist before the scene loads, so that errors logged during loading are counted too.
  fltest::LogCapture log;
  WriteDemo();
  ASSERT_TRUE(engine->LoadSceneNow("Demo"));
  Frames(2);
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 0u);
  const char* keep = std::getenv("FL_SCREENSHOT_DIR");
  // Both sizes are 9:16, so there are no bars and a black pixel can only be a gap in the backdrop.
  for (auto [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}}) {
    auto shot = Shoot(w, h);
    // The backdrop covers the whole canvas: no pixel is left at the clear colour.
    int black = 0;
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 7) black += shot->At(x, y) == fl::Rgba{0, 0, 0, 255};
    EXPECT_EQ(black, 0) << w;
    // The spark's white-hot core sits at the tip of the burning fuse.
    fl::Rgba core = AtWorld(*shot, {0, -218});
    // The sum can reach 765, so passing 600 takes all three channels: a full red and green with no
    // blue gives only 510.
    EXPECT_GT(core.r + core.g + core.b, 600) << w << " " << core;
    // No placeholder magenta anywhere: every picture was found and drawn.
    int magenta = 0;
    // A finer step than for the backdrop, because the pictures are small: the fuse is 24 units
    // wide, 12 pixels at width 540, and still gets four sampled columns.
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3) magenta += shot->At(x, y) == fl::Rgba{255, 0, 255, 255};
    EXPECT_EQ(magenta, 0) << w;
    if (keep) {
      std::string error, file = std::string(keep) + "/demo_" + std::to_string(w) + ".png";
      EXPECT_TRUE(shot->SavePng(file, error)) << error;
    }
  }
}

}  // namespace
