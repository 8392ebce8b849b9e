// The fuse-and-burst crackers on documents made for each case, inside the real play area,
// lit the way a player lights them: the lighter dragged until its flame touches the fuse.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "play/ChickenControl.h"
#include "play/CrackerManage.h"
#include "play/MoneyThrower.h"
#include "play/VIPCracker.h"
#include "state/GameState.h"
#include "tests/support/GameWorld.h"

namespace {

using nlohmann::json;

// A cracker root with a body picture, a fuse carrying `behaviour` and a marker at `marker`,
// plus whatever else the case needs.
json CrackerDoc(json behaviour, fl::Vec2 marker = {0, 150}, float fill = 1.0f,
                json extra = json::array()) {
  json children = {
      {{"name", "Body"}, {"components", {{{"type", "Image"}}}}},
      {{"name", "Fuse"},
       {"size", {24, 150}},
       {"components",
        {{{"type", "Image"},
          {"imageType", "Filled"},
          {"fillMethod", "Vertical"},
          {"fillAmount", fill}},
         {{"type", "BoxCollider2D"}, {"isTrigger", true}},
         behaviour}},
       {"children", {{{"name", "Spark"}, {"pos", {marker.x, marker.y}}}}}},
      {{"name", "Boom"}, {"active", false}},
  };
  for (auto& e : extra) children.push_back(e);
  return {{"name", "TestCracker"}, {"children", children}};
}

class FuseCrackers : public fltest::GameWorld {
 protected:
  // Whether the main source or an overflow voice is playing `clip`.
  bool Sounding(const fl::AudioClip& clip) {
    fl::Object& self = Sound()->Owner();
    std::vector<fl::AudioSource*> sources{Sound()->aSource.Get()};
    for (size_t i = 0; i < self.ChildCount(); ++i)
      sources.push_back(self.Child(i)->GetComponent<fl::AudioSource>());
    return std::any_of(sources.begin(), sources.end(),
                       [&](fl::AudioSource* s) { return s && s->clip == clip && s->IsPlaying(); });
  }
};

TEST_F(FuseCrackers, GaugeLandsExactlyOnZeroAndTheMarkerOnTheFuseEnd) {
  struct Case {
    float fill;
    fl::Vec2 marker;
    int burntFrame;  // burning frame on which the fuse counts as burnt
  };
  // In 32-bit floats a full gauge is a tiny remainder after 200 steps of 0.005.
  for (Case c :
       {Case{1.0f, {-40, 120}, 201}, Case{0.003f, {-40, 120}, 1}, Case{1.0f, {0, 150}, 201}}) {
    MakeEngine();
    Play(1);
    sounds.clear();
    ReplaceCracker(
        CrackerDoc({{"type", "CrackerManage"}, {"burnObj", "Fuse/Spark"}, {"explosion", "Boom"}},
                   c.marker, c.fill));
    Frames(2);
    auto* cracker = Cracker<CrackerManage>();
    ASSERT_NE(cracker, nullptr);
    fl::Object* spark = cracker->burnObj.Get();
    fl::Object* boom = cracker->explosion.Get();
    // Burning frames counted from the one whose contact lit the fuse (its update burns).
    int frame = 0;
    int64_t burntAt = -1, boomAt = -1;
    afterFrame = [&] {
      int64_t now = engine->GetTime().frameCount;
      if (boomAt < 0 && boom->ActiveSelf()) boomAt = now;
      if (!cracker->isHited || burntAt >= 0) return;
      ++frame;
      if (cracker->loopOnce) burntAt = now;
      if (frame == 100 && c.fill == 1.0f) {
        EXPECT_NEAR(spark->transform.anchoredPosition.x, c.marker.x / 2, 0.01f);
        EXPECT_NEAR(spark->transform.anchoredPosition.y, c.marker.y / 2, 0.01f);
      }
      if (frame == c.burntFrame - 1) {
        EXPECT_GT(cracker->fillImg->FillAmount(), 0.0f);
      }
    };
    LightFuse();
    FramesUntil([&] { return boomAt >= 0; }, 400);
    afterFrame = nullptr;
    EXPECT_EQ(frame, c.burntFrame) << "fill " << c.fill;
    EXPECT_EQ(cracker->fillImg->FillAmount(), 0.0f);
    EXPECT_EQ(spark->transform.anchoredPosition, fl::Vec2(0, 0));
    // The burst comes 0.6 s (36 frames) after the fuse has burnt.
    EXPECT_EQ(boomAt - burntAt, 36);
    EXPECT_FALSE(spark->ActiveSelf());
  }
}

TEST_F(FuseCrackers, SecondFlameContactRepeatsOnlyTheVisiblePart) {
  Play(1);
  ReplaceCracker(
      CrackerDoc({{"type", "CrackerManage"}, {"burnObj", "Fuse/Spark"}, {"explosion", "Boom"}}));
  Frames(2);
  auto* cracker = Cracker<CrackerManage>();
  fltest::LogCapture logs;
  sounds.clear();
  LightFuse();
  ASSERT_TRUE(cracker->isHited);
  // Away and back while the lighter is still fading: a second contact.
  fl::Vec2 fuse = cracker->Owner().transform.WorldPosition();
  DragFlameTo(fuse + fl::Vec2{-200, 0}, 100.0f);
  cracker->burnObj->SetActive(false);
  DragFlameTo(fuse, 100.0f);
  EXPECT_TRUE(cracker->burnObj->ActiveSelf());  // the visible part comes again
  EXPECT_TRUE(Lighter()->decreaseAlfa);
  LiftFinger();
  FramesUntil([&] { return Ctrl()->Completed(); });
  Frames(200);
  EXPECT_EQ(Count("OnStringBurn"), 1);
  EXPECT_EQ(Count("OnGroundExplode"), 1);
  EXPECT_EQ(Count("OnCrowd"), 1);
  EXPECT_EQ(Prefs().GetInt(keys::GroundShots), 1);
  size_t reports = std::count_if(logs.lines.begin(), logs.lines.end(),
                                 [](auto& l) { return l.text == "Task Completed.."; });
  EXPECT_EQ(reports, 1u);
}

TEST_F(FuseCrackers, StringBombBurstsWithItsOwnSoundAndCountsAsGround) {
  for (bool sutli : {false, true}) {
    MakeEngine();
    sounds.clear();
    Play(1);
    ReplaceCracker(CrackerDoc({{"type", "CrackerManage"},
                               {"burnObj", "Fuse/Spark"},
                               {"explosion", "Boom"},
                               {"isSutli", sutli}}));
    Frames(2);
    LightFuse();
    FramesUntil([&] { return Ctrl()->Completed(); });
    EXPECT_EQ(Count("OnSutliBombExplode"), sutli ? 1 : 0);
    EXPECT_EQ(Count("OnGroundExplode"), sutli ? 0 : 1);
    EXPECT_EQ(Prefs().GetInt(keys::GroundShots), 1);
  }
}

TEST_F(FuseCrackers, ContactsFromAnythingButTheFlameAreIgnored) {
  Play(1);
  ReplaceCracker(
      CrackerDoc({{"type", "CrackerManage"}, {"burnObj", "Fuse/Spark"}, {"explosion", "Boom"}}));
  Frames(2);
  auto* cracker = Cracker<CrackerManage>();
  // The lighter's body (not tagged) over the fuse, its flame far off to the left.
  fl::Vec2 fuse = cracker->Owner().transform.WorldPosition();
  fl::Vec2 flame = Flame()->Owner().transform.WorldPosition();
  fl::Vec2 body = Lighter()->GetTransform().WorldPosition();
  DragFlameTo(fuse + (flame - body) + fl::Vec2{-150, 0});
  Frames(5);
  EXPECT_FALSE(cracker->isHited);
  EXPECT_EQ(Count("OnStringBurn"), 0);
  EXPECT_FALSE(Lighter()->decreaseAlfa);
}

TEST_F(FuseCrackers, MoneyThrowerStopsCoinsButLetsNotesRunOut) {
  for (bool notes : {false, true}) {
    MakeEngine();
    sounds.clear();
    Play(1);
    json extra = {{{"name", "Coins"}}, {{"name", "Final"}}, {{"name", "Pre"}}};
    ReplaceCracker(CrackerDoc({{"type", "MoneyThrower"},
                               {"burnObj", "Fuse/Spark"},
                               {"explosion", "Boom"},
                               {"body", "Coins"},
                               {"mainExplosion", "Final"},
                               {"effectPartcle", "Pre"},
                               {"isNote", notes},
                               {"coinClip", notes ? "sounds/note_rustle" : "sounds/coins_loop"},
                               {"clips", {"sounds/vip_star", "sounds/vip_boom_1"}}},
                              {0, 150}, 1.0f, extra));
    Frames(2);
    auto* money = Cracker<MoneyThrower>();
    LightFuse();
    FramesUntil([&] { return money->loopOnce; });
    Frames(36);  // the first bang
    EXPECT_EQ(Count("OnGroundExplode"), 1);
    EXPECT_EQ(Count(notes ? "OnNoteThrow" : "OnMoneyThrow"), 1);
    Frames(300);  // 5 s later
    EXPECT_EQ(Count("StopMoney"), notes ? 0 : 1);
    FramesUntil([&] { return Ctrl()->Completed(); });
    EXPECT_FALSE(money->Owner().Parent()->ActiveSelf());  // the whole cracker goes
    EXPECT_EQ(Prefs().GetInt(keys::GroundShots), 0);      // only plain ground crackers count
  }
}

TEST_F(FuseCrackers, PremiumStarRingsClipZeroAtIgnitionAndAnotherAtTheBurst) {
  Play(1);
  json doc = CrackerDoc({{"type", "VIPCracker"},
                         {"burnObj", "Fuse/Spark"},
                         {"explosion", "Boom"},
                         {"clips", {"sounds/vip_star", "sounds/vip_boom_1", "sounds/vip_boom_2"}}});
  doc["children"][1]["children"].push_back({{"name", "Star"},
                                            {"components", {{{"type", "Image"}}}},
                                            {"children", {{{"name", "Lit"}, {"active", false}}}}});
  ReplaceCracker(doc);
  Frames(2);
  auto* vip = Cracker<VIPCracker>();
  LightFuse();
  EXPECT_TRUE(Sounding(vip->clips[0]));  // the lighter's click holds the main source
  fl::Object* star = vip->Owner().FindChild("Star");
  EXPECT_FALSE(star->GetComponent<fl::Image>()->Enabled());
  EXPECT_TRUE(star->Child(0)->ActiveSelf());
  FramesUntil([&] { return vip->loopOnce; });
  Frames(36);
  EXPECT_TRUE(Sounding(vip->clips[1]) || Sounding(vip->clips[2]));
  EXPECT_EQ(Count("OnVIPBoom"), 2);
}

TEST_F(FuseCrackers, ChickenBurstsOnTheFirstFrameItsScaleIsDownToATenth) {
  Play(1);
  json doc = {
      {"name", "TestChicken"},
      {"children",
       {{{"name", "Stage"},
         {"children",
          {{{"name", "Chicken"}},
           {{"name", "Gauge"}, {"components", {{{"type", "Image"}, {"imageType", "Filled"}}}}},
           {{"name", "Fuse"},
            {"components",
             {{{"type", "BoxCollider2D"}, {"isTrigger", true}},
              {{"type", "ChickenControl"},
               {"burnObj", "Stage/Fuse/Spark"},
               {"fillImg", "Stage/Gauge"},
               {"body", "Stage/Chicken"},
               {"explosion", "Boom"},
               {"parentObj", "Stage"}}}},
            {"children", {{{"name", "Spark"}, {"pos", {0, 100}}}}}}}}},
        {{"name", "Boom"}}}}};
  ReplaceCracker(doc);
  Frames(2);
  auto* chicken = Cracker<ChickenControl>();
  ASSERT_NE(chicken, nullptr);
  LightFuse();
  FramesUntil([&] { return chicken->canDecrease; });
  // The scale vector shrinks by 2 per second along its length: from (1, 1, 1) its x is
  // down to 0.1 after 0.9 * sqrt(3) / (2 / 60) = 46.8 frames, so on the 47th.
  int frames = FramesUntil([&] { return chicken->lpOnce; });
  EXPECT_EQ(frames, 47);
  EXPECT_FALSE(chicken->body->ActiveSelf());
  int report = FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(report, 240);  // 4 s
}

}  // namespace
