// Every cracker's whole turn as a player hears it (the mixdown of the autoplayed turn at the
// default volumes): at a handheld's level, -18 LUFS give or take 2, whether it is one crack
// and a fuse or a volley of forty shells, never over the ceiling, nothing clipped.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "app/MixTurn.h"
#include "platform/audio/Loudness.h"

namespace {

class TurnMixOf : public ::testing::TestWithParam<int32_t> {};

TEST_P(TurnMixOf, SitsAtAHandheldsLevelUnderMinusOneDbTruePeakWithNothingClamped) {
  const TurnMix turn = MixAutoplayedTurn(GetParam());
  ASSERT_TRUE(turn.finished);
  const fl::PcmClip& mix = turn.mix;
  ASSERT_EQ(mix.channels, 2);
  ASSERT_GT(mix.LengthSeconds(), 2.0f);
  EXPECT_NEAR(fl::IntegratedLoudness(mix), -18.0, 2.0);
  EXPECT_LT(fl::TruePeakDb(mix), -1.0);
  size_t clamped = 0;
  for (float s : mix.samples) clamped += std::fabs(s) >= 1.0f;
  EXPECT_EQ(clamped, 0u);
}

INSTANTIATE_TEST_SUITE_P(Crackers, TurnMixOf,
                         ::testing::ValuesIn(CrackersWithAssets(FL_SOURCE_ASSET_DIR)),
                         [](const auto& info) { return "cracker_" + std::to_string(info.param); });

}  // namespace
