// Turn after turn of one cracker, the sounds every turn has (the lighter's click, the fuse,
// the coin chime, the cheer) are never the same twice in a row, and neither are the shots of
// one cap gun: each play sounds another take, not the last one with new noise. Heard on whole
// autoplayed turns through the sound manager, one engine for all of them as in a session.

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "audio/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "state/SceneNames.h"
#include "tests/support/Envelope.h"
#include "tests/support/GameWorld.h"

namespace {

struct Family {
  int cracker;
  int turns;
  std::set<std::string> clips;  // one family: its plays are compared in the order heard
  int plays;                    // at least, over all the turns
  double mostAlike = 0.98;      // a cap's crack towers over its tail in every shot alike
};

void PrintTo(const Family& f, std::ostream* os) {
  *os << "cracker " << f.cracker << " " << *f.clips.begin();
}

class TurnVariety : public fltest::GameWorld, public ::testing::WithParamInterface<Family> {
 protected:
  // Every play that starts, in order: a source sounding a clip it did not sound the frame
  // before.
  void Listen(const std::set<std::string>& clips,
              std::vector<std::shared_ptr<const fl::PcmClip>>& plays) {
    std::set<std::pair<const void*, const void*>> now;
    auto note = [&](const fl::AudioSource* source) {
      if (!source || !source->IsPlaying() || !source->clip) return;
      if (!clips.count(source->clip.Name())) return;
      const auto& asset = source->clip.Asset();
      now.insert({source, asset.get()});
      if (!sounding_.count({source, asset.get()})) plays.push_back(asset->Pcm());
    };
    SoundManager* sm = Sound();
    if (sm) {
      note(sm->aSource.Get());
      fl::Object& self = sm->Owner();
      for (size_t i = 0; i < self.ChildCount(); ++i)
        note(self.Child(i)->GetComponent<fl::AudioSource>());
    }
    sounding_ = std::move(now);
  }

 private:
  std::set<std::pair<const void*, const void*>> sounding_;
};

TEST_P(TurnVariety, NoPlaySoundsLikeTheOneBeforeIt) {
  const Family& f = GetParam();
  MakeEngine();
  std::vector<std::shared_ptr<const fl::PcmClip>> plays;
  for (int turn = 0; turn < f.turns; ++turn) {
    AutoplayResult result =
        Autoplay(*engine, f.cracker, 4000, 1.0f / 60.0f, [&](int64_t) { Listen(f.clips, plays); });
    ASSERT_TRUE(result.finished) << "turn " << turn + 1;
    engine->LoadSceneNow(scenes::kSelection);
  }
  ASSERT_GE(static_cast<int>(plays.size()), f.plays);
  for (size_t i = 1; i < plays.size(); ++i)
    EXPECT_LT(fltest::EnvelopeCorrelation(*plays[i - 1], *plays[i]), f.mostAlike)
        << "play " << i + 1 << " sounds like play " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Crackers, TurnVariety,
    ::testing::Values(Family{1, 5, {"sounds/lighter_click"}, 5},
                      Family{1, 5, {"sounds/fuse_crackle"}, 5}, Family{1, 5, {"sounds/money"}, 5},
                      Family{1, 5, {"sounds/crowd_cheer_1", "sounds/crowd_cheer_2"}, 5},
                      Family{56, 1, {"sounds/gun_shot_1", "sounds/gun_shot_2"}, 8, 0.99},
                      Family{24, 1, {"sounds/gun_pop"}, 5, 0.99}),
    [](const ::testing::TestParamInfo<Family>& info) {
      std::string clip = *info.param.clips.begin();
      clip = clip.substr(clip.find('/') + 1);
      return "Cracker" + std::to_string(info.param.cracker) + "_" + clip;
    });

}  // namespace
