// The automatic drawing quality on sequences of frame times as a window would report them (60
// a second against a budget of 1/60 s): it steps down once when frames keep missing, not again
// within the hold, comes back up after a long stretch with room to spare, lets a bang's first
// second cost what it costs, and still adapts when bursts come back to back.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/AutoQuality.h"

namespace {

using DrawingQuality::Level;

constexpr double kFrame = 1.0 / 60.0;

struct Stretch {
  double seconds;       // how long it lasts
  double frameSeconds;  // what each frame takes
  double burstsEvery;   // a burst begins this often (0: none)
};

struct Change {
  double at;  // seconds from the start
  Level to;
};

struct Case {
  const char* name;
  std::vector<Stretch> frames;
  std::vector<Level> levels;  // every change, in order
};

std::vector<Change> Play(const std::vector<Stretch>& stretches) {
  QualityGovernor governor;
  std::vector<Change> changes;
  double now = 0, lastBurst = -1e9;
  Level level = governor.Current();
  for (const Stretch& s : stretches)
    for (double t = 0; t < s.seconds; t += kFrame, now += kFrame) {
      if (s.burstsEvery > 0 && now - lastBurst >= s.burstsEvery) lastBurst = now;
      const Level next = governor.AddFrame(now, s.frameSeconds, kFrame, now - lastBurst);
      if (next != level) changes.push_back({now, next});
      level = next;
    }
  return changes;
}

class Stepping : public ::testing::TestWithParam<Case> {};

TEST_P(Stepping, ChangesAsFramesGoAndNeverTwiceWithinTheHold) {
  const Case& c = GetParam();
  const std::vector<Change> changes = Play(c.frames);
  std::vector<Level> levels;
  for (const Change& ch : changes) levels.push_back(ch.to);
  EXPECT_EQ(levels, c.levels);
  for (size_t i = 1; i < changes.size(); ++i)
    EXPECT_GE(changes[i].at - changes[i - 1].at, QualitySteps{}.holdSeconds - 1e-9)
        << "changes " << i - 1 << " and " << i;
}

constexpr double kFast = 0.004, kSlow = 0.02, kFarTooSlow = 0.04;

INSTANTIATE_TEST_SUITE_P(
    Frames, Stepping,
    ::testing::Values(
        Case{"FastFramesStayHigh", {{10, kFast, 0}}, {}},
        Case{"SlowFramesStepDownOnceWithinTheHold", {{2.5, kSlow, 0}}, {Level::Medium}},
        Case{"StillSlowStepsDownAgainAfterTheHold", {{6, kSlow, 0}}, {Level::Medium, Level::Low}},
        Case{"FarTooSlowGoesStraightToLow", {{6, kFarTooSlow, 0}}, {Level::Low}},
        Case{"FarTooSlowThenFastComesUpALevelAtATime",
             {{2, kFarTooSlow, 0}, {16, kFast, 0}},
             {Level::Low, Level::Medium, Level::High}},
        Case{"FramesJustInsideTheBudgetStayHigh", {{6, kFrame * 0.95, 0}}, {}},
        Case{"AFewLateFramesChangeNothing",
             {{1, kFast, 0}, {0.1, kSlow, 0}, {2, kFast, 0}, {0.1, kSlow, 0}, {2, kFast, 0}},
             {}},
        Case{"FastAfterSlowComesBackUpAfterTheMargin",
             {{2, kSlow, 0}, {10, kFast, 0}},
             {Level::Medium, Level::High}},
        Case{"FastButWithoutMuchMarginStaysDown",
             {{2, kSlow, 0}, {10, kFrame * 0.8, 0}},
             {Level::Medium}},
        Case{"ASpikeInABurstsFirstSecondChangesNothing",
             {{2, kFast, 0}, {0.9, kSlow, 5}, {6, kFast, 0}},
             {}},
        Case{"BurstsBackToBackThatStaySlowStepDown", {{4, kSlow, 0.2}}, {Level::Medium}}),
    [](const auto& info) { return std::string(info.param.name); });

// A step down waits for a burst's first second to pass, when the bursts leave a gap.
TEST(AutoQuality, AStepDownWaitsForABurstsFirstSecond) {
  QualityGovernor governor;
  double now = 0;
  for (; now < 0.8; now += kFrame) governor.AddFrame(now, kSlow, kFrame, 1e9);
  // Nearly slow long enough to step down, and a burst begins.
  const double burst = now;
  Level level = Level::High;
  double changedAt = -1;
  for (; now < 4 && changedAt < 0; now += kFrame) {
    level = governor.AddFrame(now, kSlow, kFrame, now - burst);
    if (level != Level::High) changedAt = now;
  }
  EXPECT_EQ(level, Level::Medium);
  EXPECT_GE(changedAt - burst, 1.0 - 1e-9);
}

}  // namespace
