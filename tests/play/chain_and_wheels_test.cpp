// The cylinder chain, the wheel and the flower wheel on documents made for each case,
// inside the real play area.

#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Collider2D.h"
#include "platform/render/Image.h"
#include "play/MultiCylinderCracker.h"
#include "play/MultiFlower.h"
#include "play/MultiStringRound.h"
#include "play/RoundFire.h"
#include "state/GameState.h"
#include "tests/support/CrackerWorld.h"

namespace {

using nlohmann::json;

// A chain whose trigger (20 units tall, climbing 10 a frame) meets a fuse piece at 50
// and cylinders at 100, 200 and 300; two cylinders are enough for the report.
json ChainDoc() {
  auto cylinder = [](int n, int y) {
    return json{{"name", "Cylinder" + std::to_string(n)},
                {"tag", "SubCracker"},
                {"pos", {0, y}},
                {"size", {40, 40}},
                {"components", json::array({{{"type", "BoxCollider2D"}}})},
                {"children",
                 {{{"name", "Fizz"}, {"active", false}}, {{"name", "Pop"}, {"active", false}}}}};
  };
  return {{"name", "TestChain"},
          {"components",
           {{{"type", "BoxCollider2D"}, {"isTrigger", true}, {"size", {200, 20}}},
            {{"type", "MultiCylinderCracker"},
             {"burnObj", "Fuse/Spark"},
             {"fillImg", "Fuse"},
             {"offSpeed", 10}}}},
          {"children",
           {{{"name", "Fuse"},
             {"components", json::array({{{"type", "Image"}, {"imageType", "Filled"}}})},
             {"children", json::array({{{"name", "Spark"}, {"pos", {0, 150}}}})}},
            {{"name", "Piece"},
             {"tag", "SubString"},
             {"pos", {0, 50}},
             {"size", {10, 10}},
             {"components", json::array({{{"type", "BoxCollider2D"}}})}},
            cylinder(1, 100),
            cylinder(2, 200),
            cylinder(3, 300)}}};
}

// A wheel whose mark (child 0) starts at `markX` and its circle.
json WheelDoc(float markX) {
  return {{"name", "TestWheel"},
          {"children",
           {{{"name", "Wheel"},
             {"components",
              {{{"type", "BoxCollider2D"}, {"isTrigger", true}},
               {{"type", "RoundFire"}, {"scaleObj", "Circle"}, {"stringBurn", "Wheel/Fuse"}}}},
             {"children",
              {{{"name", "Mark"}, {"pos", {markX, 0}}},
               {{"name", "Ender"},
                {"pos", {-markX, 20}},
                {"children", json::array({fltest::EffectNode("End")})}},
               fltest::EffectNode("Fuse")}}},
            {{"name", "Circle"},
             {"components",
              json::array({{{"type", "RoundFire"}, {"isCircle", true}, {"scaleObj", "Circle"}}})},
             {"children", json::array({fltest::EffectNode("Sparks")})}}}}};
}

// A flower with three strings side by side.
json FlowerDoc() {
  json strings = json::array();
  for (int i = 1; i <= 3; ++i) {
    std::string path = "Flower/String" + std::to_string(i);
    strings.push_back({{"name", "String" + std::to_string(i)},
                       {"pos", {-300 + 200 * i, 0}},
                       {"components",
                        {{{"type", "Image"}, {"imageType", "Filled"}},
                         {{"type", "BoxCollider2D"}, {"isTrigger", true}},
                         {{"type", "MultiStringRound"},
                          {"stringBurn", path + "/Burn"},
                          {"flowerParti", path + "/Sparks"},
                          {"smokeParti", path + "/Smoke"}}}},
                       {"children",
                        {fltest::EffectNode("Burn"), fltest::EffectNode("Sparks"),
                         fltest::EffectNode("Smoke")}}});
  }
  return {{"name", "TestFlower"},
          {"children", json::array({{{"name", "Flower"},
                                     {"components", json::array({{{"type", "MultiFlower"}}})},
                                     {"children", strings}}})}};
}

class ChainAndWheels : public fltest::CrackerWorld {
 protected:
  RoundFire* LightWheel(const json& doc) {
    PlayWith(doc);
    fl::Object* wheel = engine->FindObject("CrackerParent")->Child(0)->FindChild("Wheel");
    LightAt(*wheel);
    return wheel->GetComponent<RoundFire>();
  }
};

TEST_F(ChainAndWheels, ChainBurstsEveryCylinderItReachesAndReportsOnce) {
  PlayWith(ChainDoc());
  auto* chain = Cracker<MultiCylinderCracker>();
  ASSERT_NE(chain, nullptr);
  fl::Object* root = &chain->Owner();
  fl::Object* piece = root->FindChild("Piece");
  fltest::LogCapture logs;
  LightFuse();
  FramesUntil([&] { return chain->cnt >= 1; });
  EXPECT_FALSE(piece->ActiveSelf());  // passed on the way
  std::vector<int64_t> reached{Now()};
  fl::Object* first = root->FindChild("Cylinder1");
  EXPECT_TRUE(first->Child(0)->ActiveSelf());  // fizzing
  EXPECT_FALSE(first->GetComponent<fl::Collider2D>()->Enabled());
  FramesUntil([&] { return chain->cnt >= 2; });
  reached.push_back(Now());
  FramesUntil([&] { return chain->cnt >= 3; });
  reached.push_back(Now());
  EXPECT_EQ(reached[1] - reached[0], 10);  // 100 units at 10 a frame
  EXPECT_EQ(reached[2] - reached[1], 10);

  fl::Object* pop = first->Child(1);
  FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(Now() - reached[1], 360);  // 6 s after the second, which is `totalCylinder`
  EXPECT_EQ(FramesOf("OnStaticExplode"),
            (std::vector<int64_t>{reached[0] + 210, reached[1] + 210, reached[2] + 210}));
  EXPECT_FALSE(first->ActiveSelf());
  EXPECT_TRUE(pop->ActiveSelf());
  EXPECT_EQ(pop->Parent(), root->Parent());  // left behind where it was, for its show
  Frames(600);
  size_t reports = 0;
  for (const auto& l : logs.lines) reports += l.text == "Task Completed..";
  EXPECT_EQ(reports, 1u);
  for (const char* k : {keys::GroundShots, keys::SkyShots, keys::MultiSkyShots})
    EXPECT_EQ(Prefs().GetInt(k), 0) << k;
}

TEST_F(ChainAndWheels, WheelSpinsUpUntilItsMarkThenSlowsToRestAndReports) {
  struct Case {
    float markX;
    float slowsFrom;  // degrees a frame when the mark is reached
    int restsAfter;   // frames from there to standing still
  };
  // 99 slides of 0.125 bring -142.375 to the mark; the next frame turns by 1 + 100 x 0.1.
  // From 11, 36 steps of 0.3 leave about 0.2 and the 37th clamps to 0; a wheel already at
  // its mark slows on its first frame (1.1) and stands on its fifth (0.8, 0.5, 0.2, 0).
  for (Case c : {Case{-142.375f, 11.0f, 37}, Case{-130.0f, 1.1f, 4}}) {
    SCOPED_TRACE(c.markX);
    MakeEngine();
    RoundFire* wheel = LightWheel(WheelDoc(c.markX));
    ASSERT_NE(wheel, nullptr);
    auto* circle = wheel->scaleObj->GetComponent<RoundFire>();
    FramesUntil([&] { return wheel->canBehave; });
    ASSERT_EQ(FramesOf("OnStringBurn").size(), 1u);
    EXPECT_EQ(Now() - FramesOf("OnStringBurn")[0], 120);  // the fuse's 2 s
    EXPECT_TRUE(circle->canBehave);
    EXPECT_FALSE(wheel->stringBurn->GetComponent<fl::ParticleSystem>()->IsEmitting());
    Frames(1);
    EXPECT_FLOAT_EQ(wheel->GetTransform().rotation, 1.1f);  // turned by its speed
    EXPECT_FLOAT_EQ(circle->GetTransform().rotation, 1.1f);
    int spinning = 1 + FramesUntil([&] { return wheel->isFinished; });
    EXPECT_NEAR(wheel->speed, c.slowsFrom, 1e-3f);
    EXPECT_TRUE(wheel->Owner().Child(1)->Child(0)->ActiveSelf());  // the end effect
    int64_t slowing = Now();
    bool early = false;  // reported before standing still
    int rest = FramesUntil([&] {
      early = early || (Ctrl()->Completed() && wheel->speed != 0.0f);
      return wheel->speed == 0.0f;
    });
    EXPECT_EQ(rest, c.restsAfter);
    EXPECT_EQ(rest + spinning, c.slowsFrom == 1.1f ? 5 : 100 + 37);
    EXPECT_FALSE(early);
    EXPECT_TRUE(Ctrl()->Completed());  // on the frame it stands
    Frames(30);
    EXPECT_FALSE(circle->isFinished);  // the circle spins on
    EXPECT_GT(circle->speed, wheel->speed);
    std::vector<int64_t> stop = FramesOf("StopString");
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0], slowing + 30);
  }
}

TEST_F(ChainAndWheels, FlowerWithTwoStringsLitIsReportedByTheSecond) {
  PlayWith(FlowerDoc());
  auto* flower = Cracker<MultiFlower>();
  ASSERT_NE(flower, nullptr);
  auto string = [&](int i) {
    return flower->Owner().Child(i - 1)->GetComponent<MultiStringRound>();
  };
  LightAt(string(1)->Owner());
  FramesUntil([&] { return string(1)->canBehave; });
  Frames(30);
  LightAt(string(2)->Owner());
  FramesUntil([&] { return string(2)->canBehave; });
  EXPECT_TRUE(string(2)->stringBurn->ActiveSelf());
  EXPECT_EQ(flower->stringCount, 2);
  EXPECT_EQ(flower->lastObj.Get(), &string(2)->Owner());
  EXPECT_EQ(Count("OnStringBurn"), 1);  // the first string started the one fuse loop

  FramesUntil([&] { return flower->canRotate; });
  EXPECT_TRUE(string(1)->loopOnce);
  EXPECT_FALSE(string(1)->stringBurn->ActiveSelf());
  LightAt(string(3)->Owner());  // too late: the flower turns
  Frames(5);
  EXPECT_FALSE(string(3)->canBehave);
  EXPECT_FALSE(string(3)->stringBurn->ActiveSelf());

  FramesUntil([&] { return string(2)->loopOnce; });
  int64_t secondBurnt = Now();
  FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(Now() - secondBurnt, 750);           // 12.5 s
  EXPECT_FALSE(Lighter()->decreaseAlfa);         // it fades only for a third string
  EXPECT_EQ(FramesOf("StopString").size(), 2u);  // each burnt string stops the loop
  EXPECT_TRUE(flower->isFinished);
  EXPECT_GT(flower->speed, 0.0f);
}

}  // namespace
