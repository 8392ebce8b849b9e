// The sky shot and the battery on documents made for each case, inside the real play area.

#include "platform/animation/Animator.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Image.h"
#include "play/SkyshotManage.h"
#include "state/GameState.h"
#include "tests/support/CrackerWorld.h"

namespace {

using nlohmann::json;

json Effect(const char* name) {
  return {{"name", name},
          {"components", {{{"type", "ParticleSystem"}, {"emitter", {{"rate", 10}}}}}}};
}

// A rocket: the root carries the trigger and the behaviour; the stage shrinks.
json SkyShotDoc() {
  return {
      {"name", "TestSky"},
      {"components",
       {{{"type", "BoxCollider2D"}, {"isTrigger", true}},
        {{"type", "SkyshotManage"},
         {"burnObj", "Fuse/Spark"},
         {"smoke", "Smoke"},
         {"body", "Stage/Body"},
         {"explosion", "Burst"},
         {"parentObj", "Stage"},
         {"fillImg", "Fuse"}}}},
      {"children",
       {{{"name", "Stage"}, {"children", {{{"name", "Body"}}}}},
        {{"name", "Fuse"},
         {"components", {{{"type", "Image"}, {"imageType", "Filled"}}}},
         {"children", {{{"name", "Spark"}, {"pos", {0, 150}}, {"children", {Effect("Sparks")}}}}}},
        Effect("Smoke"),
        {{"name", "Burst"}}}}};
}

class SkyShots : public fltest::CrackerWorld {};

TEST_F(SkyShots, RisesForAboutEightTenthsOfASecondThenBurstsAndReportsOneSkyShot) {
  PlayWith(SkyShotDoc());
  auto* sky = Cracker<SkyshotManage>();
  ASSERT_NE(sky, nullptr);
  auto* backdrop = Ctrl()->Background->GetComponent<fl::Animator>();
  fl::ParticleSystem* smoke = sky->smoke->GetComponent<fl::ParticleSystem>();
  EXPECT_FALSE(smoke->IsEmitting());
  EXPECT_FALSE(sky->explosion->ActiveSelf());

  sky->OnTriggerEnter2D(*Flame());
  EXPECT_EQ(FramesUntil([&] { return sky->loopOnce; }), 201);
  EXPECT_TRUE(smoke->IsEmitting());
  EXPECT_EQ(Count("StopString"), 0);  // the fuse loop sounds on through the rise

  int64_t burnt = Now();
  FramesUntil([&] { return sky->canDecrease; });
  EXPECT_EQ(Now() - burnt, 90);  // 1.5 s
  EXPECT_TRUE(backdrop->Enabled());

  // From a scale of 1 the scale vector's length goes from sqrt(3) to 0.1 sqrt(3) at 2 a
  // second: 47 frames of shrinking; the burst comes on the frame after.
  int64_t rise = Now();
  FramesUntil([&] { return sky->lpOnce; });
  EXPECT_EQ(Now() - rise, 48);
  EXPECT_LE(sky->parentObj->transform.localScale.x, 0.1f);
  EXPECT_GT(sky->parentObj->transform.localScale.x, 0.09f);
  int64_t burst = Now();
  EXPECT_EQ(FramesOf("StopString"), std::vector<int64_t>{burst});
  EXPECT_EQ(FramesOf("OnGroundExplode"), std::vector<int64_t>{burst});
  EXPECT_TRUE(sky->explosion->ActiveSelf());
  EXPECT_FALSE(sky->body->ActiveSelf());
  EXPECT_FALSE(sky->burnObj->ActiveSelf());

  FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(Now() - burst, 240);  // clrWait, 4 s
  EXPECT_EQ(FramesOf("OnSkyshot"), std::vector<int64_t>{burst + 120});
  EXPECT_EQ(Prefs().GetInt(keys::SkyShots), 1);
  EXPECT_EQ(Prefs().GetInt(keys::GroundShots), 0);
}

TEST_F(SkyShots, ALaterFlameContactReplaysTheSparksButNotTheFuseLoop) {
  PlayWith(SkyShotDoc());
  auto* sky = Cracker<SkyshotManage>();
  fl::ParticleSystem* sparks = sky->burnObj->GetComponentInChildren<fl::ParticleSystem>();
  EXPECT_FALSE(sparks->IsEmitting());
  sky->OnTriggerEnter2D(*Flame());
  EXPECT_TRUE(sparks->IsEmitting());
  sparks->Stop();
  Lighter()->decreaseAlfa = false;
  Frames(10);
  sky->OnTriggerEnter2D(*Flame());
  EXPECT_TRUE(sparks->IsEmitting());
  EXPECT_TRUE(Lighter()->decreaseAlfa);
  EXPECT_EQ(Count("OnStringBurn"), 1);
}

}  // namespace
