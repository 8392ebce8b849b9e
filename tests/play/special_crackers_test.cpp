// The alien launcher and the cap gun on documents made for each case, inside the real
// play area, played through the real pointer path.

#include "platform/animation/Animator.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "play/AllienExplode.h"
#include "state/GameState.h"
#include "tests/support/CrackerWorld.h"

namespace {

using nlohmann::json;

json Particles(const char* name) {
  return {{"name", name},
          {"components", json::array({{{"type", "ParticleSystem"}, {"emitter", {{"rate", 10}}}}})}};
}

// A craft on a stage of scale 1, with its launch button beside it.
json AlienDoc() {
  return {
      {"name", "TestAlien"},
      {"children",
       {{{"name", "Stage"},
         {"children",
          json::array(
              {{{"name", "Craft"},
                {"components", json::array({{{"type", "AllienExplode"},
                                             {"greenSprite", "crackers/alien_button_green"},
                                             {"redSprite", "crackers/alien_button_red"},
                                             {"aButton", "Launch"},
                                             {"selfFlotters", "Stage/Craft/Floaters"},
                                             {"novaObj", "Stage/Craft/Nova"},
                                             {"MagicalDust", "Stage/Craft/Dust"},
                                             {"explodeObj", "Warp"},
                                             {"shadow", "Shadow"},
                                             {"hand", "Hand"}}})},
                {"children", {Particles("Floaters"), Particles("Nova"), Particles("Dust")}}}})}},
        {{"name", "Warp"}},
        {{"name", "Shadow"}},
        {{"name", "Hand"}},
        {{"name", "Launch"},
         {"pos", {300, 0}},
         {"components", {{{"type", "Image"}}, {{"type", "Button"}}}}}}}};
}

bool Emitting(const fl::Ref<fl::Object>& o) {
  auto* ps = o ? o->GetComponent<fl::ParticleSystem>() : nullptr;
  return ps && ps->IsEmitting();
}

class SpecialCrackers : public fltest::CrackerWorld {};

TEST_F(SpecialCrackers, AlienLaunchesOnceForTwoClicksAfterFiftyTwoFramesOfShrinking) {
  PlayWith(AlienDoc());
  auto* alien = Cracker<AllienExplode>();
  ASSERT_NE(alien, nullptr);
  auto* backdrop = Ctrl()->Background->GetComponent<fl::Animator>();
  EXPECT_EQ(Lighter(), nullptr);  // put away: the alien is not lit
  EXPECT_FALSE(backdrop->Enabled());
  EXPECT_TRUE(Emitting(alien->selfFlotters));
  EXPECT_FALSE(Emitting(alien->MagicalDust));
  auto* button = alien->aButton->Owner().GetComponent<fl::Image>();
  EXPECT_EQ(button->sprite.Name(), "crackers/alien_button_red");
  EXPECT_EQ(alien->aButton->Owner().transform.size, button->sprite.NativeSize());

  ASSERT_TRUE(Tap("Launch"));
  int64_t clicked = Now();
  EXPECT_EQ(button->sprite.Name(), "crackers/alien_button_green");
  EXPECT_FALSE(alien->hand->ActiveSelf());
  EXPECT_TRUE(Emitting(alien->MagicalDust));
  Frames(10);
  ASSERT_TRUE(Tap("Launch"));  // a second, quick click

  FramesUntil([&] { return Emitting(alien->novaObj); });
  EXPECT_EQ(Now() - clicked, 90);  // 1.5 s
  FramesUntil([&] { return alien->canDecrease; });
  EXPECT_EQ(Now() - clicked, 120);
  EXPECT_TRUE(backdrop->Enabled());
  EXPECT_FALSE(Emitting(alien->MagicalDust));
  // From (1, 1, 1) to (0.1, 0.1, 0.1) is 0.9 sqrt(3) = 1.559: 51 steps of 0.03, then it
  // lands on the 52nd.
  int shrinking = FramesUntil([&] { return alien->loopOnce; });
  EXPECT_EQ(shrinking, 52);
  EXPECT_EQ(alien->parentObj->transform.localScale.x, 0.1f);

  FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(FramesOf("OnAllienThrow").size(), 1u);
  EXPECT_EQ(FramesOf("OnAllienThrow")[0], clicked + 120 + 52 + 24);  // 0.4 s later
  EXPECT_EQ(Count("OnAllienTap"), 2);
  EXPECT_EQ(Now() - FramesOf("OnAllienThrow")[0], 120);  // the report 2 s after the launch
  EXPECT_TRUE(alien->explodeObj->ActiveSelf());
  EXPECT_FALSE(alien->shadow->ActiveSelf());
  EXPECT_GT(alien->Owner().transform.WorldPosition().y, 960.0f);  // thrown out of view
  Frames(300);
  size_t launches = FramesOf("OnAllienThrow").size();
  EXPECT_EQ(launches, 1u);
  for (const char* k : {keys::GroundShots, keys::SkyShots, keys::MultiSkyShots})
    EXPECT_EQ(Prefs().GetInt(k), 0) << k;
}

}  // namespace
