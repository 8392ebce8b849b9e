// The play area shows what the shop stored: every lighter and every background there is,
// and the first of each when the stored one does not exist.

#include <string>

#include "app/Autoplay.h"
#include "platform/render/Image.h"
#include "state/GameState.h"
#include "tests/support/GameWorld.h"

namespace {

// Writes a lighter and a background into the preferences of a fresh engine, starts cracker 1, then
// compares the names of the lighter object and the backdrop sprite with what was stored. One test
// plays whole turns with valid pairs; the other only starts play with one bad value per case.
class StoredChoices : public fltest::GameWorld {
 protected:
  // The engine comes first because MakeEngine starts on fresh data by default; values written
  // before it would not reach the turn.
  void Store(const std::string& lighter, const std::string& background) {
    MakeEngine();
    Prefs().SetString(keys::CurrentLighter, lighter);
    Prefs().SetString(keys::CurrentBg, background);
  }
  std::string Backdrop() { return Ctrl()->Background->GetComponent<fl::Image>()->sprite.Name(); }
};

TEST_F(StoredChoices, EveryShopLighterLightsACrackerOnItsOwnBackground) {
  for (int n = 1; n <= 8; ++n) {
    // Eight lighters share six backgrounds: 6 gives 6, then 7 wraps to 1 and 8 to 2.
    int bg = (n - 1) % 6 + 1;
    Store("Lighter" + std::to_string(n), std::to_string(bg));
    std::string shown, backdrop;
    AutoplayResult turn = Autoplay(*engine, 1, 4000, 1.0f / 60.0f, [&](int64_t) {
      // Records both names on the first frame that has a lighter; the filled name makes later
      // frames return early.
      if (!shown.empty() || !Lighter()) return;
      shown = Lighter()->Owner().Name();
      backdrop = Backdrop();
    });
    EXPECT_TRUE(turn.finished) << "lighter " << n << ": " << turn.report.dump();
    EXPECT_EQ(shown, "Lighter" + std::to_string(n));
    EXPECT_EQ(backdrop, "backgrounds/bg" + std::to_string(bg));
  }
}

TEST_F(StoredChoices, AStoredChoiceThatDoesNotExistGivesTheFirstWithAWarning) {
  const std::string tooLong(300, 'L');  // more than a file name can be
  struct Case {
    std::string lighter;
    const char* background;
    const char* warning;
  };
  const Case cases[] = {
      {"Lighter99", "1", "stored lighter"}, {"../Crackers/1", "1", "stored lighter"},
      {tooLong, "1", "stored lighter"},     {"Lighter2", "7", "CurrentBg '7'"},
      {"Lighter2", "0", "CurrentBg '0'"},
  };
  for (const Case& c : cases) {
    Store(c.lighter, c.background);
    fltest::LogCapture logs;
    Play(1);
    ASSERT_NE(Lighter(), nullptr) << c.lighter;
    // Lighter2 marks the background cases, where the valid lighter must survive the bad
    // background.
    bool lighterKnown = c.lighter == "Lighter2";
    EXPECT_EQ(Lighter()->Owner().Name(), lighterKnown ? "Lighter2" : "Lighter1") << c.lighter;
    EXPECT_EQ(Backdrop(), "backgrounds/bg1") << c.background;
    EXPECT_TRUE(logs.Has(fl::LogLevel::Warning, c.warning)) << c.lighter << " " << c.background;
  }
}

}  // namespace
