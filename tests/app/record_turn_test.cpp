// A turn recorded as a clip to share, read back as a player's video player reads it: the
// asked size and rate, as long as the turn (times its slowing), the turn's own sound, the same
// bytes on every run, and a disk or a codec library that refuses it leaves a reason and no file.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/MixTurn.h"
#include "app/RecordTurn.h"
#include "platform/audio/Loudness.h"
#include "platform/core/Engine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ClipProbe.h"
#include "tests/support/GameProcess.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

using fltest::FilesIn;
using fltest::ReadBytes;
using fltest::ScratchFolder;

constexpr int kCracker = 1;   // a ground cracker: a short turn with a bang
constexpr int kBattery = 45;  // many pictures in flight, sparks over the whole sky

// The autoplayed turn, counting its frames.
PlayTurn Counted(int32_t cracker, int64_t& frames) {
  // The inner turn is copied into the returned function, but `frames` is held by reference and
  // must outlive it. The count restarts at each play, and every frame is still passed on to
  // afterFrame, so the recorder sees the turn as if it were not wrapped.
  PlayTurn turn = AutoplayedTurn(cracker);
  return [turn, &frames](fl::Engine& engine, const std::function<void(int64_t)>& afterFrame) {
    frames = 0;
    return turn(engine, [&](int64_t f) {
      ++frames;
      afterFrame(f);
    });
  };
}

// The parameter is the slowing factor.
class RecordedSpeed : public ::testing::TestWithParam<int> {};

TEST_P(RecordedSpeed, IsTheTurnAtTheAskedSizeRateAndLength) {
  const int slow = GetParam();
  const std::string folder = ScratchFolder();
  RecordOptions options;
  options.path = folder + "/turn.webm";
  options.width = 180;
  options.height = 320;
  options.slow = static_cast<float>(slow);
  options.alsoPicture = false;
  int64_t turnFrames = 0;
  RecordResult result = RecordTurn(Counted(kCracker, turnFrames), options);
  ASSERT_TRUE(result.ok) << result.error;
  // The result must name the clip alone, and the folder must hold nothing else, so a leftover
  // working file or an unasked picture fails here.
  EXPECT_EQ(result.files, std::vector<std::string>{options.path});
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"turn.webm"});

  fltest::ClipProbe probe = fltest::Probe(options.path);
  ASSERT_TRUE(probe.opened);
  EXPECT_EQ(probe.videoCodec, "vp9");
  EXPECT_EQ(probe.soundCodec, "opus");
  EXPECT_EQ(probe.width, 180);
  EXPECT_EQ(probe.height, 320);
  EXPECT_DOUBLE_EQ(probe.fps, 30);
  // The turn runs at 60 frames a second and the clip at 30, so at normal speed two turn frames
  // make one picture. A turn of 301 frames gives 150 pictures at 1x (the integer division drops
  // the half), 301 at 2x and 602 at 4x. Its 5.017 seconds against 150 / 30 = 5.0 stay within the
  // one picture of tolerance.
  const double seconds = double(turnFrames) / 60.0 * slow;
  const double frame = 1.0 / 30;
  EXPECT_EQ(probe.pictures, turnFrames * slow / 2);
  EXPECT_NEAR(probe.pictureSeconds, seconds, frame);
  EXPECT_NEAR(probe.seconds, seconds, frame);
  EXPECT_NEAR(probe.sound.LengthSeconds(), seconds, frame);
  // Slowing changes the pitch and so the measured loudness, which leaves only the normal speed
  // comparable with the mixdown. The half unit of tolerance leaves room for the lossy sound codec.
  if (slow == 1) {
    // What a player hears of the clip is what the turn sounded.
    TurnMix mix = MixAutoplayedTurn(kCracker);
    ASSERT_TRUE(mix.finished);
    EXPECT_NEAR(fl::IntegratedLoudness(probe.sound), fl::IntegratedLoudness(mix.mix), 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Slowed, RecordedSpeed, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return std::to_string(info.param) + "x"; });

TEST(RecordTurn, SlowsTheSoundWithItsPitch) {
  // Played four times slower, a sound's energy moves down to a quarter of its frequency: the
  // share above 2 kHz falls.
  auto highShare = [](const fl::PcmClip& clip) {
    // Dividing by the level of the whole clip makes the share independent of how loud the clip is.
    // The tiny floor avoids a division by zero on a silent one.
    const fl::PcmClip high = fl::Band(clip, 2000.0, 24000.0);
    return high.Rms() / std::max(clip.Rms(), 1e-9f);
  };
  const std::string folder = ScratchFolder();
  float share[2] = {};
  for (int i = 0; i < 2; ++i) {
    RecordOptions options;
    options.path = folder + "/" + std::to_string(i) + ".webm";
    options.width = 90;
    options.height = 160;
    // The first clip is at normal speed, the second four times slower; nothing else differs
    // between them.
    options.slow = i == 0 ? 1.0f : 4.0f;
    options.alsoPicture = false;
    RecordResult result = RecordTurn(AutoplayedTurn(kCracker), options);
    ASSERT_TRUE(result.ok) << result.error;
    share[i] = highShare(fltest::Probe(options.path).sound);
  }
  // The share must fall by more than 40 percent: 0.50 at normal speed needs less than 0.30 when
  // slowed. Two silent clips fail as well, since 0 is not less than 0.
  EXPECT_LT(share[1], share[0] * 0.6f) << share[0] << " at normal speed, " << share[1] << " slowed";
}

TEST(RecordTurn, SameBytesOnEveryRunWithItsPictureBeside) {
  const std::string folder = ScratchFolder();
  std::vector<std::string> clips, pictures;
  for (int run = 0; run < 2; ++run) {
    RecordOptions options;
    // Each run gets its own folder, so the second does not overwrite the files the first is
    // compared by. alsoPicture keeps its default here, and the looping picture is expected beside
    // the clip under the same stem.
    options.path = folder + "/" + std::to_string(run) + "/battery.webm";
    fs::create_directories(fs::path(options.path).parent_path());
    options.width = 270;
    options.height = 480;
    RecordResult result = RecordTurn(AutoplayedTurn(kBattery), options);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string picture = folder + "/" + std::to_string(run) + "/battery.gif";
    ASSERT_EQ(result.files, (std::vector<std::string>{options.path, picture}));
    clips.push_back(ReadBytes(options.path));
    pictures.push_back(ReadBytes(picture));
  }
  // Comparing inside EXPECT_TRUE keeps a failure from printing both binary files, as EXPECT_EQ
  // would.
  EXPECT_TRUE(clips[0] == clips[1]) << "the clips differ";
  EXPECT_TRUE(pictures[0] == pictures[1]) << "the looping pictures differ";
  fltest::ClipProbe picture = fltest::Probe(folder + "/0/battery.gif");
  EXPECT_EQ(picture.container, "gif");
  // Half of 270 is 135, which is odd and becomes 134; half of 480 is 240 and stays.
  EXPECT_EQ(picture.width, 134);  // half the clip's size, kept even
  EXPECT_EQ(picture.height, 240);
  EXPECT_LE(fs::file_size(folder + "/0/battery.gif"), 8u * 1024 * 1024);
  EXPECT_NEAR(picture.pictureSeconds, fltest::Probe(folder + "/0/battery.webm").pictureSeconds,
              0.2);
}

// Every way a clip can fail to be written, with a real folder where one is needed; each
// must give its reason and leave nothing behind.
struct Failure {
  const char* name;
  const char* reason;  // what the error must say
};

class RecordFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(RecordFailure, SaysWhyAndLeavesNoFile) {
  const std::string how = GetParam().name;
  const std::string folder = ScratchFolder() + "/Fuselight";
  // The recording runs in a child process that makes no expectations itself. It reports three
  // lines in a fixed order (the error, the number of files named, what is left in the folder), and
  // the parent checks them below.
  const std::string said = fltest::RunInChild([&](int out) {
    std::string why;
    RecordOptions options;
    options.path = folder + "/turn.webm";
    options.width = 90;
    options.height = 160;
    std::atomic<bool> cancel{false};
    if (how == "read-only" || how == "full") {
      // If the small disk cannot be mounted or made read-only, the child says "skip" with the
      // reason, and the parent skips the case instead of failing it. For "no-folder" neither
      // branch runs, so the folder stays absent.
      if (!fltest::MountSmallDisk(folder, 16 * 1024, why) ||
          (how == "read-only" && !fltest::SetDiskReadOnly(folder, true))) {
        fltest::Say(out, "skip " + why);
        return;
      }
    } else if (how != "no-folder") {
      fs::create_directories(folder);
    }
    if (how == "no-encoder") options.videoEncoder = "no-such-vp9";
    // The flag is raised from the progress callback once the share passes 0.3, so the recording is
    // stopped partway through and not before it begins. `cancel` is handed over by address and has
    // to live until RecordTurn returns.
    if (how == "cancelled") {
      options.cancel = &cancel;
      options.expectedFrames = 400;
      options.progress = [&](float share) {
        if (share > 0.3f) cancel = true;
      };
    }
    RecordResult result = RecordTurn(AutoplayedTurn(kCracker), options);
    fltest::Say(out, result.ok ? "written" : result.error);
    fltest::Say(out, std::to_string(result.files.size()) + " files named");
    std::string left;
    // The error_code form returns false instead of throwing when the folder cannot be examined, so
    // the child still gets to say its last line.
    std::error_code ec;
    if (fs::is_directory(folder, ec))
      for (const std::string& name : FilesIn(folder)) left += " " + name;
    fltest::Say(out, "left:" + left);
  });
  if (said.rfind("skip ", 0) == 0) GTEST_SKIP() << said;
  std::istringstream lines(said);
  std::string error, named, left;
  std::getline(lines, error);
  std::getline(lines, named);
  std::getline(lines, left);
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << said;
  EXPECT_EQ(named, "0 files named");
  // Each name left behind is added after a space, so a bare "left:" means an empty or absent
  // folder.
  EXPECT_EQ(left, "left:") << said;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RecordFailure,
    ::testing::Values(Failure{"read-only", "Read-only file system"},
                      Failure{"full", "No space left on device"},
                      Failure{"no-folder", "there is no folder"},
                      Failure{"no-encoder", "the video encoder no-such-vp9 is not installed"},
                      Failure{"cancelled", "cancelled"}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so "read-only"
      // becomes "read_only".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST(RecordTurn, RefusesASlowingItCannotShow) {
  // One value below the allowed range, one between two allowed values and one above.
  for (float slow : {0.5f, 3.0f, 8.0f}) {
    RecordOptions options;
    options.path = ScratchFolder() + "/turn.webm";
    options.slow = slow;
    bool played = false;
    RecordResult result = RecordTurn(
        [&](fl::Engine&, const std::function<void(int64_t)>&) { return played = true; }, options);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("1, 2 or 4"), std::string::npos) << result.error;
    EXPECT_FALSE(played) << "refused before playing";
  }
}

// The desktop's videos folder, as its user-dirs file names it.
struct VideosCase {
  const char* dirsFile;  // null: there is none
  const char* expected;  // under HOME
};

class VideosFolder : public ::testing::TestWithParam<VideosCase> {};

TEST_P(VideosFolder, FollowsTheDesktopsNameForIt) {
  const std::string home = ScratchFolder();
  const std::string config = home + "/config";
  fs::create_directories(config);
  if (GetParam().dirsFile) std::ofstream(config + "/user-dirs.dirs") << GetParam().dirsFile;
  // The old values are copied into strings because setenv may invalidate the pointers getenv
  // returned. After that `oldConfig` serves only to tell whether the variable was set.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keptConfig = oldConfig ? oldConfig : "";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Only this call runs under the changed environment. The expectation waits until both variables
  // are put back, so later tests in this process do not inherit the scratch folders.
  const std::string folder = PlayerVideosFolder();
  setenv("HOME", oldHome.c_str(), 1);
  // An unset variable is unset again, since an empty XDG_CONFIG_HOME is not the same state as a
  // missing one.
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::string expected = GetParam().expected;
  // An absolute expectation is taken as it stands; others are joined to the scratch home, so
  // "Filme/Fuselight" becomes home + "/Filme/Fuselight".
  if (expected.rfind("/", 0) != 0) expected = home + "/" + expected;
  EXPECT_EQ(folder, expected);
}

// With no file, with the bare home folder or with a relative path the answer falls back to Videos
// under the home; a $HOME path or an absolute one is followed. The game's own subfolder is
// appended in each case.
INSTANTIATE_TEST_SUITE_P(
    Desktops, VideosFolder,
    ::testing::Values(VideosCase{nullptr, "Videos/Fuselight"},
                      VideosCase{"# written by the desktop\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                 "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n",
                                 "Filme/Fuselight"},
                      VideosCase{"XDG_VIDEOS_DIR=\"/srv/clips\"\n", "/srv/clips/Fuselight"},
                      // The home folder itself means the desktop keeps no videos folder.
                      VideosCase{"XDG_VIDEOS_DIR=\"$HOME/\"\n", "Videos/Fuselight"},
                      VideosCase{"XDG_VIDEOS_DIR=\"relative/path\"\n", "Videos/Fuselight"}));

TEST(RecordCommand, WritesTheClipOrSaysWhyAndExitsOne) {
  const std::string folder = ScratchFolder();
  fltest::GameRun run =
      fltest::RunGame("--headless --record 1 '" + folder + "/one.webm' --size 90x160 --slow 2");
  EXPECT_EQ(run.status, 0) << run.output;
  fltest::ClipProbe probe = fltest::Probe(folder + "/one.webm");
  EXPECT_EQ(probe.width, 90);
  EXPECT_EQ(probe.height, 160);
  // The command writes the clip alone, without the looping picture that RecordOptions asks for by
  // default.
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"one.webm"});

  // The file's extension picks the format: a .gif path gives the picture itself.
  run = fltest::RunGame("--record 1 '" + folder + "/one.gif' --size 90x160");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(fltest::Probe(folder + "/one.gif").container, "gif");

  // The missing folder is not created for the player; the command reports it and exits with 1.
  run = fltest::RunGame("--record 1 '" + folder + "/missing/one.webm'");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("the clip is not written: there is no folder"), std::string::npos)
      << run.output;
}

}  // namespace
