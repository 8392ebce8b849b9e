// "Save clip" from a replay: the turn just replayed is recorded on a worker while the game
// plays on, at the speed the replay was given, into the player's videos folder under the
// cracker's name, and the replay goes on to the well-done panel meanwhile.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "app/ClipSaver.h"
#include "play/Controller.h"
#include "play/TurnRecording.h"
#include "state/GameSession.h"
#include "tests/support/ClipProbe.h"
#include "tests/support/GameWorld.h"

namespace fs = std::filesystem;

namespace {

// The variable set for the test's length, then as it was.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentVariable() {
    if (was_)
      setenv(name_, was_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

class ReplayClip : public fltest::GameWorld {
 protected:
  ClipSaver* Saver() { return engine->FindObjectOfType<ClipSaver>(); }
  fltest::TempDir home;
  EnvironmentVariable homeVariable{"HOME", home.Path()};
  EnvironmentVariable configVariable{"XDG_CONFIG_HOME", home.Path() + "/.config"};
};

TEST_F(ReplayClip, SavesTheReplayedTurnAtItsSpeedWhileTheReplayGoesOn) {
  fltest::LogCapture quiet;
  MakeEngine();
  ASSERT_TRUE(Autoplay(*engine, 1, 4000, 1.0f / 60.0f).finished);
  auto turn = Session(*engine).ReplayDirector.last;
  ASSERT_NE(turn, nullptr);
  ASSERT_TRUE(Tap("ReplayButton"));
  ASSERT_TRUE(Tap("Half"));
  Frames(2);
  ASSERT_TRUE(Tap("SaveClip"));
  ASSERT_NE(Saver(), nullptr) << "no Save clip panel";
  EXPECT_TRUE(Session(*engine).ReplayDirector.playing) << "the replay goes on meanwhile";

  // Frames at about a screen's pace until the worker is done (or two minutes have passed).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (Saver()->GetStage() == ClipSaver::Stage::Saving &&
         std::chrono::steady_clock::now() < giveUp) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  ASSERT_EQ(Saver()->GetStage(), ClipSaver::Stage::Saved) << Saver()->Result().error;
  // The replayed fingers light the cracker beneath the panel, as the player's did.
  FramesUntil([this] { return !Session(*engine).ReplayDirector.playing; }, 20000);
  EXPECT_TRUE(Ctrl()->Paid()) << "the replay came back to the panel";

  const std::string folder = home.Path() + "/Videos/Fuselight";
  EXPECT_TRUE(fs::exists(folder + "/Red Thunder.gif"));
  fltest::ClipProbe clip = fltest::Probe(folder + "/Red Thunder.webm");
  ASSERT_TRUE(clip.opened);
  EXPECT_EQ(clip.width, 540);
  EXPECT_EQ(clip.height, 960);
  // The turn's frames at 60 a second, shown twice as long.
  const double seconds = static_cast<double>(turn->frames.size()) * 2.0 / 60.0;
  EXPECT_NEAR(clip.pictureSeconds, seconds, 2.0 / 30.0);
  EXPECT_FALSE(clip.sound.samples.empty());
}

}  // namespace
