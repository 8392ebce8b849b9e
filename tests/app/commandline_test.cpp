// The command line, parsed in-process and through the real executable.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "state/SceneNames.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

using fltest::GameRun;
using fltest::RunGame;

// CommandLine::Parse turns a list of words into options, or into an empty result with the reason
// in the error string; the first tests check both outcomes in-process, mostly from tables of
// lines. The process tests launch the real program through RunGame, hand it settings as
// environment variables, and judge it by exit status, printed output and the files it leaves
// behind. Those that need a scene write a small assets folder with a single scene of one object,
// so they do not depend on the game's own scenes.
TEST(CommandLineParse, AcceptsTheDocumentedOptions) {
  std::string error;
  auto cl = CommandLine::Parse({"--headless", "--frames", "120", "--dt", "0.02", "--data-dir", "/x",
                                "--scene", scenes::kPlayArea, "--seed", "7", "--verbose"},
                               error);
  // The result is dereferenced from here on, so an empty one has to end the test at this point.
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->headless);
  EXPECT_EQ(cl->frames, 120);
  EXPECT_FLOAT_EQ(cl->dt, 0.02f);
  EXPECT_EQ(cl->dataDir, "/x");
  EXPECT_EQ(cl->scene, scenes::kPlayArea);
  EXPECT_EQ(cl->seed, 7u);
  EXPECT_TRUE(cl->verbose);
  auto play = CommandLine::Parse({"--autoplay", "62"}, error);
  ASSERT_TRUE(play) << error;
  EXPECT_EQ(play->autoplay, 62);
  EXPECT_TRUE(play->headless);  // an autoplayed turn opens no window unless asked to
  auto chosen = CommandLine::Parse({"--cracker", "61"}, error);
  ASSERT_TRUE(chosen) << error;
  EXPECT_EQ(chosen->cracker, 61);
  auto shown = CommandLine::Parse(
      {"--autoplay", "62", "--in-window", "--stats", "--renderer", "software"}, error);
  ASSERT_TRUE(shown) << error;
  // Without --in-window the same --autoplay would set headless, as checked above; the option
  // undoes that implied choice.
  EXPECT_FALSE(shown->headless);
  EXPECT_TRUE(shown->stats);
  EXPECT_EQ(shown->renderer, CommandLine::RendererChoice::Software);
}

// Every option here has a say in the run the others ask for.
TEST(CommandLineParse, AcceptsOptionsThatWorkTogether) {
  // Several rows pass only because of a partner option: --size with --autoplay is accepted here
  // next to --screenshot or --in-window, while the table of refusals below has "--autoplay 3
  // --size 54x96" without either. The 0.001 given to --dt is the lowest value its range admits.
  const std::vector<std::string> together[] = {
      {"--script", "s.txt", "--cracker", "5", "--scene", scenes::kPlayArea, "--seed", "3", "--dt",
       "0.02", "--size", "54x96", "--data-dir", "/x"},
      {"--autoplay", "3", "--screenshot", "x.png", "--size", "54x96", "--stats", "--frames", "5000",
       "--dt", "0.001"},
      {"--autoplay", "3", "--in-window", "--size", "270x480", "--dt", "0.02", "--renderer", "gpu"},
      {"--screenshot", "x.png", "--dt", "0.5", "--frames", "3", "--renderer", "software"},
      {"--headless", "--screenshot", "x.png", "--size", "54x96", "--cracker", "7", "--stats"},
      {"--size", "270x480", "--frames", "10", "--stats", "--seed", "1"},
      {"--script", "s.txt", "--autoplay", "3", "--help"},  // the help, whatever else
      {"--autoplay-all", "--stats", "--frames", "900", "--dt", "0.02", "--data-dir", "/x"},
      {"--gallery", "/tmp/g", "--seed", "4", "--dt", "0.02", "--data-dir", "/x"},
      {"--headless", "--record", "45", "show.webm", "--slow", "4", "--size", "270x480", "--seed",
       "2"},
      {"--record", "45", "show.gif", "--slow", "1", "--data-dir", "/x", "--verbose"},
  };
  // The failure message prints the first two words of a row, so each row needs at least two.
  for (const auto& args : together) {
    std::string error;
    EXPECT_TRUE(CommandLine::Parse(args, error)) << args[0] << " " << args[1] << ": " << error;
  }
}

// A refusal has two parts, an empty result and a message that names the cause; a row fails if
// either is absent.
TEST(CommandLineParse, RejectsBadInputWithAReason) {
  struct Case {
    std::vector<std::string> args;
    // A fragment to be found anywhere in the message, so the wording around it can change without
    // touching the table.
    const char* reason;
  };
  // Numbers are tried just outside their limits, such as crackers 0 and 79 for a range of 1 to 78.
  // Others catch lax parsing: "12x" starts with a valid number, "nan" compares false with both
  // ends of a range, and "-1" can wrap to a huge value when read as unsigned. For recordings,
  // 271x480 fails on its odd width alone.
  const Case cases[] = {
      {{"--fly"}, "unknown option '--fly'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "-3"}, "whole number of frames"},
      {{"--frames", "12x"}, "whole number of frames"},
      {{"--dt", "0"}, "--dt needs seconds from 0.001 to 1"},
      {{"--dt", "nan"}, "--dt needs seconds from 0.001 to 1"},
      {{"--dt", "1e-30"}, "--dt needs seconds from 0.001 to 1"},
      {{"--seed", "-1"}, "--seed needs a whole number"},
      {{"--seed", "0"}, "--seed needs a whole number from 1"},
      {{"--data-dir", ""}, "--data-dir needs the name of a folder"},
      {{"--scene", ""}, "--scene needs the name of a scene"},
      {{"--cracker", "0"}, "--cracker needs a cracker number from 1 to 78"},
      {{"--cracker", "79"}, "--cracker needs a cracker number from 1 to 78"},
      {{"--autoplay", "two"}, "--autoplay needs a cracker number from 1 to 78"},
      {{"--renderer", "opengl"}, "--renderer needs software or gpu"},
      {{"--in-window"}, "--in-window goes with --autoplay"},
      // An option the rest of the line leaves without a say is refused, not dropped.
      {{"--script", "s.txt", "--autoplay", "3"}, "--autoplay and --script are two ways to play"},
      {{"--script", "s.txt", "--screenshot", "x.png"}, "--script takes its pictures with steps"},
      {{"--script", "s.txt", "--frames", "10"}, "--script plays as many frames as its steps"},
      {{"--script", "s.txt", "--stats"}, "--stats measures"},
      {{"--script", "s.txt", "--renderer", "gpu"}, "--renderer chooses how a window draws"},
      {{"--autoplay", "3", "--cracker", "4"}, "--autoplay N plays cracker N"},
      {{"--autoplay", "3", "--scene", scenes::kHome}, "--autoplay plays in the play area"},
      {{"--autoplay", "3", "--renderer", "software"}, "--renderer chooses how a window draws"},
      {{"--headless", "--autoplay", "3", "--in-window"}, "--headless opens none"},
      {{"--headless", "--renderer", "gpu"}, "--renderer chooses how a window draws"},
      {{"--dt", "0.02"}, "a window plays in real time"},
      {{"--headless", "--size", "54x96"}, "--size sets the size of a window or a picture"},
      {{"--autoplay", "3", "--size", "54x96"}, "--size sets the size of a window or a picture"},
      {{"--gallery"}, "--gallery needs a value"},
      {{"--gallery", ""}, "--gallery needs the name of a folder"},
      {{"--autoplay-all", "--autoplay", "3"}, "leave out --autoplay"},
      {{"--autoplay-all", "--cracker", "3"}, "leave out --cracker"},
      {{"--autoplay-all", "--screenshot", "x.png"}, "leave out --screenshot"},
      {{"--autoplay-all", "--in-window"}, "leave out --in-window"},
      {{"--autoplay-all", "--gallery", "g"}, "leave out --gallery"},
      {{"--gallery", "g", "--script", "s.txt"}, "leave out --script"},
      {{"--gallery", "g", "--frames", "9"}, "leave out --frames"},
      {{"--record", "45"}, "--record needs a value"},
      {{"--record", "0", "a.webm"}, "--record needs a cracker number from 1 to 78"},
      {{"--record", "45", "a.mp4"}, "--record writes a .webm or a .gif file"},
      {{"--record", "45", "a.webm", "--slow", "3"}, "--slow needs 1, 2 or 4"},
      {{"--record", "45", "a.webm", "--slow", "0.5"}, "--slow needs 1, 2 or 4"},
      {{"--slow", "2"}, "--slow goes with --record"},
      {{"--record", "45", "a.webm", "--size", "271x480"}, "even width and height"},
      {{"--record", "45", "a.webm", "--autoplay", "3"}, "leave out --autoplay"},
      {{"--record", "45", "a.webm", "--screenshot", "x.png"}, "leave out --screenshot"},
      {{"--record", "45", "a.webm", "--dt", "0.02"}, "leave out --dt"},
      {{"--record", "45", "a.webm", "--script", "s.txt"}, "leave out --script"},
  };
  for (const Case& c : cases) {
    // A fresh string for each row, so a reason left by one refusal cannot satisfy the next row's
    // check.
    std::string error;
    EXPECT_FALSE(CommandLine::Parse(c.args, error)) << c.args[0];
    // No reason in the table is empty, so a refusal that leaves the error string blank fails here.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Status 2 marks a line that could not be understood, as distinct from the 1 that a missing scene
// gives below. The output must hold both the reason and the usage text.
TEST(CommandLineProcess, UnknownOptionPrintsUsageAndExitsTwo) {
  GameRun r = RunGame("--no-such-thing");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("unknown option '--no-such-thing'"), std::string::npos);
  EXPECT_NE(r.output.find("usage: fuselight"), std::string::npos);
}

TEST(CommandLineProcess, HeadlessRunPlaysTheGivenSceneAndKeepsDataWhereAsked) {
  fltest::TempDir assets, data;
  std::string scene = assets.Path() + "/scenes";
  std::system(("mkdir -p '" + scene + "'").c_str());
  FILE* f = std::fopen((scene + "/Empty.json").c_str(), "w");
  std::fputs("{\"objects\": [{\"name\": \"Nothing\"}]}", f);
  // Closing flushes the scene to disk, which has to happen before the game is started to read it.
  std::fclose(f);
  // The quotes keep a folder name with spaces in one piece when the setting is put on a shell
  // command line.
  std::string env = "FUSELIGHT_ASSETS='" + assets.Path() + "'";
  GameRun ok = RunGame("--headless --frames 5 --scene Empty --data-dir '" + data.Path() + "'", env);
  EXPECT_EQ(ok.status, 0) << ok.output;
  // Even five frames of a nearly empty scene leave both the store and the log in the folder given
  // by --data-dir.
  EXPECT_TRUE(std::ifstream(data.Path() + "/prefs.sqlite3").good());
  EXPECT_TRUE(std::ifstream(data.Path() + "/fuselight.log").good());

  // The second name is 300 characters long, beyond the 255 bytes that common file systems allow
  // for a file name. Looking it up can therefore fail with a different system error than a plain
  // missing file, yet the player must get the same message.
  for (const std::string& name : {std::string("Nowhere"), std::string(300, 'N')}) {
    GameRun missing =
        RunGame("--headless --frames 5 --scene " + name + " --data-dir '" + data.Path() + "'", env);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("scene '" + name + "': no such scene"), std::string::npos)
        << missing.output;
  }
}

TEST(CommandLineProcess, StatsEndTheRunWithOneJsonLine) {
  fltest::TempDir assets;
  std::filesystem::create_directories(assets.Path() + "/scenes");
  std::ofstream(assets.Path() + "/scenes/Empty.json") << "{\"objects\": [{\"name\": \"Nothing\"}]}";
  nlohmann::json line;
  size_t start = 0;
  // A headless run ending with a picture times its frames too.
  for (const std::string& shot :
       {std::string(), " --screenshot '" + assets.Path() + "/shot.png' --size 54x96"}) {
    GameRun r = RunGame("--headless --frames 30 --scene Empty --stats" + shot,
                        "FUSELIGHT_ASSETS='" + assets.Path() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    // The search runs from the end because other output may come before the statistics. The line
    // is then cut at its newline; if there were none, the length would run past the end and substr
    // would stop at the last character.
    start = r.output.rfind("{\"frames\"");
    ASSERT_NE(start, std::string::npos) << r.output;
    line = nlohmann::json::parse(r.output.substr(start, r.output.find('\n', start) - start));
    EXPECT_EQ(line["frames"], 29) << shot;  // the first frame has nothing before it to time
    for (const char* phase : {"update", "draw", "present", "total"})
      for (const char* p : {"p50", "p95", "p99", "max"})
        EXPECT_TRUE(line[phase][p].is_number()) << phase << " " << p;
    // The first frame is not timed, so with frames numbered from 1 the earliest that can be the
    // slowest is frame 2.
    EXPECT_GE(line["slowestFrame"], 2) << shot;
    EXPECT_GT(line["peakResidentMB"], 1.0);
    EXPECT_TRUE(line["firstFrameMs"].is_null()) << "headless, nothing is presented";
  }

  fltest::TempDir data;
  // SDL's dummy drivers let the windowed path run on a machine with no display or sound device.
  // This run is needed because firstFrameMs is null in the headless ones.
  GameRun window = RunGame(
      "--frames 3 --scene Empty --stats --data-dir '" + data.Path() + "'",
      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy FUSELIGHT_ASSETS='" + assets.Path() + "'");
  EXPECT_EQ(window.status, 0) << window.output;
  start = window.output.rfind("{\"frames\"");
  ASSERT_NE(start, std::string::npos) << window.output;
  line =
      nlohmann::json::parse(window.output.substr(start, window.output.find('\n', start) - start));
  EXPECT_GT(line["firstFrameMs"], 0.0) << "from the program's start to its first frame shown";
}

// A damaged store must cost neither the start of the game nor the old file: the run ends with 0,
// says what it found, and keeps the file under a new name.
TEST(CommandLineProcess, DamagedStoreIsMovedAsideAndTheGameStillStarts) {
  fltest::TempDir assets, data;
  std::filesystem::create_directories(assets.Path() + "/scenes");
  std::ofstream(assets.Path() + "/scenes/Empty.json") << "{\"objects\": [{\"name\": \"Nothing\"}]}";
  // An SQLite database begins with a fixed header, which this text lacks, so the file cannot be
  // read as one.
  std::ofstream(data.Path() + "/prefs.sqlite3")
      << "this is not a database, just words the disk made up";
  std::string env = "FUSELIGHT_ASSETS='" + assets.Path() + "'";
  GameRun r = RunGame("--headless --frames 5 --scene Empty --data-dir '" + data.Path() + "'", env);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("is damaged"), std::string::npos) << r.output;
  bool movedAside = false;
  // Searching backwards from position 0 can match only at the start of the name, which makes this
  // a prefix test. Whatever follows "damaged-" is left open, and other files in the folder, such
  // as the log, do not affect the result.
  for (auto& entry : std::filesystem::directory_iterator(data.Path()))
    movedAside =
        movedAside || entry.path().filename().string().rfind("prefs.sqlite3.damaged-", 0) == 0;
  EXPECT_TRUE(movedAside);
}

}  // namespace
