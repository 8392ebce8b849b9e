// The fuse-and-burst crackers on documents made for each case, inside the real play area.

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
  void SetUp() override {
    GameWorld::SetUp();
    SoundManager::onOperation = [this](std::string_view op) { ops.emplace_back(op); };
  }
  int Count(const std::string& op) const {
    return static_cast<int>(std::count(ops.begin(), ops.end(), op));
  }
  std::vector<std::string> ops;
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
    ops.clear();
    ReplaceCracker(
        CrackerDoc({{"type", "CrackerManage"}, {"burnObj", "Fuse/Spark"}, {"explosion", "Boom"}},
                   c.marker, c.fill));
    Frames(2);
    auto* cracker = Cracker<CrackerManage>();
    ASSERT_NE(cracker, nullptr);
    cracker->OnTriggerEnter2D(*Flame());
    fl::Object* spark = cracker->burnObj.Get();
    int frame = 0;
    while (!cracker->loopOnce && frame < 400) {
      Frames(1);
      ++frame;
      if (frame == 100 && c.fill == 1.0f) {
        EXPECT_NEAR(spark->transform.anchoredPosition.x, c.marker.x / 2, 0.01f);
        EXPECT_NEAR(spark->transform.anchoredPosition.y, c.marker.y / 2, 0.01f);
      }
      if (frame == c.burntFrame - 1) EXPECT_GT(cracker->fillImg->FillAmount(), 0.0f);
    }
    EXPECT_EQ(frame, c.burntFrame) << "fill " << c.fill;
    EXPECT_EQ(cracker->fillImg->FillAmount(), 0.0f);
    EXPECT_EQ(spark->transform.anchoredPosition, fl::Vec2(0, 0));
    // The burst comes 0.6 s (36 frames) after the fuse has burnt.
    fl::Object* boom = cracker->explosion.Get();
    Frames(35);
    EXPECT_FALSE(boom->ActiveSelf());
    Frames(1);
    EXPECT_TRUE(boom->ActiveSelf());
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
  ops.clear();
  cracker->OnTriggerEnter2D(*Flame());
  Frames(30);
  cracker->OnTriggerEnter2D(*Flame());
  EXPECT_TRUE(Lighter()->decreaseAlfa);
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
    ops.clear();
    Play(1);
    ReplaceCracker(CrackerDoc({{"type", "CrackerManage"},
                               {"burnObj", "Fuse/Spark"},
                               {"explosion", "Boom"},
                               {"isSutli", sutli}}));
    Frames(2);
    Cracker<CrackerManage>()->OnTriggerEnter2D(*Flame());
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
  auto* lighterBody = Lighter()->Owner().GetComponent<fl::Collider2D>();  // not tagged
  cracker->OnTriggerEnter2D(*lighterBody);
  Frames(5);
  EXPECT_FALSE(cracker->isHited);
  EXPECT_TRUE(ops.empty() || std::find(ops.begin(), ops.end(), "OnStringBurn") == ops.end());
  EXPECT_FALSE(Lighter()->decreaseAlfa);
}

TEST_F(FuseCrackers, MoneyThrowerStopsCoinsButLetsNotesRunOut) {
  for (bool notes : {false, true}) {
    MakeEngine();
    ops.clear();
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
    money->OnTriggerEnter2D(*Flame());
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
  fl::AudioSource* main = Sound()->aSource.Get();
  Frames(120);  // let the main source fall quiet
  vip->OnTriggerEnter2D(*Flame());
  EXPECT_EQ(main->clip, vip->clips[0]);
  fl::Object* star = vip->Owner().FindChild("Star");
  EXPECT_FALSE(star->GetComponent<fl::Image>()->Enabled());
  EXPECT_TRUE(star->Child(0)->ActiveSelf());
  FramesUntil([&] { return vip->loopOnce; });
  Frames(36);
  EXPECT_TRUE(main->clip == vip->clips[1] || main->clip == vip->clips[2]);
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
  chicken->OnTriggerEnter2D(*Flame());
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
