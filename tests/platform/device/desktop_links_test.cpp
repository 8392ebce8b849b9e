// The desktop's link opener on real programs: one that takes the address and succeeds, one
// that fails as xdg-open does when it finds no browser, and one that is not there.

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/MainThreadQueue.h"
#include "platform/device/DesktopLinks.h"

namespace {

TEST(DesktopLinks, AnOpenerThatFindsNoBrowserIsHeardOnTheMainThread) {
  struct Case {
    const char* opener;
    bool starts;
    bool shown;
  };
  const Case cases[] = {
      {"true", true, true},
      {"false", true, false},
      {"fuselight-no-such-opener", false, false},
  };
  for (const Case& c : cases) {
    fl::MainThreadQueue queue;
    const std::thread::id main = std::this_thread::get_id();
    int notShown = 0;
    bool onMain = true;
    bool started = fl::OpenWithDesktop(
        "https://fuselight.example/privacy", queue.GetLink(),
        [&] {
          ++notShown;
          onMain = onMain && std::this_thread::get_id() == main;
        },
        c.opener);
    EXPECT_EQ(started, c.starts) << c.opener;
    if (!started) continue;
    // Long enough for a program that exits at once to be reaped, however busy the machine.
    for (int i = 0; i < 200 && notShown == 0; ++i) {
      queue.Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    queue.Drain();
    EXPECT_EQ(notShown, c.shown ? 0 : 1) << c.opener;
    EXPECT_TRUE(onMain) << c.opener;
  }
}

}  // namespace
