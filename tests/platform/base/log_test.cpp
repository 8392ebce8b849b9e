#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(Log, SinkSeesEveryLevelAndVerboseOnlyWhenAsked) {
  std::vector<std::string> lines;
  fl::Log::SetQuiet(true);
  fl::Log::SetSink([&](fl::LogLevel, std::string_view t) { lines.emplace_back(t); });
  fl::Log::Info("a");
  fl::Log::Warning("b");
  fl::Log::Error("c");
  fl::Log::SetSink(nullptr);
  fl::Log::SetQuiet(false);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

// Logging into a folder of its own, quietly; the file's lines on request.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("fl_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fl::Log::SetQuiet(true);
    ASSERT_TRUE(fl::Log::OpenFile(dir_.string()));
  }
  void TearDown() override {
    fl::Log::SetSink(nullptr);
    fl::Log::CloseFile();
    fl::Log::SetQuiet(false);
    fs::remove_all(dir_);
  }
  std::vector<std::string> FileLines() {
    std::ifstream in(dir_ / "fuselight.log");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Runs `work` on a thread. A hang there leaves the log's lock held for good, so nothing
  // after it could finish: the test program ends at once with the failure.
  static void FinishesSoon(std::function<void()> work, const char* what) {
    std::packaged_task<void()> task(std::move(work));
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      std::fprintf(stderr, "FAILED: %s\n", what);
      std::fflush(stderr);
      std::_Exit(1);
    }
    runner.join();
  }
  fs::path dir_;
};

// A sink that logs (a test's capture that reports what it saw, a sink that warns about its
// own trouble) and one that replaces itself: neither may hang, and the sink's own line goes
// to the file without coming back to it.
TEST_F(LogFile, ASinkMayLogAndReplaceItself) {
  std::vector<std::string> told;
  FinishesSoon(
      [&] {
        fl::Log::SetSink([&](fl::LogLevel, std::string_view t) {
          told.emplace_back(t);
          fl::Log::Warning("sink saw " + std::string(t));
        });
        fl::Log::Info("first");
        fl::Log::SetSink([&](fl::LogLevel, std::string_view t) {
          told.emplace_back(t);
          fl::Log::SetSink(nullptr);  // once is enough
        });
        fl::Log::Info("second");
        fl::Log::Info("third");
      },
      "logging from a sink hangs");
  EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(FileLines(),
            (std::vector<std::string>{"first", "warning: sink saw first", "second", "third"}));
}

// Worker threads log at once, each line told to a sink that logs as well: every line reaches
// the file whole and the sink one at a time.
TEST_F(LogFile, LinesFromManyThreadsStayWhole) {
  constexpr int kThreads = 6, kLines = 200;
  int inSink = 0, overlapped = 0, told = 0;  // guarded by the sink seeing one line at a time
  fl::Log::SetSink([&](fl::LogLevel, std::string_view t) {
    overlapped += ++inSink > 1;
    ++told;
    if (t.rfind("line", 0) == 0) fl::Log::Info("echo " + std::string(t));
    --inSink;
  });
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k)
    threads.emplace_back([k] {
      for (int i = 0; i < kLines; ++i)
        fl::Log::Info("line " + std::to_string(k) + " " + std::to_string(i) + " " +
                      std::string(40, static_cast<char>('a' + k)));
    });
  for (auto& t : threads) t.join();
  fl::Log::SetSink(nullptr);
  EXPECT_EQ(overlapped, 0);
  EXPECT_EQ(told, kThreads * kLines);
  std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 2u * kThreads * kLines);
  for (const std::string& line : lines) {
    std::string body = line.rfind("echo ", 0) == 0 ? line.substr(5) : line;
    int k = -1, i = -1;
    char tail[64] = {};
    ASSERT_EQ(std::sscanf(body.c_str(), "line %d %d %63s", &k, &i, tail), 3) << line;
    EXPECT_EQ(std::string(tail), std::string(40, static_cast<char>('a' + k))) << line;
  }
}

}  // namespace
