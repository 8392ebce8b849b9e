// The way back out of the play area: before the cracker is lit its back arrow and the back
// key lead to the selection screen, on the panel the cracker came from; once it is lit the
// turn runs to its end whatever the player presses.

#include <set>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "menus/StoreController.h"
#include "state/CrackerCatalogue.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/GameWorld.h"

namespace {

class WayBack : public fltest::GameWorld {
 protected:
  fl::Object* Arrow() { return Ctrl()->backArrow.Get(); }
  // The panels of the selection screen that show, by name.
  std::vector<std::string> Showing() {
    std::vector<std::string> shown;
    auto* s = engine->FindObjectOfType<StoreController>();
    if (!s) return shown;
    for (auto* panel : {&s->categoryPop, &s->groundCrackerPop, &s->singleShotPop, &s->multiShotPop,
                        &s->VIPShotPop, &s->AskVipPop})
      if ((*panel)->ActiveSelf()) shown.push_back((*panel)->Name());
    return shown;
  }
};

TEST_F(WayBack, BeforeLightingTheArrowAndTheBackKeyLeadToTheCrackersPanel) {
  struct Case {
    int cracker;
    bool premiumUnlocked;
    const char* panel;
  };
  const Case cases[] = {
      {1, false, "GroundPanel"},  {37, false, "SkyPanel"},    {45, false, "MultiPanel"},
      {56, false, "GroundPanel"},  // the cap gun, played without the lighter
      {62, true, "PremiumPanel"}, {62, false, "CategoryPop"},  // a locked section has no panel
  };
  for (const Case& c : cases) {
    for (bool key : {false, true}) {
      std::string label = std::to_string(c.cracker) + (key ? " back key" : " arrow") +
                          (c.premiumUnlocked ? ", unlocked" : "");
      MakeEngine();
      if (c.premiumUnlocked) Prefs().SetString(keys::VipAvailability, "Yes");
      Play(c.cracker);
      ASSERT_TRUE(Arrow() && Arrow()->ActiveSelf()) << label;
      int taps = Count("OnButtonTap");
      if (key) {
        engine->PostBackKey();
        Frames(1);
      } else {
        ASSERT_TRUE(Tap("BackButton")) << label;
      }
      Frames(2);
      EXPECT_EQ(engine->SceneName(), scenes::kSelection) << label;
      EXPECT_EQ(Showing(), std::vector<std::string>{c.panel}) << label;
      EXPECT_EQ(Count("OnButtonTap"), taps + 1) << label;
      EXPECT_EQ(Game().StoreController.selectedItem, c.cracker) << label;
    }
  }
}

// One cracker of every kind the catalogue plays, each lit its own way: from the frame it
// is lit the arrow is gone and the back key, pressed every frame, changes nothing, through
// the burst and on the well-done panel.
TEST_F(WayBack, OnceLitTheTurnRunsToItsEndWhatever) {
  MakeEngine();
  std::set<std::string> kinds;
  std::vector<int> crackers;
  for (const CatalogueEntry& e : Catalogue(*engine).Entries())
    if (e.playable && kinds.insert(e.className).second) crackers.push_back(e.number);
  ASSERT_GE(crackers.size(), 10u);
  fltest::LogCapture quiet;
  for (int cracker : crackers) {
    MakeEngine();
    int64_t litAt = -1;
    bool arrowAfterLit = false;
    AutoplayResult turn = Autoplay(*engine, cracker, 4000, 1.0f / 60.0f, [&](int64_t frame) {
      Controller* controller = Ctrl();
      if (!controller || !controller->Lit()) return;
      if (litAt < 0) litAt = frame;
      arrowAfterLit = arrowAfterLit || controller->backArrow->ActiveSelf();
      engine->PostBackKey();
    });
    EXPECT_TRUE(turn.finished) << cracker << ": " << turn.report.dump();
    EXPECT_EQ(litAt, turn.report["ignitionFrame"].get<int64_t>()) << cracker;
    EXPECT_FALSE(arrowAfterLit) << cracker;
    EXPECT_EQ(engine->SceneName(), scenes::kPlayArea) << cracker;
    ASSERT_NE(Ctrl(), nullptr) << cracker;
    EXPECT_TRUE(Ctrl()->welldonePop->ActiveSelf()) << cracker;
  }
}

}  // namespace
