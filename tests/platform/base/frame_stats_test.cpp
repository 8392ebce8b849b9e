// Frame statistics: nearest-rank percentiles (a p99 that hides the slowest frames of a
// short run would report a hitch as fine), the phases kept apart, the slowest frame named.

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/FrameStats.h"

namespace {

TEST(FrameStats, PercentilesAreNearestRank) {
  struct Case {
    const char* label;
    std::vector<double> samples;
    fl::Percentiles want;
  };
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i);  // any order
  std::vector<double> hitch(199, 1.0);
  hitch.push_back(50.0);
  hitch.push_back(40.0);
  const Case cases[] = {
      {"none", {}, {0, 0, 0, 0}},
      {"one", {7}, {7, 7, 7, 7}},
      {"1..100", hundred, {50, 95, 99, 100}},
      // Two slow frames in 201: p99 (rank 199) still sees none, the maximum does.
      {"two hitches", hitch, {1, 1, 1, 50}},
  };
  for (const Case& c : cases) {
    fl::Percentiles p = fl::PercentilesOf(c.samples);
    EXPECT_DOUBLE_EQ(p.p50, c.want.p50) << c.label;
    EXPECT_DOUBLE_EQ(p.p95, c.want.p95) << c.label;
    EXPECT_DOUBLE_EQ(p.p99, c.want.p99) << c.label;
    EXPECT_DOUBLE_EQ(p.max, c.want.max) << c.label;
  }
}

TEST(FrameStats, PhasesAddUpAndTheSlowestFrameIsNamed) {
  fl::FrameStats stats;
  stats.AddFrame(10, 0.001, 0.002, 0.003);
  stats.AddFrame(11, 0.004, 0.001, 0.0);  // the slowest draw is not the slowest frame
  stats.AddFrame(12, 0.001, 0.005, 0.002);
  stats.NoteLoad(300, 4);
  stats.NoteLoad(100, 9);
  EXPECT_EQ(stats.Frames(), 3u);
  EXPECT_DOUBLE_EQ(stats.Of(fl::FrameStats::Phase::Update).max, 4.0);
  EXPECT_DOUBLE_EQ(stats.Of(fl::FrameStats::Phase::Draw).max, 5.0);
  EXPECT_DOUBLE_EQ(stats.Of(fl::FrameStats::Phase::Present).max, 3.0);
  EXPECT_DOUBLE_EQ(stats.Of(fl::FrameStats::Phase::Total).max, 8.0);
  EXPECT_EQ(stats.SlowestFrame(), 12);
  EXPECT_EQ(stats.PeakParticles(), 300);
  EXPECT_EQ(stats.PeakDrawCalls(), 9);
  EXPECT_GT(fl::PeakResidentBytes(), 1u << 20);
}

}  // namespace
