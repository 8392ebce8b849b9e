// What makes the play area feel alive around the turn: the light a bang throws on the
// yard and the backdrop, the backdrop's own flickering lights while the player waits, and
// the well-done panel's arrival with coins flying into the count.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "platform/device/Screenshot.h"
#include "platform/render/Image.h"
#include "play/BurstLight.h"
#include "play/CoinFlight.h"
#include "play/CrackerManage.h"
#include "play/Flicker.h"
#include "play/PlayAreaLight.h"
#include "state/CrackerCatalogue.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/GameWorld.h"

namespace {

using nlohmann::json;

// A ground cracker whose burst carries a BurstLight (and a second one, when `twice`).
json LitCracker(bool twice = false) {
  json boom = {{"name", "Boom"},
               {"active", false},
               {"components",
                {{{"type", "BurstLight"},
                  {"color", "#FFB060"},
                  {"intensity", 1.0},
                  {"reach", 700},
                  {"duration", 0.9}}}}};
  if (twice)
    boom["children"] = {
        {{"name", "Echo"},
         {"components", {{{"type", "BurstLight"}, {"intensity", 0.5}, {"duration", 0.9}}}}}};
  return {{"name", "LitCracker"},
          {"children",
           {{{"name", "Body"}, {"components", {{{"type", "Image"}}}}},
            {{"name", "Fuse"},
             {"size", {24, 150}},
             {"components",
              {{{"type", "Image"}, {"imageType", "Filled"}, {"fillAmount", 0.01}},
               {{"type", "BoxCollider2D"}, {"isTrigger", true}},
               {{"type", "CrackerManage"}, {"burnObj", "Fuse/Spark"}, {"explosion", "Boom"}}}},
             {"children", {{{"name", "Spark"}, {"pos", {0, 150}}}}}},
            boom}}};
}

class SceneLife : public fltest::GameWorld {
 protected:
  PlayAreaLight* Light() { return engine->FindObjectOfType<PlayAreaLight>(); }
  // The yard beside the cracker, in a small offscreen picture of the scene.
  int YardBrightness() {
    fl::Screenshot shot(270, 480);
    EXPECT_TRUE(shot.Ok()) << shot.Error();
    shot.Render(*engine);
    fl::Camera camera;
    camera.SetScreenSize(shot.Width(), shot.Height());
    fl::Vec2 p = camera.WorldToScreen({260, Light()->groundY});
    fl::Rgba c = shot.At(static_cast<int>(p.x), static_cast<int>(p.y));
    return c.r + c.g + c.b;
  }
};

TEST_F(SceneLife, ABangLightsTheYardForAMomentAndFlashesAddUp) {
  for (bool twice : {false, true}) {
    SCOPED_TRACE(twice ? "two lights" : "one light");
    MakeEngine();
    Play(3);  // no hint over the yard
    ReplaceCracker(LitCracker(twice));
    Frames(2);
    ASSERT_NE(Light(), nullptr);
    int dark = YardBrightness();
    auto* cracker = Cracker<CrackerManage>();
    LightFuse();
    FramesUntil([&] { return cracker->explosion->ActiveSelf(); }, 120);
    EXPECT_EQ(Light()->LiveFlashes(), twice ? 2u : 1u);
    EXPECT_NEAR(Light()->Brightness(), twice ? 1.5f : 1.0f, 0.3f);
    int lit = YardBrightness();
    EXPECT_GT(lit, dark + 60) << "dark " << dark << ", lit " << lit;
    // Fading: dimmer at every look, gone within the flash's 0.9 s.
    float last = Light()->Brightness();
    for (int look = 0; look < 4; ++look) {
      Frames(12);
      EXPECT_LT(Light()->Brightness(), last);
      last = Light()->Brightness();
    }
    Frames(8);
    EXPECT_EQ(Light()->LiveFlashes(), 0u);
    EXPECT_LE(YardBrightness(), dark + 3);
  }
}

TEST_F(SceneLife, ABurstLightOutsideThePlayAreaDoesNothing) {
  MakeEngine();
  ASSERT_TRUE(engine->LoadSceneNow(scenes::kShowcase));
  fl::Object* o = engine->CreateObject("Bang");
  o->AddComponent<BurstLight>();  // shown at once, with no play area to light
  Frames(2);
  EXPECT_EQ(engine->FindObjectOfType<PlayAreaLight>(), nullptr);
}

TEST_F(SceneLife, TheBackdropFlickersWhileThePlayerWaits) {
  struct Case {
    const char* background;
    size_t atLeast;  // living lights on it
  };
  for (Case c :
       {Case{"1", 40}, Case{"2", 30}, Case{"3", 5}, Case{"4", 15}, Case{"5", 15}, Case{"6", 15}}) {
    SCOPED_TRACE(c.background);
    MakeEngine();
    Prefs().SetString(keys::CurrentBg, c.background);
    Prefs().SetString(keys::CurrentLighter, "Lighter1");
    Play(3);
    fl::Object* life = Ctrl()->Background->FindChild("Life");
    ASSERT_NE(life, nullptr);
    std::vector<Flicker*> lights;
    std::vector<float> authored;
    engine->ForEachObject([&](fl::Object& o) {
      if (auto* f = o.GetComponent<Flicker>()) lights.push_back(f);
    });
    ASSERT_GE(lights.size(), c.atLeast);
    std::vector<std::set<int>> seen(lights.size());
    std::vector<float> lo(lights.size(), 2.0f), hi(lights.size(), -1.0f);
    for (int frame = 0; frame < 150; ++frame) {
      Frames(1);
      for (size_t i = 0; i < lights.size(); ++i) {
        float a = lights[i]->Owner().GetComponent<fl::Graphic>()->color.a;
        seen[i].insert(static_cast<int>(a * 200));
        lo[i] = std::min(lo[i], a);
        hi[i] = std::max(hi[i], a);
      }
    }
    for (size_t i = 0; i < lights.size(); ++i) {
      SCOPED_TRACE(lights[i]->Owner().Name());
      EXPECT_GT(seen[i].size(), 5u);    // it moves, and not in a few jumps
      EXPECT_GT(hi[i] - lo[i], 0.05f);  // visibly
      EXPECT_LE(hi[i], 1.0f);
    }
  }
}

// Every cracker's turn, burst, rise and all: whatever the backdrop does (it rises behind a
// sky shot), it covers the whole canvas in every frame, so no black shows at an edge.
TEST_F(SceneLife, TheBackdropCoversTheCanvasInEveryFrameOfEveryTurn) {
  MakeEngine();
  std::vector<int> crackers;
  for (const CatalogueEntry& e : Catalogue(*engine).Entries())
    if (e.playable) crackers.push_back(e.number);
  fltest::LogCapture quiet;
  int moved = 0;
  for (int cracker : crackers) {
    MakeEngine();
    float worst = 0.0f;  // the widest gap at an edge, canvas units
    bool moves = false;
    AutoplayResult turn = Autoplay(*engine, cracker, 4000, 1.0f / 60.0f, [&](int64_t) {
      const fl::Transform& t = Ctrl()->Background->transform;
      fl::Vec2 low = t.LocalToWorld(t.RectMin()), high = t.LocalToWorld(t.RectMax());
      fl::Vec2 edge = fl::kCanvasSize * 0.5f;
      worst = std::max({worst, low.x + edge.x, low.y + edge.y, edge.x - high.x, edge.y - high.y});
      moves = moves || t.anchoredPosition != fl::Vec2{};
    });
    ASSERT_TRUE(turn.finished) << cracker;
    EXPECT_LE(worst, 0.01f) << "cracker " << cracker << ": " << worst << " units of black";
    moved += moves;
  }
  EXPECT_GT(moved, 0);  // the sky shots do move it
}

TEST_F(SceneLife, ThePanelPopsInAndCoinsFlyIntoTheCount) {
  Play(3);
  fl::Object* wellDone = Ctrl()->welldonePop.Get();  // hidden: not found by name yet
  fl::Object* panel = wellDone->FindChild("Panel");
  fl::Object* amount = panel->FindChild("Amount");
  auto* coins = wellDone->FindChild("Coins")->GetComponent<CoinFlight>();
  // The report comes from a delayed call, after the frame's animation step.
  Ctrl()->Invoke("TaskCompleted", 0.0f);
  std::vector<float> sizes;
  float biggestAmount = 1.0f;
  int landedBy = -1;
  for (int frame = 1; frame <= 60; ++frame) {
    Frames(1);
    sizes.push_back(panel->transform.localScale.x);
    biggestAmount = std::max(biggestAmount, amount->transform.localScale.x);
    if (landedBy < 0 && coins->Landed() == coins->count) landedBy = frame;
  }
  EXPECT_LT(sizes.front(), 0.7f);                                   // not cut in
  EXPECT_GT(*std::max_element(sizes.begin(), sizes.end()), 1.02f);  // a pop past its size
  EXPECT_FLOAT_EQ(sizes.back(), 1.0f);                              // and settled
  EXPECT_GT(biggestAmount, 1.05f);                                  // landings punch it
  EXPECT_FLOAT_EQ(amount->transform.localScale.x, 1.0f);
  EXPECT_GT(landedBy, 10);  // flying, not there at once
  EXPECT_LT(landedBy, 45);  // and all in while the panel is fresh
  EXPECT_FALSE(coins->Flying());
}

}  // namespace
