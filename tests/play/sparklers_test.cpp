// The sparkler and the spark-run cracker on documents made for each case, inside the real
// play area, lit through the lighter's drag.

#include "platform/particles/ParticleSystem.h"
#include "platform/render/Image.h"
#include "play/Cracker30.h"
#include "play/SpartkManage.h"
#include "state/GameState.h"
#include "tests/support/CrackerWorld.h"

namespace {

using nlohmann::json;

// A coated stick whose spark starts `height` above the stick's foot, with three bands.
json SparklerDoc(json flags, float height = 300) {
  json behaviour = {{"type", "SpartkManage"},
                    {"burnObj", "Stick/Spark"},
                    {"aSpark", "Stick/Spark/A"},
                    {"bSpark", "Stick/Spark/B"},
                    {"cSpark", "Stick/Spark/C"}};
  behaviour.update(flags);
  json spark = fltest::EffectNode("Spark", false);
  spark["pos"] = {0, height};
  spark["children"] = {fltest::EffectNode("A", false), fltest::EffectNode("B", false),
                       fltest::EffectNode("C", false)};
  return {{"name", "TestSparkler"},
          {"children", json::array({{{"name", "Stick"},
                                     {"components",
                                      {{{"type", "Image"}, {"imageType", "Filled"}},
                                       {{"type", "BoxCollider2D"}, {"isTrigger", true}},
                                       behaviour}},
                                     {"children", json::array({spark})}}})}};
}

bool Emitting(const fl::Ref<fl::Object>& o) {
  auto* ps = o ? o->GetComponent<fl::ParticleSystem>() : nullptr;
  return ps && ps->IsEmitting();
}

class Sparklers : public fltest::CrackerWorld {
 protected:
  // Lights the stick and counts its burning frames (the frame of the contact is the first).
  SpartkManage* Light(const json& doc) {
    PlayWith(doc);
    auto* sparkler = Cracker<SpartkManage>();
    if (!sparkler) return nullptr;
    afterFrame = [this, sparkler] {
      burning += sparkler->isHited ? 1 : 0;
      if (sparkler->loopOnce && !arrivedOn) arrivedOn = burning;
    };
    LightAt(sparkler->Owner());
    return sparkler;
  }
  int burning = 0;
  int arrivedOn = 0;  // the burning frame on which the spark arrived
};

TEST_F(Sparklers, ColourBandsTakeOverOnceEachAsTheCoatingBurnsDown) {
  struct Case {
    const char* flag;
    int bFrame;  // the burning frame on which bSpark takes over
    int cFrame;  // ... and cSpark; 0: none
  };
  // The first frame that starts below 0.666 is the 336th in 32-bit floats, below 0.333 the
  // 669th, below 0.77 the 232nd.
  for (Case c : {Case{"multiColorSparks", 336, 669}, Case{"twoColorSparke", 232, 0}}) {
    SCOPED_TRACE(c.flag);
    afterFrame = nullptr;
    MakeEngine();
    burning = arrivedOn = 0;
    SpartkManage* s = Light(SparklerDoc({{c.flag, true}}));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(Emitting(s->aSpark));
    EXPECT_FALSE(Emitting(s->bSpark));
    EXPECT_FALSE(Emitting(s->burnObj));  // a banded sparkler's spark has no sparks of its own
    FramesUntil([&] { return s->bLoop; });
    EXPECT_EQ(burning, c.bFrame);
    EXPECT_FALSE(Emitting(s->aSpark));
    EXPECT_TRUE(Emitting(s->bSpark));
    if (c.cFrame) {
      FramesUntil([&] { return s->cLoop; });
      EXPECT_EQ(burning, c.cFrame);
      EXPECT_FALSE(Emitting(s->bSpark));
      EXPECT_TRUE(Emitting(s->cSpark));
    }
    FramesUntil([&] { return s->loopOnce; });
    EXPECT_EQ(arrivedOn, 1001);  // a full gauge, 0.001 a frame, lands on 0 on the 1001st
    EXPECT_TRUE(Emitting(c.cFrame ? s->cSpark : s->bSpark));  // on for 1.5 s more
    EXPECT_FALSE(Emitting(s->aSpark));                        // switched once: never again
    int64_t arrived = Now();
    FramesUntil([&] { return Ctrl()->Completed(); });
    EXPECT_EQ(Now() - arrived, 150);  // 1.5 s, then 1 s
    EXPECT_EQ(FramesOf("StopString"), std::vector<int64_t>{arrived + 90});
    EXPECT_FALSE(Emitting(s->aSpark) || Emitting(s->bSpark) || Emitting(s->cSpark));
  }
}

TEST_F(Sparklers, PlainSparklerUsesItsSparkAndAZeroHeightEndsAtOnce) {
  for (float height : {300.0f, 0.0f}) {
    SCOPED_TRACE(height);
    afterFrame = nullptr;
    MakeEngine();
    burning = arrivedOn = 0;
    SpartkManage* s = Light(SparklerDoc(json::object(), height));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(Emitting(s->burnObj));
    EXPECT_FALSE(Emitting(s->aSpark));
    FramesUntil([&] { return s->loopOnce; });
    EXPECT_EQ(arrivedOn, height == 0.0f ? 1 : 1001);
    FramesUntil([&] { return s->IsInvoking("clearWait"); });
    EXPECT_EQ(burning - arrivedOn, 90);  // its sparks stopped 1.5 s after the arrival
    EXPECT_FALSE(Emitting(s->burnObj));
    EXPECT_EQ(Count("StopString"), 1);
  }
}

TEST_F(Sparklers, SparkRunStopsWithTheArrivalAndReportsAfterTwoAndAHalfSeconds) {
  json spark = fltest::EffectNode("Spark", false);
  spark["pos"] = {0, 200};
  PlayWith({{"name", "TestRun"},
            {"children", json::array({{{"name", "Body"},
                                       {"components",
                                        {{{"type", "Image"}, {"imageType", "Filled"}},
                                         {{"type", "BoxCollider2D"}, {"isTrigger", true}},
                                         {{"type", "Cracker30"}, {"SparkObj", "Body/Spark"}}}},
                                       {"children", json::array({spark})}}})}});
  auto* run = Cracker<Cracker30>();
  ASSERT_NE(run, nullptr);
  fl::Vec2 body = run->Owner().transform.WorldPosition();
  LightAt(run->Owner());
  Frames(5);
  DragFlameTo(body + fl::Vec2{-300, 0}, 100.0f);  // off and back on: a second contact
  DragFlameTo(body, 100.0f);
  EXPECT_TRUE(Emitting(run->SparkObj));
  EXPECT_EQ(Count("OnStringBurn"), 1);
  FramesUntil([&] { return run->loopOnce; });
  int64_t arrived = Now();
  EXPECT_EQ(run->SparkObj->transform.anchoredPosition.y, 0.0f);
  EXPECT_FALSE(Emitting(run->SparkObj));
  EXPECT_EQ(FramesOf("StopString"), std::vector<int64_t>{arrived});
  FramesUntil([&] { return Ctrl()->Completed(); });
  EXPECT_EQ(Now() - arrived, 150);
  for (const char* k : {keys::GroundShots, keys::SkyShots, keys::MultiSkyShots})
    EXPECT_EQ(Prefs().GetInt(k), 0) << k;
}

}  // namespace
