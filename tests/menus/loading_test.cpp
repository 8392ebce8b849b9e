// The loading screen: the bar's speed limit, the single hand-over to the home screen, and
// the spinning emblem.

#include <cmath>

#include "app/GameComponents.h"
#include "menus/Loader.h"
#include "menus/LoadingVectorRotator.h"
#include "platform/render/Image.h"
#include "state/SceneNames.h"
#include "tests/support/TestWorld.h"

namespace {

class LoadingScreen : public fltest::TestWorld {
 protected:
  void SetUp() override {
    MakeEngine(GameOptions());
    WriteAsset(std::string("scenes/") + scenes::kLoading + ".json",
               {{"objects",
                 {{{"name", "Bar"},
                   {"components",
                    {{{"type", "Image"}, {"imageType", "Filled"}, {"fillAmount", 0}},
                     {{"type", "Loader"}}}}},
                  {{"name", "Emblem"},
                   {"components", {{{"type", "LoadingVectorRotator"}, {"RotateSpeed", -90}}}}}}}});
    WriteAsset(std::string("scenes/") + scenes::kHome + ".json",
               {{"objects", {{{"name", "Home"}}}}});
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kLoading));
  }
};

TEST_F(LoadingScreen, BarFillsAtMostHalfItsLengthASecondAndOpensHomeOnceJustAfterFull) {
  const float dt = 1.0f / 60.0f;
  fl::Image* bar = engine->FindObject("Bar")->GetComponent<fl::Image>();
  float last = bar->FillAmount();
  double fullAt = -1;
  int frames = 0;
  while (engine->SceneName() == scenes::kLoading && frames < 60 * 60) {
    Frames(1, dt);
    ++frames;
    if (engine->SceneName() != scenes::kLoading) break;
    float now = bar->FillAmount();
    EXPECT_LE(now - last, 0.5f * dt + 1e-6f) << "frame " << frames;
    EXPECT_GE(now, last);
    if (now == 1.0f && fullAt < 0) fullAt = engine->GetTime().time;
    last = now;
  }
  ASSERT_GE(fullAt, 0) << "the bar never filled";
  EXPECT_EQ(engine->SceneName(), scenes::kHome);
  // Several seconds of loading, then the scene change 0.02 s after the bar showed full: on
  // the frame whose delayed calls first reach that moment.
  EXPECT_GT(fullAt, 2.0);
  EXPECT_NEAR(engine->GetTime().time, fullAt + 0.02, dt + 1e-6);
  EXPECT_EQ(engine->ScenesLoaded(), 2);
  Frames(30);
  EXPECT_EQ(engine->ScenesLoaded(), 2);
}

TEST_F(LoadingScreen, EmblemTurnsByItsSpeedTimesTheFrameTime) {
  fl::Object* emblem = engine->FindObject("Emblem");
  Frames(30, 0.02f);
  EXPECT_NEAR(emblem->transform.rotation, -90.0f * 30 * 0.02f, 1e-3f);
}

}  // namespace
