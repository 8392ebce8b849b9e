// The lighter in the real play area, driven by real pointer events.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device/Screenshot.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Image.h"
#include "play/CrackerManage.h"
#include "state/CrackerCatalogue.h"
#include "state/GameState.h"
#include "tests/support/GameWorld.h"

namespace {

class Lighters : public fltest::GameWorld {
 protected:
  // How bright each pixel of a 270 x 480 picture of the play area is when only the canvas
  // child `shown` is drawn, without particles: the pictures of what rests there.
  std::vector<uint8_t> Pictures(const std::string& shown) {
    fl::Object* canvas = engine->FindObject("Canvas");
    std::vector<std::pair<fl::Object*, bool>> active;
    for (size_t i = 0; i < canvas->ChildCount(); ++i) {
      fl::Object* child = canvas->Child(i);
      active.emplace_back(child, child->ActiveSelf());
      child->SetActive(child->Name() == shown);
    }
    std::vector<fl::ParticleSystem*> quiet;
    engine->ForEachObject([&](fl::Object& o) {
      if (auto* ps = o.GetComponent<fl::ParticleSystem>(); ps && ps->Enabled()) {
        ps->SetEnabled(false);
        quiet.push_back(ps);
      }
    });
    fl::Screenshot shot(270, 480);
    shot.Render(*engine);
    fl::Pixels picture = shot.Picture();
    std::vector<uint8_t> bright(270 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 270; ++x) {
        fl::Rgba c = picture.At(x, y);
        bright[y * 270 + x] = std::max({c.r, c.g, c.b});
      }
    for (auto* ps : quiet) ps->SetEnabled(true);
    for (auto& [child, was] : active) child->SetActive(was);
    return bright;
  }
  fl::Vec2 Screen(fl::Vec2 world) { return engine->MainCamera().WorldToScreen(world); }
  void Press(fl::Vec2 world) { engine->PostPointer(fl::PointerAction::Down, Screen(world)); }
  void Move(fl::Vec2 world) { engine->PostPointer(fl::PointerAction::Move, Screen(world)); }
  void Release(fl::Vec2 world) { engine->PostPointer(fl::PointerAction::Up, Screen(world)); }
  fl::Vec2 At() { return Lighter()->GetTransform().anchoredPosition; }
  fl::Vec2 WorldAt() { return Lighter()->GetTransform().WorldPosition(); }
  fl::ParticleSystem* FlameParticles() {
    return Lighter()->Owner().Child(0)->GetComponent<fl::ParticleSystem>();
  }
};

// Where the lighter rests, every lighter clears every cracker that is lit with it: nothing
// of one is drawn over the other (faint glows aside) before the player picks it up.
TEST_F(Lighters, AtRestNoLighterCoversACracker) {
  MakeEngine();
  std::vector<int> crackers;
  for (const CatalogueEntry& e : Catalogue(*engine).Entries())
    if (e.playable) crackers.push_back(e.number);
  std::vector<std::vector<uint8_t>> lighters;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(FL_SOURCE_ASSET_DIR) +
                                                               "/resources/Lighters")) {
    MakeEngine();
    Prefs().SetString(keys::CurrentBg, "1");
    names.push_back(entry.path().stem().string());
    Prefs().SetString(keys::CurrentLighter, names.back());
    Play(3, 10);  // a cracker without the hint, which would stretch over the stage
    lighters.push_back(Pictures("LighterParent"));
  }
  ASSERT_GE(lighters.size(), 8u);
  constexpr uint8_t kSeen = 24;  // brighter than the faintest glows
  for (int cracker : crackers) {
    MakeEngine();
    Play(cracker, 10);
    if (!Lighter() || !Lighter()->Owner().ActiveInHierarchy()) continue;  // played without it
    std::vector<uint8_t> stage = Pictures("CrackerParent");
    for (size_t l = 0; l < lighters.size(); ++l) {
      int both = 0;
      for (size_t i = 0; i < stage.size(); ++i) both += stage[i] > kSeen && lighters[l][i] > kSeen;
      EXPECT_EQ(both, 0) << "cracker " << cracker << " under " << names[l] << ": " << both
                         << " pixels";
    }
  }
}

TEST_F(Lighters, HintShowsForTheFirstTwoCrackersUntilTheFirstPress) {
  for (int cracker : {1, 2, 3, 40}) {
    MakeEngine();
    fltest::LogCapture quiet;  // crackers not made yet only log
    Play(cracker);
    fl::Object* hint = Lighter()->tutorialObj.Get();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->ActiveSelf(), cracker < 3) << cracker;
    Press(WorldAt());
    Frames(1);
    EXPECT_FALSE(hint->ActiveSelf());
    Release(WorldAt());
    Frames(5);
    EXPECT_FALSE(hint->ActiveSelf());
  }
}

// The hint's finger is a promise: pressing where it presses and sliding where it slides
// must light the cracker the hint is shown for, whichever lighter the player has.
TEST_F(Lighters, HintShowsTheGestureThatLightsTheFuse) {
  const fl::Vec2 fingertip{-15, 71};  // the glove's hot spot, from its centre
  std::vector<std::string> lighters;
  for (const auto& e : std::filesystem::directory_iterator(std::string(FL_SOURCE_ASSET_DIR) +
                                                           "/resources/Lighters"))
    lighters.push_back(e.path().stem().string());
  ASSERT_FALSE(lighters.empty());
  for (const std::string& lighter : lighters)
    for (int cracker : {1, 2}) {
      SCOPED_TRACE(lighter + " on cracker " + std::to_string(cracker));
      MakeEngine();
      Prefs().SetString(keys::CurrentBg, "1");
      Prefs().SetString(keys::CurrentLighter, lighter);
      Play(cracker);
      fl::Object* hint = Lighter()->tutorialObj.Get();
      ASSERT_TRUE(hint && hint->ActiveSelf());
      fl::Object* hand = hint->FindChild("Hand");
      ASSERT_NE(hand, nullptr);
      // Watch one round of the hint: where the finger comes down and how far it goes.
      fl::Vec2 from = hand->transform.WorldPosition(), to = from;
      for (int frame = 0; frame < 160; ++frame) {
        Frames(1);
        fl::Vec2 at = hand->transform.WorldPosition();
        if ((at - from).Magnitude() > (to - from).Magnitude()) to = at;
      }
      ASSERT_GT((to - from).Magnitude(), 100.0f);  // it slides, not only taps
      auto* fuse = Cracker<CrackerManage>();
      ASSERT_NE(fuse, nullptr);
      Press(from + fingertip);
      Frames(1);
      for (fl::Vec2 at = from + fingertip; at != to + fingertip;) {
        at = fl::MoveTowards(at, to + fingertip, 40.0f);
        Move(at);
        Frames(1);
      }
      Frames(2);
      EXPECT_TRUE(fuse->isHited);
    }
}

TEST_F(Lighters, DragKeepsTheGripPointAndTheFlameBurnsOnlyWhileHeld) {
  Play(1);
  fl::Vec2 home = WorldAt();
  fl::Vec2 grip = home + fl::Vec2{60, -30};
  Press(grip);
  Frames(1);
  EXPECT_TRUE(FlameParticles()->IsEmitting());
  Move(grip + fl::Vec2{-200, -100});
  Frames(1);
  EXPECT_EQ(WorldAt(), (home + fl::Vec2{-200, -100}));
  Release(grip + fl::Vec2{-200, -100});
  Frames(1);
  EXPECT_FALSE(FlameParticles()->IsEmitting());
}

TEST_F(Lighters, GlidesHomeFiftyUnitsAFrameAndAPressStopsTheGlide) {
  Play(1);
  fl::Vec2 nativePos = Lighter()->nativePos;
  fl::Vec2 grip = WorldAt();
  Press(grip);
  Move(grip + fl::Vec2{-120, 0});
  Frames(1);
  Release(grip + fl::Vec2{-120, 0});
  std::vector<float> left;
  for (int i = 0; i < 4; ++i) {
    Frames(1);
    left.push_back(nativePos.x - At().x);
  }
  // The release and the first step of the glide share a frame: 120 → 70 → 20 → 0.
  EXPECT_EQ(left, (std::vector<float>{70, 20, 0, 0}));

  Press(WorldAt());
  Move(WorldAt() + fl::Vec2{-300, 0});
  Frames(1);
  Release(WorldAt());
  Frames(1);
  fl::Vec2 gliding = At();
  Press(WorldAt());
  Frames(3);
  EXPECT_EQ(At(), gliding);  // held again: the glide stands still
}

TEST_F(Lighters, FlameStillLightsTheFuseWhileTheLighterGlidesHome) {
  Play(1);
  auto* fuse = Cracker<CrackerManage>();
  fl::Vec2 home = Flame()->Owner().transform.WorldPosition();
  fl::Vec2 at = fuse->Owner().transform.WorldPosition();
  // Round the cracker to a point beyond it, so the way home leads over the fuse.
  fl::Vec2 beyond = at + (at - home) * 0.6f;
  DragFlameTo({beyond.x - 400, home.y});
  DragFlameTo({beyond.x - 400, beyond.y});
  DragFlameTo(beyond);
  ASSERT_FALSE(fuse->isHited);
  LiftFinger();
  int frames = FramesUntil([&] { return fuse->isHited; }, 30);
  EXPECT_TRUE(fuse->isHited);
  EXPECT_GT(frames, 1);  // lit on the way, not where it was let go
  EXPECT_FALSE(FlameParticles()->IsEmitting());
  EXPECT_TRUE(Lighter()->decreaseAlfa);
}

TEST_F(Lighters, FadesOutAfterIgnitionAndIsGoneOnTheThirtyFourthFrame) {
  Play(1);
  Press(WorldAt());
  Frames(1);
  Lighter()->decreaseAlfa = true;  // what a cracker does when the flame reaches its fuse
  fl::Ref<LighterManage> lighter(Lighter());
  fl::ParticleSystem* flame = FlameParticles();
  Frames(1);
  EXPECT_FALSE(flame->IsEmitting());
  for (int frame = 2; frame <= 33; ++frame) Frames(1);
  EXPECT_TRUE(lighter->Owner().ActiveSelf());
  EXPECT_NEAR(lighter->Owner().GetComponent<fl::Image>()->color.a, 0.01f, 1e-4);
  Frames(1);
  EXPECT_FALSE(lighter->Owner().ActiveSelf());
}

}  // namespace
