// The alien launcher and the cap gun on documents made for each case, inside the real
// play area, played through the real pointer path.

#include "platform/animation/Animator.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Button.h"
#include "platform/render/Image.h"
#include "play/AllienExplode.h"
#include "play/GunShot.h"
#include "play/PlayAreaLight.h"
#include "state/GameState.h"
#include "tests/support/CrackerWorld.h"

namespace {

using nlohmann::json;

// A craft on a stage of scale 1, with its launch button beside it.
json AlienDoc() {
  return {
      {"name", "TestAlien"},
      {"children",
       {{{"name", "Stage"},
         {"children",
          json::array({{{"name", "Craft"},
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
                        {"children",
                         {fltest::EffectNode("Floaters"), fltest::EffectNode("Nova"),
                          fltest::EffectNode("Dust")}}}})}},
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

// A gun with a roll of six pictures: five caps.
json GunDoc() {
  return {
      {"name", "TestGun"},
      {"children",
       json::array({{{"name", "Gun"},
                     {"size", {300, 200}},
                     {"components",
                      {{{"type", "Image"}, {"sprite", "crackers/coin"}},
                       {{"type", "Animator"}},
                       {{"type", "BoxCollider2D"}},
                       {{"type", "GunShot"},
                        {"roll",
                         {"crackers/note", "crackers/feather", "crackers/spark",
                          "crackers/star_lit", "crackers/star_dormant", "crackers/coin_tilted"}},
                        {"triggeredSprite", "crackers/note_curled"}}}},
                     {"children",
                      {{{"name", "String"}, {"components", json::array({{{"type", "Image"}}})}},
                       fltest::EffectNode("MuzzleFire"),
                       {{"name", "PlayBtn"}}}}}})}};
}

class SpecialCrackers : public fltest::CrackerWorld {
 protected:
  // The finger down on (and later up from) the middle of `o`, through the input path.
  void Press(const fl::Object& o) {
    at_ = engine->MainCamera().WorldToScreen(o.transform.WorldPosition());
    engine->PostPointer(fl::PointerAction::Down, at_);
    Frames(1);
  }
  void Release() {
    engine->PostPointer(fl::PointerAction::Up, at_);
    Frames(1);
  }
  fl::Vec2 at_{};
};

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

TEST_F(SpecialCrackers, GunFiresWhileHeldEveryDelayUntilTheRollIsUsedUp) {
  PlayWith(GunDoc());
  auto* gun = Cracker<GunShot>();
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(Lighter(), nullptr);             // put away: the gun is not lit
  EXPECT_TRUE(gun->handAnim->ActiveSelf());  // "GunHand" is 0 on a fresh device
  auto* roll = gun->String->GetComponent<fl::Image>();
  auto* picture = gun->Owner().GetComponent<fl::Image>();

  // Held for 0.9 s: shots at 0.0, 0.4 and 0.8 s, each banging 0.15 s after its start.
  Press(gun->Owner());
  int64_t pressed = Now();
  EXPECT_EQ(picture->sprite, gun->triggeredSprite);
  EXPECT_FALSE(gun->handAnim->ActiveSelf());
  EXPECT_EQ(Prefs().GetInt(keys::GunHand), 1);
  Frames(53);
  Release();
  Frames(120);
  EXPECT_EQ(FramesOf("OnGun"), (std::vector<int64_t>{pressed + 9, pressed + 33, pressed + 57}));
  EXPECT_EQ(roll->sprite, gun->roll[3]);
  EXPECT_EQ(picture->sprite, gun->unTriggeredSprite);
  EXPECT_EQ(gun->Owner().ChildCount(), 3u);  // the muzzle flashes' copies are gone again

  // A tap fires exactly one; then held, the last two caps and nothing more.
  ASSERT_TRUE(Tap("Gun"));
  Frames(30);
  EXPECT_EQ(Count("OnGun"), 4);
  Press(gun->Owner());
  Frames(40);
  Release();
  EXPECT_EQ(Count("OnGun"), 5);
  EXPECT_EQ(roll->sprite, gun->roll[5]);
  int64_t last = FramesOf("OnGun").back();
  ASSERT_TRUE(Tap("Gun"));  // the roll is used up
  FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(Now() - last, 90);  // 1.5 s after the last cap's bang
  EXPECT_EQ(Count("OnGun"), 5);
  EXPECT_EQ(gun->shotCount, 5);
  EXPECT_EQ(Prefs().GetInt(keys::GroundShots), 1);
  size_t reports = 0;
  for (const auto& c : sounds) reports += c.op == "OnCrowd";
  EXPECT_EQ(reports, 1u);
}

// Taps quicker than the bang that follows each shot: every cap bangs once, its own picture
// of the roll shows, and the turn is reported, counted and paid once.
TEST_F(SpecialCrackers, QuickTapsOnTheGunPayTheTurnOnce) {
  for (int gapFrames : {0, 3, 5, 7}) {  // a tap takes two frames: 33 ms to 150 ms apart
    SCOPED_TRACE("frames between taps: " + std::to_string(gapFrames));
    MakeEngine();
    PlayWith(GunDoc());
    auto* gun = Cracker<GunShot>();
    ASSERT_NE(gun, nullptr);
    for (int tap = 0; tap < 8; ++tap) {
      ASSERT_TRUE(Tap("Gun"));
      Frames(gapFrames);
    }
    Frames(300);
    EXPECT_EQ(Count("OnGun"), 5);
    EXPECT_EQ(gun->String->GetComponent<fl::Image>()->sprite, gun->roll[5]);
    EXPECT_EQ(Count("OnCrowd"), 1);
    EXPECT_EQ(Prefs().GetInt(keys::GroundShots), 1);
    EXPECT_EQ(Prefs().GetInt(keys::Rupees), 100);
  }
}

TEST_F(SpecialCrackers, GunHintShowsOnlyUntilTheFirstPressOnThisDevice) {
  PlayWith(GunDoc());
  ASSERT_TRUE(Tap("Gun"));
  MakeEngine(/*freshData=*/false);  // the game starts again on the same store
  PlayWith(GunDoc());
  EXPECT_FALSE(Cracker<GunShot>()->handAnim->ActiveSelf());
}

TEST_F(SpecialCrackers, GunLightsTheYardAtEveryShotButNotWhenItArrives) {
  Play(56, 10);  // the game's own gun, whose muzzle flash carries a light
  auto* light = engine->FindObjectOfType<PlayAreaLight>();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->LiveFlashes(), 0u);
  ASSERT_TRUE(Tap("Gun"));
  Frames(9);  // the bang, 0.15 s after the shot
  EXPECT_EQ(light->LiveFlashes(), 1u);
}

}  // namespace
