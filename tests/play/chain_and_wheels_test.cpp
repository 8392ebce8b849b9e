// The cylinder chain, the wheel and the flower wheel on documents made for each case,
// inside the real play area.

#include "platform/physics/Collider2D.h"
#include "platform/render/Image.h"
#include "play/MultiCylinderCracker.h"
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

class ChainAndWheels : public fltest::CrackerWorld {};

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

}  // namespace
