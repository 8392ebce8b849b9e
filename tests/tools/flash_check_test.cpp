// Counting flashes (tools/FlashCheck.h) on small frame sequences made for the purpose, and
// the flash_check tool run as a real process on a few real turns.

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/GameProcess.h"
#include "tools/FlashCheck.h"

namespace {

using namespace flash_check;

constexpr int kW = 54, kH = 96;

// A dark yard with, when `lit`, a square `size` wide at the top left in `light`.
fl::Pixels Frame(bool lit, int size, fl::Rgba light, fl::Rgba dark = {8, 8, 16, 255}) {
  fl::Pixels p(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p.Set(x, y, lit && x < size && y < size ? light : dark);
  return p;
}

// On and off `hz` times a second, starting after `quiet` dark frames, for two seconds.
Verdict Strobe(double hz, int size, fl::Rgba light, fl::Rgba dark = {8, 8, 16, 255},
               int quiet = 0) {
  FlashCounter counter(kW, kH);
  for (int f = 0; f < quiet + 120; ++f) {
    bool lit = f >= quiet && static_cast<int>((f - quiet) * hz * 2 / 60) % 2 == 0;
    counter.Add(Frame(lit, size, light, dark));
  }
  return counter.Result();
}

TEST(FlashCounter, CountsFlashesThatAreBrightBigAndFastEnough) {
  const fl::Rgba white{255, 255, 255, 255}, red{255, 0, 0, 255};
  const fl::Rgba dimRed{150, 0, 0, 255};  // 0.07 in luminance: too little for a general flash
  FlashCounter probe(kW, kH);
  const int field = probe.WindowSide();
  const int overQuarter = field / 2 + 3, underQuarter = field / 2 - 3;
  struct Case {
    const char* what;
    Verdict verdict;
    int general, red;
  };
  const Case cases[] = {
      {"a full-screen white flash at 4 Hz", Strobe(4, kW + kH, white), 4, 0},
      {"at 3 Hz, the most allowed", Strobe(3, kW + kH, white), 3, 0},
      {"at 2 Hz", Strobe(2, kW + kH, white), 2, 0},
      {"a small flash at 4 Hz", Strobe(4, field / 3, white), 0, 0},
      {"a little over a quarter of the field", Strobe(4, overQuarter, white), 4, 0},
      {"a little under a quarter of the field", Strobe(4, underQuarter, white), 0, 0},
      {"dark to dark", Strobe(4, kW + kH, {60, 60, 60, 255}), 0, 0},
      {"bright to bright (the darker above 0.8)", Strobe(4, kW + kH, white, {240, 240, 240, 255}),
       0, 0},
      {"saturated red on black at 4 Hz", Strobe(4, kW + kH, red), 4, 4},
      {"a dim red that only the red rule sees", Strobe(4, kW + kH, dimRed), 0, 4},
      {"a dim orange is no saturated red", Strobe(4, kW + kH, {120, 70, 0, 255}), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.verdict.general.flashes, c.general) << c.what;
    EXPECT_EQ(c.verdict.red.flashes, c.red) << c.what;
    EXPECT_EQ(c.verdict.Passed(), c.general <= 3 && c.red <= 3) << c.what;
  }
}

TEST(FlashCounter, FollowsALightThatRisesAndFallsOverManyFrames) {
  // A yard light that swells over 12 frames and dies over 18, twice a second: each small
  // step is below the change that counts, the whole swell is one flash.
  FlashCounter counter(kW, kH);
  for (int f = 0; f < 120; ++f) {
    int phase = f % 30;
    int level = phase < 12 ? phase * 20 : std::max(0, 240 - (phase - 12) * 14);
    auto v = static_cast<uint8_t>(level);
    counter.Add(Frame(true, kW + kH, {v, v, v, 255}, {v, v, v, 255}));
  }
  EXPECT_EQ(counter.Result().general.flashes, 2);
}

TEST(FlashCounter, TakesABrightPanelSlidingAboutForMotionNotFlashes) {
  // A white panel as tall as the canvas and half as wide, sliding back and forth three
  // pixels a frame: every pixel it passes flashes, but as much goes dark as lights up.
  FlashCounter counter(kW, kH);
  for (int f = 0; f < 120; ++f) {
    int left = std::abs((f * 3) % 54 - 27);
    fl::Pixels p = Frame(false, 0, {});
    for (int y = 0; y < kH; ++y)
      for (int x = left; x < left + kW / 2; ++x) p.Set(x, y, {255, 255, 255, 255});
    counter.Add(p);
  }
  EXPECT_EQ(counter.Result().general.flashes, 0);
}

TEST(FlashCounter, SaysWhereTheWorstSecondBegins) {
  const Verdict v = Strobe(5, kW + kH, {255, 255, 255, 255}, {8, 8, 16, 255}, /*quiet=*/90);
  EXPECT_EQ(v.general.flashes, 5);
  EXPECT_EQ(v.Frame(), 90);
  EXPECT_FALSE(v.Passed());
  EXPECT_EQ(FlashCounter(kW, kH).Result().Frame(), -1) << "no frames, no flash";
}

TEST(FlashCounter, TheFieldOfViewIsAQuarterOfAPhoneCanvas) {
  // 10 degrees seen from 30 cm on a 6.8 cm wide canvas: about two thirds of its width, so
  // a quarter of that field is about a sixteenth of a 9:16 canvas.
  EXPECT_NEAR(WindowShare(), 0.68, 0.01);
  EXPECT_EQ(FlashCounter(270, 480).WindowSide(), 184);
}

// The tool on real turns: a ground bang that passes as made, a battery whose shells light the
// sky five times a second, and that battery again with the player's "Reduce flashes" on.
TEST(FlashCheckTool, ReportsEveryTurnAndTheCount) {
  struct Case {
    const char* args;
    int turns, passed;
  };
  const Case cases[] = {
      {"1 45", 2, 1},
      {"--reduce-flashes 45", 1, 1},
  };
  for (const Case& c : cases) {
    fltest::GameRun run = fltest::RunCommand("'" + std::string(FL_TEST_BINARY_DIR) +
                                             "/flash_check' " + c.args + " 2>/dev/null");
    int lines = 0, passed = 0;
    std::string last;
    std::istringstream out(run.output);
    for (std::string line; std::getline(out, line);) {
      if (line.empty() || line[0] != '{') {
        last = line;
        continue;
      }
      nlohmann::json turn = nlohmann::json::parse(line);
      ++lines;
      const bool ok = turn.value("passed", false);
      if (ok) ++passed;
      EXPECT_EQ(ok, turn.value("flashes", 99) <= 3) << line;
      if (!ok) EXPECT_GE(turn.value("frame", -1), 0) << "a failing turn says where: " << line;
    }
    EXPECT_EQ(lines, c.turns) << c.args;
    EXPECT_EQ(passed, c.passed) << c.args;
    EXPECT_EQ(last,
              std::to_string(passed) + " passed, " + std::to_string(c.turns - passed) + " failed")
        << c.args;
    EXPECT_EQ(run.status, passed == c.turns ? 0 : 1) << c.args;
  }
  EXPECT_EQ(fltest::RunCommand("'" + std::string(FL_TEST_BINARY_DIR) + "/flash_check' 2>&1").status,
            2);
}

}  // namespace
