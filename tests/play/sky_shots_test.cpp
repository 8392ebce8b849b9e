// The sky shot and the battery on documents made for each case, inside the real play area.

#include "platform/animation/Animator.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Image.h"
#include "play/SkyshotManage.h"
#include "play/StringBurn.h"
#include "state/GameState.h"
#include "tests/support/CrackerWorld.h"

namespace {

using nlohmann::json;

// A rocket: the root carries the trigger and the behaviour; the stage shrinks.
json SkyShotDoc() {
  // The paths in the behaviour start below the root, so "Stage/Body" is the Body under Stage. The
  // Sparks node lies under Spark, which makes it the particle system found by searching the
  // children of burnObj.
  return {{"name", "TestSky"},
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
             {"children",
              {{{"name", "Spark"},
                {"pos", {0, 150}},
                {"children", json::array({fltest::EffectNode("Sparks")})}}}}},
            fltest::EffectNode("Smoke"),
            {{"name", "Burst"}}}}};
}

// A battery of `shots` sub-shots, each a picture whose first child is its burst; the
// battery's own second child is a wrapper.
json BatteryDoc(int shots, json flags = json::object()) {
  // Tubes and Lift are siblings: bodyParent holds the sub-shots themselves, while parentObj is a
  // separate, empty object.
  json behaviour = {{"type", "StringBurn"}, {"burnObj", "Fuse/Spark"}, {"smoke", "Smoke"},
                    {"parentObj", "Lift"},  {"bodyParent", "Tubes"},   {"fillImg", "Fuse"}};
  // The flags are merged over the defaults, so a case can add a field such as antiSequence or
  // replace one without a document of its own.
  behaviour.update(flags);
  json tubes = json::array();
  // Names count from 1 and child indices from 0: Tube3 is Child(2) of Tubes.
  for (int i = 1; i <= shots; ++i)
    tubes.push_back({{"name", "Tube" + std::to_string(i)},
                     {"components", {{{"type", "Image"}}}},
                     {"children", {{{"name", "Burst"}}}}});
  return {{"name", "TestBattery"},
          {"components", {{{"type", "BoxCollider2D"}, {"isTrigger", true}}, behaviour}},
          {"children",
           {{{"name", "Box"}},
            {{"name", "Wrapper"}},
            {{"name", "Tubes"}, {"children", tubes}},
            {{"name", "Fuse"},
             {"components", {{{"type", "Image"}, {"imageType", "Filled"}}}},
             {"children", {{{"name", "Spark"}, {"pos", {0, 150}}}}}},
            fltest::EffectNode("Smoke"),
            {{"name", "Lift"}}}}};
}

// Times in these tests are differences of Now(), which counts frames at 60 a second: 90 is 1.5 s
// and 240 is 4 s.
class SkyShots : public fltest::CrackerWorld {
 protected:
  // Lights the battery, played as cracker `cracker`, and runs until its first sub-shot
  // has burst.
  StringBurn* LightBattery(const json& doc, int cracker = 1) {
    PlayWith(doc);
    // The cracker number is set before the fuse is lit, so the whole burn runs under it.
    Game().StoreController.selectedItem = cracker;
    auto* battery = Cracker<StringBurn>();
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // pointer. The failure is recorded here, and callers must assert on the result before using
    // it.
    EXPECT_NE(battery, nullptr);
    if (!battery) return nullptr;
    LightFuse();
    // Returning on the frame lpOnce turns true lets callers take Now() straight away as the frame
    // of the first burst.
    FramesUntil([&] { return battery->lpOnce; });
    return battery;
  }
  // `tube` counts from 1 like the names, so tube 3 reads Child(2), and Child(0) below it is the
  // Burst node.
  bool BurstShown(StringBurn* battery, int tube) {
    return battery->bodyParent->Child(tube - 1)->Child(0)->ActiveSelf();
  }
};

TEST_F(SkyShots, RisesForAboutEightTenthsOfASecondThenBurstsAndReportsOneSkyShot) {
  PlayWith(SkyShotDoc());
  auto* sky = Cracker<SkyshotManage>();
  ASSERT_NE(sky, nullptr);
  auto* backdrop = Ctrl()->Background->GetComponent<fl::Animator>();
  fl::ParticleSystem* smoke = sky->smoke->GetComponent<fl::ParticleSystem>();
  EXPECT_FALSE(smoke->IsEmitting());
  EXPECT_FALSE(sky->explosion->ActiveSelf());

  LightFuse();
  FramesUntil([&] { return sky->loopOnce; });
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
  // A step is 2/60 = 0.033 of length. After 47 steps the length is 1.732 - 1.567 = 0.165, which is
  // a scale of about 0.095: just past 0.1, hence a range and not an exact value.
  EXPECT_LE(sky->parentObj->transform.localScale.x, 0.1f);
  EXPECT_GT(sky->parentObj->transform.localScale.x, 0.09f);
  int64_t burst = Now();
  // Comparing the whole list checks two things at once: that the sound came on the frame of the
  // burst and that it came only once.
  EXPECT_EQ(FramesOf("StopString"), std::vector<int64_t>{burst});
  EXPECT_EQ(FramesOf("OnGroundExplode"), std::vector<int64_t>{burst});
  EXPECT_TRUE(sky->explosion->ActiveSelf());
  EXPECT_FALSE(sky->body->ActiveSelf());
  EXPECT_FALSE(sky->burnObj->ActiveSelf());

  FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(Now() - burst, 240);  // clrWait, 4 s
  // The sky-burst sound follows 2 s after the burst, halfway through the wait for the report.
  EXPECT_EQ(FramesOf("OnSkyshot"), std::vector<int64_t>{burst + 120});
  EXPECT_EQ(Prefs().GetInt(keys::SkyShots), 1);
  EXPECT_EQ(Prefs().GetInt(keys::GroundShots), 0);
}

TEST_F(SkyShots, ALaterFlameContactReplaysTheSparksButNotTheFuseLoop) {
  PlayWith(SkyShotDoc());
  auto* sky = Cracker<SkyshotManage>();
  fl::ParticleSystem* sparks = sky->burnObj->GetComponentInChildren<fl::ParticleSystem>();
  EXPECT_FALSE(sparks->IsEmitting());
  LightFuse();
  EXPECT_TRUE(sparks->IsEmitting());
  // Stopped by hand, so that sparks seen at the end can only come from the second contact. The
  // flag on the next line is cleared for the same reason.
  sparks->Stop();
  Lighter()->decreaseAlfa = false;
  fl::Vec2 fuse = sky->Owner().transform.WorldPosition();
  DragFlameTo(fuse + fl::Vec2{-300, 0}, 100.0f);  // off the trigger and back
  DragFlameTo(fuse, 100.0f);
  Frames(1);
  EXPECT_TRUE(sparks->IsEmitting());
  EXPECT_TRUE(Lighter()->decreaseAlfa);
  EXPECT_EQ(Count("OnStringBurn"), 1);
}

TEST_F(SkyShots, BatteryInReverseBurstsItsLastSubShotFirstAndReportsAfterTheLast) {
  StringBurn* battery = LightBattery(BatteryDoc(3, {{"antiSequence", true}}));
  ASSERT_NE(battery, nullptr);
  EXPECT_EQ(FramesOf("StopString").size(), 1u);  // at the end of the fuse, not at a burst
  // The fuse loop ended more than 1.5 s before the first burst, which rules out a stop tied to the
  // burst itself.
  EXPECT_LT(FramesOf("StopString")[0], Now() - 90);
  int64_t first = Now();
  EXPECT_TRUE(BurstShown(battery, 3));
  EXPECT_FALSE(BurstShown(battery, 2));
  Frames(12);  // 0.2 s
  EXPECT_TRUE(BurstShown(battery, 2));
  EXPECT_FALSE(BurstShown(battery, 1));
  Frames(12);
  EXPECT_TRUE(BurstShown(battery, 1));
  EXPECT_EQ(FramesOf("OnStaticExplode"), (std::vector<int64_t>{first, first + 12, first + 24}));
  EXPECT_FALSE(battery->burnObj->ActiveSelf());
  FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(Now() - first, 264);  // 2 x 0.2 s + clrWait, 4 s
  // Three bursts still make one report, under the multi-shot key and not the single one.
  EXPECT_EQ(Prefs().GetInt(keys::MultiSkyShots), 1);
  EXPECT_EQ(Prefs().GetInt(keys::SkyShots), 0);
}

TEST_F(SkyShots, CrackersSixtyAndSixtyOneFollowEverySubShotWithFourMoreBangs) {
  struct Case {
    int cracker;
    int bangsPerShot;
  };
  // Crackers 59 and 62 are the neighbours on either side, so a range one number too wide fails
  // here.
  for (Case c : {Case{60, 5}, Case{61, 5}, Case{59, 1}, Case{62, 1}}) {
    SCOPED_TRACE(c.cracker);
    // Each case needs its own engine, because the exact counts below hold only if no sounds carry
    // over from the case before.
    MakeEngine();
    ASSERT_NE(LightBattery(BatteryDoc(2), c.cracker), nullptr);
    int64_t first = Now();
    // The second sub-shot starts at 12, its fifth bang comes at 252 and the sound of that one at
    // 372, so 480 frames cover everything and would also show a bang too many.
    Frames(60 * 8);  // past the last chain's last sky-burst sound
    EXPECT_EQ(Count("OnStaticExplode"), 2 * c.bangsPerShot);
    EXPECT_EQ(Count("OnSkyshot"), 2 * c.bangsPerShot);
    if (c.bangsPerShot == 5) {
      std::vector<int64_t> bangs = FramesOf("OnStaticExplode");
      EXPECT_EQ(bangs.back(), first + 12 + 240);  // the second sub-shot's fifth, 4 s later
      EXPECT_EQ(FramesOf("OnSkyshot").back(), bangs.back() + 120);
    }
  }
}

TEST_F(SkyShots, DestroyingSubShotsTakesTheirPicturesButNotTheirBursts) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy);
    MakeEngine();
    StringBurn* battery = LightBattery(BatteryDoc(2, {{"DestroySubCracker", destroy}}));
    ASSERT_NE(battery, nullptr);
    fl::Object* tube = battery->bodyParent->Child(0);
    // Only the Image component is switched off. The tube object must stay active, because its
    // burst is a child and would vanish with it.
    EXPECT_EQ(tube->GetComponent<fl::Image>()->Enabled(), !destroy);
    EXPECT_TRUE(tube->ActiveSelf());
    EXPECT_TRUE(BurstShown(battery, 1));
    EXPECT_EQ(battery->Owner().FindChild("Wrapper")->ActiveSelf(), !destroy);
    // The second tube has not burst yet on this frame, so it keeps its picture in both cases.
    EXPECT_TRUE(battery->bodyParent->Child(1)->GetComponent<fl::Image>()->Enabled());
  }
}

TEST_F(SkyShots, ABatteryOfOneReportsFromItsOnlySubShotAndKeepsItsSpark) {
  StringBurn* battery = LightBattery(BatteryDoc(1));
  ASSERT_NE(battery, nullptr);
  int64_t first = Now();
  // This differs from the battery of three, whose spark is hidden by the time its last sub-shot
  // has burst.
  EXPECT_TRUE(battery->burnObj->ActiveSelf());
  EXPECT_FALSE(battery->IsInvoking("ExplodeHere"));
  FramesUntil([&] { return Ctrl()->Completed(); });
  // With a single sub-shot there is no 0.2 s spacing to add, so the report comes exactly 4 s after
  // the burst.
  EXPECT_EQ(Now() - first, 240);
}

}  // namespace
