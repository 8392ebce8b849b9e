// The player is told once, quietly, when their progress cannot be saved: another program holds
// the preference file while a turn pays.

#include <functional>
#include <string>
#include <vector>

#include "platform/render/Text.h"
#include "state/GameState.h"
#include "audio/SaveNotice.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GameWorld.h"

namespace {

class SaveNoticeTest : public fltest::GameWorld {
 protected:
  // The captions of the banners showing now.
  std::vector<std::string> Banners() {
    std::vector<std::string> out;
    engine->ForEachObject(
        [&](fl::Object& o) {
          if (o.Name() != "Alert" || o.IsDestroyed()) return;
          if (auto* text = o.Child(0) ? o.Child(0)->GetComponent<fl::Text>() : nullptr)
            out.push_back(text->GetText());
        },
        /*activeOnly=*/true);
    return out;
  }
};

TEST_F(SaveNoticeTest, ThePlayerIsToldOnceWithoutTheRefusalSound) {
  Play(1);
  Frames(60);
  std::function<void()> release = fltest::HoldPreferenceFile(data.Path(), /*exclusive=*/false);
  fltest::LogCapture quiet;
  Ctrl()->TaskCompleted();
  // The first try again, a second on, fails too; then the notice, once.
  int waited = FramesUntil([&] { return !Banners().empty(); }, 300);
  EXPECT_GE(waited, 90);
  EXPECT_EQ(Banners(), std::vector<std::string>{SaveNotice::kCaption});
  EXPECT_EQ(Count("GiveAlert") + Count("OnNotAvailable"), 0);
  Frames(600);
  EXPECT_TRUE(Banners().empty());
  EXPECT_GT(Prefs().Owed(), 0u);  // still owed, and not said again

  release();
  Frames(70);
  EXPECT_EQ(Prefs().Owed(), 0u);
  EXPECT_EQ(fl::PrefStore::Open(data.Path())->GetInt(keys::Rupees), 100);
}

TEST_F(SaveNoticeTest, AWriteThatGoesThroughAtTheNextTryIsNotWorthTelling) {
  Play(1);
  Frames(60);
  std::function<void()> release = fltest::HoldPreferenceFile(data.Path(), /*exclusive=*/false);
  fltest::LogCapture quiet;
  Prefs().SetInt(keys::Rupees, 4);
  release();
  Frames(300);
  EXPECT_EQ(Prefs().Owed(), 0u);
  EXPECT_TRUE(Banners().empty());
}

}  // namespace
