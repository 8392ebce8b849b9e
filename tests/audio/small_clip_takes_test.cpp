// The small clips a player hears every turn, and the loops of the shows, come in takes that
// are other sounds, not one sound with new noise: their course over time (when the clicks,
// snaps, pops and voices fall, how they decay) differs between every two takes. A take that
// only re-rolls its noise correlates above 0.99 with its sibling.

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/Synth.h"
#include "tests/support/Envelope.h"

namespace {

const std::string kSoundDir = FL_SOURCE_ASSET_DIR "/sounds";

struct Takes {
  const char* clip;
  int atLeast;       // takes
  double mostAlike;  // the highest envelope correlation allowed between two takes
};

// One-shots keep the shape that makes them what they are (a click, a snap, a chime), so
// their takes stay closer than those of a loop, whose pops and spits fall anywhere. A cap's
// crack towers over its faint tail in every take alike: its takes measure closest of all,
// while one that only re-rolls its noise still measures above 0.99.
const Takes kTable[] = {
    {"lighter_click", 4, 0.98},
    {"money", 4, 0.98},
    {"crowd_cheer_1", 3, 0.98},
    {"crowd_cheer_2", 3, 0.98},
    {"gun_shot_1", 4, 0.99},
    {"gun_shot_2", 4, 0.99},
    {"gun_pop", 4, 0.99},
    {"hen_smoke", 3, 0.98},
    {"hen_burst", 3, 0.98},
    {"hen_burst_storm", 3, 0.98},
    {"fuse_crackle", 3, 0.6},
    {"fuse_crackle_lotus", 3, 0.6},
    {"fuse_crackle_royal", 3, 0.6},
    {"sparkler_fizz_wand", 3, 0.6},
    {"sparkler_fizz_silver", 3, 0.6},
    {"sparkler_fizz_glitter", 3, 0.6},
    {"sparkler_fizz_star", 3, 0.6},
    {"sparkler_fizz_fire", 3, 0.6},
    {"sparkler_fizz_gold", 3, 0.6},
    {"sparkler_fizz_twin", 3, 0.6},
    {"sparkler_fizz_rainbow", 3, 0.6},
    {"sparkler_fizz_diamond", 3, 0.6},
    {"runner_fizz_comet", 3, 0.6},
    {"runner_fizz_worm", 3, 0.6},
    {"runner_fizz_serpent", 3, 0.6},
    {"flower_whirl", 3, 0.8},
    {"flower_whirl_lotus", 3, 0.8},
    {"flower_whirl_royal", 3, 0.8},
};

TEST(SmallClipTakes, NoTwoTakesOfAClipAreNearCopies) {
  for (const Takes& t : kTable) {
    SCOPED_TRACE(t.clip);
    std::string error;
    const auto sound = fl::SynthesizeSoundFile(kSoundDir + "/" + t.clip + ".json", error);
    ASSERT_TRUE(sound) << error;
    ASSERT_GE(static_cast<int>(sound->takes.size()), t.atLeast);
    for (size_t i = 0; i < sound->takes.size(); ++i)
      for (size_t j = i + 1; j < sound->takes.size(); ++j)
        EXPECT_LT(fltest::EnvelopeCorrelation(sound->takes[i], sound->takes[j]), t.mostAlike)
            << "takes " << i + 1 << " and " << j + 1;
  }
}

}  // namespace
