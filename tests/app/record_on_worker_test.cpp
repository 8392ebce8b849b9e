// A clip is recorded on a worker thread while the game plays on: the recording shares nothing
// with the game's engine, and comes out as it does on the game's own thread.

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "app/RecordTurn.h"
#include "tests/support/GameWorld.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RecordOnWorker : public fltest::GameWorld {};

TEST_F(RecordOnWorker, RecordsWhileTheGamePlaysAndGetsTheSameClip) {
  char name[] = "/tmp/fl-record-XXXXXX";
  const std::string folder = mkdtemp(name);
  auto options = [&](const std::string& file) {
    RecordOptions o;
    o.path = folder + "/" + file;
    o.width = 90;
    o.height = 160;
    o.alsoPicture = false;
    return o;
  };
  RecordResult here = RecordTurn(AutoplayedTurn(1), options("here.webm"));
  ASSERT_TRUE(here.ok) << here.error;

  RecordOptions away = options("away.webm");
  away.expectedFrames = 400;
  std::vector<float> shares;
  std::thread::id progressThread;
  away.progress = [&](float share) {
    shares.push_back(share);
    progressThread = std::this_thread::get_id();
  };
  RecordResult result;
  std::thread worker([&] { result = RecordTurn(AutoplayedTurn(1), away); });
  const std::thread::id workerId = worker.get_id();
  // The game's own turn, on this thread, at the same time.
  MakeEngine();
  AutoplayResult played = Autoplay(*engine, 45, 4000, 1.0f / 60.0f);
  worker.join();
  EXPECT_TRUE(played.finished);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(ReadBytes(folder + "/here.webm") == ReadBytes(folder + "/away.webm"))
      << "the clip recorded beside a game differs";
  ASSERT_FALSE(shares.empty());
  EXPECT_EQ(progressThread, workerId);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
  EXPECT_EQ(shares.back(), 1.0f);
}

}  // namespace
