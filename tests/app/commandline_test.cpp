// The command line, parsed in-process and through the real executable.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"

namespace {

using fltest::GameRun;
using fltest::RunGame;

TEST(CommandLineParse, AcceptsTheDocumentedOptions) {
  std::string error;
  auto cl = CommandLine::Parse({"--headless", "--frames", "120", "--dt", "0.02", "--data-dir", "/x",
                                "--scene", "3.PlayArea", "--seed", "7", "--verbose"},
                               error);
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->headless);
  EXPECT_EQ(cl->frames, 120);
  EXPECT_FLOAT_EQ(cl->dt, 0.02f);
  EXPECT_EQ(cl->dataDir, "/x");
  EXPECT_EQ(cl->scene, "3.PlayArea");
  EXPECT_EQ(cl->seed, 7u);
  EXPECT_TRUE(cl->verbose);
  auto play = CommandLine::Parse({"--autoplay", "62", "--cracker", "61"}, error);
  ASSERT_TRUE(play) << error;
  EXPECT_EQ(play->autoplay, 62);
  EXPECT_EQ(play->cracker, 61);
  EXPECT_TRUE(play->headless);  // an autoplayed turn never opens a window
}

TEST(CommandLineParse, RejectsBadInputWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--fly"}, "unknown option '--fly'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "-3"}, "whole number of frames"},
      {{"--frames", "12x"}, "whole number of frames"},
      {{"--dt", "0"}, "seconds between 0 and 1"},
      {{"--dt", "nan"}, "seconds between 0 and 1"},
      {{"--seed", "-1"}, "--seed needs a whole number"},
      {{"--cracker", "0"}, "--cracker needs a cracker number from 1 to 78"},
      {{"--cracker", "79"}, "--cracker needs a cracker number from 1 to 78"},
      {{"--autoplay", "two"}, "--autoplay needs a cracker number from 1 to 78"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CommandLine::Parse(c.args, error)) << c.args[0];
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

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
  std::fclose(f);
  std::string env = "FUSELIGHT_ASSETS='" + assets.Path() + "'";
  GameRun ok = RunGame("--headless --frames 5 --scene Empty --data-dir '" + data.Path() + "'", env);
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_TRUE(std::ifstream(data.Path() + "/prefs.sqlite3").good());
  EXPECT_TRUE(std::ifstream(data.Path() + "/fuselight.log").good());

  GameRun missing =
      RunGame("--headless --frames 5 --scene Nowhere --data-dir '" + data.Path() + "'", env);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("scene 'Nowhere': no such scene"), std::string::npos)
      << missing.output;
}

TEST(CommandLineProcess, DamagedStoreIsMovedAsideAndTheGameStillStarts) {
  fltest::TempDir assets, data;
  std::filesystem::create_directories(assets.Path() + "/scenes");
  std::ofstream(assets.Path() + "/scenes/Empty.json") << "{\"objects\": [{\"name\": \"Nothing\"}]}";
  std::ofstream(data.Path() + "/prefs.sqlite3")
      << "this is not a database, just words the disk made up";
  std::string env = "FUSELIGHT_ASSETS='" + assets.Path() + "'";
  GameRun r = RunGame("--headless --frames 5 --scene Empty --data-dir '" + data.Path() + "'", env);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("is damaged"), std::string::npos) << r.output;
  bool movedAside = false;
  for (auto& entry : std::filesystem::directory_iterator(data.Path()))
    movedAside =
        movedAside || entry.path().filename().string().rfind("prefs.sqlite3.damaged-", 0) == 0;
  EXPECT_TRUE(movedAside);
}

}  // namespace
