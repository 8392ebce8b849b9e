// "Save clip" as the player meets it: the panel over the game with its bar filling while the
// game plays on, then the files named and their folder opened through the desktop's opener (a
// real program), or the reason it could not be saved; closing it midway leaves no file.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/ClipSaver.h"
#include "platform/render/Image.h"
#include "platform/render/Overlay.h"
#include "platform/render/Text.h"
#include "tests/support/GameWorld.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

using fltest::FilesIn;
using fltest::ScratchFolder;

// These tests start a save on the running game with SaveClip, step frames until the saver leaves
// its Saving stage, then read the panel's labels and tap its buttons by name. Saver() looks the
// component up afresh on every call, so a null result is how a test sees that the panel has gone.
// Results are checked on the panel and in scratch folders on disk. The recording takes real time
// alongside the frames, so the waiting loops sleep between frames and stop at a deadline instead
// of after a fixed number of frames.
class SaveClipPanel : public fltest::GameWorld {
 protected:
  ClipSaver* Saver() { return engine->FindObjectOfType<ClipSaver>(); }
  // Gives an empty string both when the panel is gone and when nothing with text sits at the path,
  // so a comparison fails with a message instead of dereferencing null.
  std::string Label(const std::string& path) {
    ClipSaver* saver = Saver();
    fl::Text* text = saver ? fl::OverlayText(saver->Owner(), path) : nullptr;
    return text ? text->GetText() : "";
  }
  // Frames of the game, at about the pace of a screen, until the recording is over (or two
  // minutes have passed): a headless frame alone takes far less than the worker needs.
  void UntilDone() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Reaching the deadline is not a failure in itself, so callers must check the stage
    // afterwards. The loop also ends if the saver disappears.
    while (Saver() && Saver()->GetStage() == ClipSaver::Stage::Saving &&
           std::chrono::steady_clock::now() < give_up) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  // The bound is inclusive: a tap sounded in frame fromFrame itself counts, while taps from
  // earlier frames do not.
  bool HasTap(int64_t fromFrame) {
    return std::any_of(sounds.begin(), sounds.end(), [&](const auto& s) {
      return s.op == "OnButtonTap" && s.frame >= fromFrame;
    });
  }
};

TEST_F(SaveClipPanel, FillsItsBarWhileTheGamePlaysThenOpensTheFolder) {
  Play(45);
  const std::string folder = ScratchFolder() + "/Videos/Fuselight";
  const std::string opened = ScratchFolder() + "/opened.txt";
  const std::string opener = ScratchFolder() + "/opener";
  // The script writes its argument count, a bar and its first argument, which shows whether a path
  // arrived whole. The temporary stream closes at the end of the statement, so the script is
  // complete before anything runs it.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << opened << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  ClipSaveOptions options;
  options.folder = folder;
  options.name = "Festival Five";
  options.expectedFrames = 400;
  options.opener = opener;
  ClipSaver* saver = SaveClip(*engine, AutoplayedTurn(1), options);
  ASSERT_NE(saver, nullptr);
  EXPECT_EQ(Label("Panel/Ribbon/Title"), "Saving clip");

  // The game runs its frames meanwhile; the bar shows shares on the way, never going back.
  std::vector<float> fills;
  afterFrame = [&] {
    if (!Saver() || Saver()->GetStage() != ClipSaver::Stage::Saving) return;
    if (fl::Object* fill = Saver()->Owner().FindPath("Panel/Bar/Fill"))
      fills.push_back(fill->GetComponent<fl::Image>()->FillAmount());
  };
  const int64_t before = engine->GetTime().frameCount;
  UntilDone();
  // The hook refers to a local of this test, while the fixture that holds it outlives the test
  // body, so it is emptied once sampling is over.
  afterFrame = {};
  ASSERT_NE(Saver(), nullptr);
  ASSERT_EQ(Saver()->GetStage(), ClipSaver::Stage::Saved) << Label("Panel/Message");
  EXPECT_GT(engine->GetTime().frameCount - before, 10) << "the game waited for the recording";
  // Equal neighbours count as sorted, so the bar may stand still between frames. An empty list
  // would pass here too, but not the next check, which needs a share strictly between 0 and 1.
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
  EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [](float f) { return f > 0 && f < 1; }));

  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"Festival Five.gif", "Festival Five.webm"}));
  EXPECT_EQ(Label("Panel/Ribbon/Title"), "Clip saved");
  EXPECT_NE(Label("Panel/Message").find("Festival Five.webm"), std::string::npos);
  EXPECT_NE(Label("Panel/Message").find(folder), std::string::npos);

  const int64_t tapFrom = engine->GetTime().frameCount;
  ASSERT_TRUE(Tap("OpenFolder"));
  EXPECT_TRUE(HasTap(tapFrom));
  std::string said;
  // The opener is a separate process, so its file may appear late: up to 500 tries 10 ms apart,
  // about five seconds. A file that is not there yet reads as empty and the loop goes on.
  for (int i = 0; i < 500 && said.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(opened);
    said.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(said, "1|" + folder) << "the folder as the opener's one argument";

  ASSERT_TRUE(Tap("Close"));
  Frames(2);
  EXPECT_EQ(Saver(), nullptr);
}

// Either file of a pair makes a name taken: Show.webm leads to "Show 2", and then Show 2.gif on
// its own leads to "Show 3".
TEST_F(SaveClipPanel, ASecondClipOfTheSameNameDoesNotReplaceTheFirst) {
  const std::string folder = ScratchFolder();
  std::ofstream(folder + "/Show.webm") << "the first";
  EXPECT_EQ(FreeClipName(folder, "Show"), folder + "/Show 2.webm");
  std::ofstream(folder + "/Show 2.gif") << "a picture alone";
  EXPECT_EQ(FreeClipName(folder, "Show"), folder + "/Show 3.webm");
  EXPECT_EQ(FreeClipName(folder, "a/b"), folder + "/a-b.webm") << "no folder out of a name";
}

// The name picks the way of failing in the test body and also becomes the test's suffix.
struct Refusal {
  const char* name;
  const char* said;  // after "Can't save the clip: "
};

class SaveClipRefused : public SaveClipPanel, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SaveClipRefused, SaysWhyAndTheGameGoesOn) {
  Play(1);
  const std::string scratch = ScratchFolder();
  ClipSaveOptions options;
  options.folder = scratch + "/Fuselight";
  // Only this name is compared; any other row gets the missing encoder, so a third way to fail
  // needs a branch of its own.
  if (std::string(GetParam().name) == "folder-is-a-file") {
    std::ofstream(scratch + "/Fuselight") << "a file where the folder would go";
  } else {
    options.videoEncoder = "no-such-vp9";
  }
  ASSERT_NE(SaveClip(*engine, AutoplayedTurn(1), options), nullptr);
  UntilDone();
  ASSERT_NE(Saver(), nullptr);
  EXPECT_EQ(Saver()->GetStage(), ClipSaver::Stage::Failed);
  EXPECT_EQ(Label("Panel/Ribbon/Title"), "Not saved");
  EXPECT_NE(Label("Panel/Message").find(std::string("Can't save the clip: ") + GetParam().said),
            std::string::npos)
      << Label("Panel/Message");
  EXPECT_FALSE(Saver()->Owner().FindPath("Panel/OpenFolder")->ActiveInHierarchy());
  ASSERT_TRUE(Tap("Close"));
  Frames(2);
  EXPECT_EQ(Saver(), nullptr);
  // The play area is as it was: its lighter still lights the cracker.
  EXPECT_NE(Lighter(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SaveClipRefused,
    ::testing::Values(Refusal{"folder-is-a-file", "cannot make the folder"},
                      Refusal{"no-encoder", "the video encoder no-such-vp9 is not installed"}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so
      // "folder-is-a-file" becomes "folder_is_a_file".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST_F(SaveClipPanel, CancelledMidwayLeavesNoFile) {
  Play(1);
  const std::string folder = ScratchFolder();
  ClipSaveOptions options;
  options.folder = folder;
  options.expectedFrames = 400;
  ASSERT_NE(SaveClip(*engine, AutoplayedTurn(1), options), nullptr);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // Waiting for a tenth of the bar makes the cancel land on a recording already under way.
  while (Saver()->Share() < 0.1f && std::chrono::steady_clock::now() < give_up) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  ASSERT_TRUE(Tap("Cancel"));
  Frames(2);
  EXPECT_EQ(Saver(), nullptr);
  EXPECT_TRUE(FilesIn(folder).empty());
}

}  // namespace
