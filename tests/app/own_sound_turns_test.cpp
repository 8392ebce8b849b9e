// Crackers of one kind that bring their own take of the kind's sound: a whole turn on the
// game's own asset sounds the cracker's take, never the sound manager's, so that siblings
// of a kind sound apart.

#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "audio/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "tests/support/GameWorld.h"

namespace {

struct OwnSound {
  int cracker;
  std::set<std::string> own;    // every one is heard in the turn
  std::set<std::string> stock;  // the manager's takes it replaces: none is heard
};

void PrintTo(const OwnSound& c, std::ostream* os) {
  *os << "cracker " << c.cracker;
}

class OwnSoundTurns : public fltest::GameWorld, public ::testing::WithParamInterface<OwnSound> {
 protected:
  // The clips of every source of the sound manager that is playing: its main source and
  // its voices.
  void Listen(std::set<std::string>& heard) {
    SoundManager* sm = Sound();
    if (!sm) return;
    auto note = [&](const fl::AudioSource* source) {
      if (source && source->IsPlaying() && source->clip) heard.insert(source->clip.Name());
    };
    note(sm->aSource.Get());
    fl::Object& self = sm->Owner();
    for (size_t i = 0; i < self.ChildCount(); ++i)
      note(self.Child(i)->GetComponent<fl::AudioSource>());
  }
};

TEST_P(OwnSoundTurns, TheTurnSoundsTheCrackersOwnTakeInPlaceOfTheManagers) {
  const OwnSound& c = GetParam();
  MakeEngine();
  std::set<std::string> heard;
  AutoplayResult result =
      Autoplay(*engine, c.cracker, 4000, 1.0f / 60.0f, [&](int64_t) { Listen(heard); });
  ASSERT_TRUE(result.finished) << result.report.dump();
  for (const std::string& name : c.own) EXPECT_TRUE(heard.count(name)) << name << " not heard";
  for (const std::string& name : c.stock) EXPECT_FALSE(heard.count(name)) << name << " heard";
}

INSTANTIATE_TEST_SUITE_P(
    Crackers, OwnSoundTurns,
    ::testing::Values(OwnSound{20, {"sounds/sparkler_fizz_silver"}, {"sounds/fuse_crackle"}},
                      OwnSound{27, {"sounds/runner_fizz_comet"}, {"sounds/fuse_crackle"}},
                      OwnSound{23,
                               {"sounds/alien_tap_saucer", "sounds/alien_throw_saucer"},
                               {"sounds/alien_tap", "sounds/alien_throw"}},
                      OwnSound{24, {"sounds/gun_pop"}, {"sounds/gun_shot_1", "sounds/gun_shot_2"}}),
    [](const ::testing::TestParamInfo<OwnSound>& info) {
      return "Cracker" + std::to_string(info.param.cracker);
    });

}  // namespace
