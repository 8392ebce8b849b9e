// Every show sounds its own part as it happens, on a whole autoplayed turn of the game's own
// asset: a sparkler's fizz for the run of its spark, a wheel's whirr while it turns, a
// shell's whistle while it rises, the hen's smoke and poof. Each row names the clip, the
// operation on whose frame it must start, the one on whose frame it must end (a loop), and
// the two between which that start must come in the show.

#include <algorithm>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "audio/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "state/GameState.h"
#include "state/SceneNames.h"
#include "tests/support/GameWorld.h"

namespace {

struct ShowSound {
  int cracker;
  const char* clip;
  const char* starts;  // the operation on whose frame the clip is first heard
  const char* stops;   // a loop: the operation on whose frame it is last heard; "" one-shot
  const char* after;   // the start comes after this operation ("" from the first frame)...
  const char* before;  // ...and before this one ("" no bound)
};

void PrintTo(const ShowSound& c, std::ostream* os) {
  *os << "cracker " << c.cracker << " " << c.clip;
}

struct Heard {
  int64_t first = -1;
  int64_t last = -1;
};

class ShowSounds : public fltest::GameWorld, public ::testing::WithParamInterface<ShowSound> {
 protected:
  void Listen(int64_t frame, std::map<std::string, Heard>& heard) {
    SoundManager* sm = Sound();
    if (!sm) return;
    auto note = [&](const fl::AudioSource* source) {
      if (!source || !source->IsPlaying() || !source->clip) return;
      Heard& h = heard[source->clip.Name()];
      if (h.first < 0) h.first = frame;
      h.last = frame;
    };
    note(sm->aSource.Get());
    fl::Object& self = sm->Owner();
    for (size_t i = 0; i < self.ChildCount(); ++i)
      note(self.Child(i)->GetComponent<fl::AudioSource>());
  }

  // The frame of the first call of `op` at or after `from`; -1 when there is none.
  static int64_t FrameOf(const nlohmann::json& report, const std::string& op, int64_t from = 0) {
    for (const auto& s : report["sounds"])
      if (s["op"] == op && s["frame"].get<int64_t>() >= from) return s["frame"].get<int64_t>();
    return -1;
  }
};

TEST_P(ShowSounds, TheClipSoundsFromItsOperationToItsStopInItsPlaceInTheShow) {
  const ShowSound& c = GetParam();
  MakeEngine();
  std::map<std::string, Heard> heard;
  AutoplayResult result = Autoplay(*engine, c.cracker, 4000, 1.0f / 60.0f,
                                   [&](int64_t) { Listen(engine->GetTime().frameCount, heard); });
  ASSERT_TRUE(result.finished) << result.report.dump();
  const nlohmann::json& report = result.report;
  ASSERT_TRUE(heard.count(c.clip)) << c.clip << " never heard; turn: " << report["sounds"].dump();
  const Heard& h = heard[c.clip];

  const int64_t after = *c.after ? FrameOf(report, c.after) : 0;
  ASSERT_GE(after, 0) << c.after << " not called";
  const int64_t start = FrameOf(report, c.starts, after);
  ASSERT_GE(start, 0) << c.starts << " not called after " << c.after;
  EXPECT_EQ(h.first, start) << c.clip << " first heard on another frame than " << c.starts;
  if (*c.before) {
    const int64_t before = FrameOf(report, c.before, after);
    ASSERT_GE(before, 0) << c.before << " not called";
    EXPECT_LT(start, before) << c.starts << " comes too late in the show";
  }
  if (*c.stops) {
    const int64_t stop = FrameOf(report, c.stops, start);
    ASSERT_GE(stop, 0) << c.stops << " not called after " << c.starts;
    // The stop removes the loop's voice at the end of its frame.
    EXPECT_EQ(h.last, stop - 1) << c.clip << " does not sound until " << c.stops;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Crackers, ShowSounds,
    ::testing::Values(
        // The plain fuse sputters under a ground cracker.
        ShowSound{1, "sounds/fuse_crackle", "OnStringBurn", "StopString", "OnLighter",
                  "OnGroundExplode"},
        // Sparklers and spark runs fizz for the whole run of their spark.
        ShowSound{19, "sounds/sparkler_fizz_wand", "OnStringBurn", "StopString", "", ""},
        ShowSound{76, "sounds/sparkler_fizz_diamond", "OnStringBurn", "StopString", "", ""},
        ShowSound{27, "sounds/runner_fizz_comet", "OnStringBurn", "StopString", "", ""},
        ShowSound{30, "sounds/runner_fizz_serpent", "OnStringBurn", "StopString", "", ""},
        // Wheels whirr once they turn, after their fuse, until they stand.
        ShowSound{14, "sounds/wheel_whirl_red", "OnRoundFire", "StopRound", "OnStringBurn",
                  "StopString"},
        ShowSound{15, "sounds/round_fire", "OnRoundFire", "StopRound", "OnStringBurn",
                  "StopString"},
        ShowSound{74, "sounds/wheel_whirl_sun", "OnRoundFire", "StopRound", "OnStringBurn",
                  "StopString"},
        // A flower wheel whirrs from its first burnt string.
        ShowSound{18, "sounds/flower_whirl", "OnRoundFire", "StopRound", "OnStringBurn", "OnCrowd"},
        ShowSound{75, "sounds/flower_whirl_royal", "OnRoundFire", "StopRound", "OnStringBurn",
                  "OnCrowd"},
        // A shell whistles as it rises, between its fuse and its burst.
        ShowSound{34, "sounds/sky_whistle", "OnWhistle", "", "OnStringBurn", "OnGroundExplode"},
        ShowSound{71, "sounds/sky_whistle", "OnWhistle", "", "OnStringBurn", "OnGroundExplode"},
        ShowSound{45, "sounds/sky_whistle", "OnWhistle", "", "StopString", "OnStaticExplode"},
        // The hen hisses as it smokes and bursts with its poof.
        ShowSound{64, "sounds/hen_smoke", "OnFlowrpot", "", "OnLighter", "OnGroundExplode"},
        ShowSound{64, "sounds/hen_burst", "OnGroundExplode", "", "OnFlowrpot", "OnCrowd"},
        ShowSound{68, "sounds/hen_burst_storm", "OnGroundExplode", "", "OnFlowrpot", "OnCrowd"}),
    [](const ::testing::TestParamInfo<ShowSound>& info) {
      std::string clip = info.param.clip;
      clip = clip.substr(clip.find('/') + 1);
      return "Cracker" + std::to_string(info.param.cracker) + "_" + clip;
    });

class WhirrLevel : public fltest::GameWorld {};

// The whirr follows the spin: it swells while a wheel speeds up and dies as it slows, so the
// loudest moment is well above both its first and its last turn.
TEST_F(WhirrLevel, AWheelsWhirrIsAsLoudAsItsSpinIsFast) {
  for (int cracker : {14, 18}) {
    SCOPED_TRACE("cracker " + std::to_string(cracker));
    MakeEngine();
    engine->Prefs().SetFloat(keys::SoundPrefValue, 1.0f);
    std::vector<float> levels;
    AutoplayResult result = Autoplay(*engine, cracker, 4000, 1.0f / 60.0f, [&](int64_t) {
      SoundManager* sm = Sound();
      fl::Object* loop = sm ? sm->roundObj.Get() : nullptr;
      auto* source = loop ? loop->GetComponent<fl::AudioSource>() : nullptr;
      if (source && source->IsPlaying()) levels.push_back(source->Volume());
    });
    ASSERT_TRUE(result.finished);
    ASSERT_GT(levels.size(), 60u) << "the whirr sounded for under a second";
    const auto loudest = std::max_element(levels.begin(), levels.end());
    EXPECT_GT(*loudest, 2.0f * levels.front());
    EXPECT_GT(*loudest, 2.0f * levels.back());
    EXPECT_TRUE(std::is_sorted(levels.begin(), loudest)) << "the whirr fades while speeding up";
    EXPECT_TRUE(std::is_sorted(levels.rbegin(), std::make_reverse_iterator(loudest)))
        << "the whirr swells while slowing down";
  }
}

// The sound manager outlives the play area: a wheel left while it turns takes its whirr
// with it, and so does an engine ended mid-spin.
TEST_F(WhirrLevel, AWheelLeftWhileItTurnsTakesItsWhirrWithIt) {
  struct Case {
    int cracker;
    int64_t frames;  // into its turn, while it turns
  };
  for (const Case& c : {Case{14, 250}, Case{18, 400}}) {
    SCOPED_TRACE("cracker " + std::to_string(c.cracker));
    MakeEngine();
    Autoplay(*engine, c.cracker, c.frames, 1.0f / 60.0f);
    ASSERT_NE(Sound()->roundObj.Get(), nullptr) << "not turning yet";
    ASSERT_TRUE(engine->LoadSceneNow(scenes::kSelection));
    Frames(2);
    EXPECT_EQ(Sound()->roundObj.Get(), nullptr);
    Autoplay(*engine, c.cracker, c.frames, 1.0f / 60.0f);
    ASSERT_NE(Sound()->roundObj.Get(), nullptr);
    engine.reset();
  }
}

}  // namespace
