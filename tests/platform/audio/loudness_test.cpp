#include "platform/audio/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

fl::PcmClip Sine(double hz, double amplitude, double seconds, double phase = 0.0) {
  fl::PcmClip clip;
  clip.sampleRate = 48000;
  const int n = static_cast<int>(seconds * clip.sampleRate);
  for (int i = 0; i < n; ++i)
    clip.samples.push_back(
        static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * i / clip.sampleRate + phase)));
  return clip;
}

// R 128 calibration: a full-scale 1 kHz sine in one channel reads -3.01 LUFS; every figure
// below follows from it.
struct LoudnessCase {
  std::string what;
  fl::PcmClip clip;
  double lufs;
  double phoneLufs;
  double tolerance;
};

class LoudnessOf : public ::testing::TestWithParam<LoudnessCase> {};

TEST_P(LoudnessOf, FullBandAndThroughThePhoneBand) {
  const LoudnessCase& c = GetParam();
  EXPECT_NEAR(fl::IntegratedLoudness(c.clip), c.lufs, c.tolerance);
  EXPECT_NEAR(fl::PhoneBandLoudness(c.clip), c.phoneLufs, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, LoudnessOf,
    ::testing::Values(
        // In the middle of the phone band nothing is lost.
        LoudnessCase{"kHz_half_scale", Sine(1000, 0.5, 2.0), -9.03, -9.03, 0.2},
        // A bass note is mostly gone through a phone's speaker (fourth order: about 56 dB
        // down an octave and more below the edge), while the full band hears it (K-weighting
        // takes a little off).
        LoudnessCase{"bass_note", Sine(100, 0.5, 2.0), -9.7, -65.0, 1.5},
        // Shorter than one 400 ms block: judged over 400 ms, so a quarter of the time at
        // the same level reads 6 dB lower, not silent.
        LoudnessCase{"short_tap", Sine(1000, 0.5, 0.1), -15.05, -15.1, 0.3}),
    [](const auto& info) { return info.param.what; });

TEST(Loudness, SilenceAndEmptyClipsAreMinusInfinity) {
  fl::PcmClip silent;
  silent.samples.assign(48000, 0.0f);
  EXPECT_TRUE(std::isinf(fl::IntegratedLoudness(silent)));
  EXPECT_TRUE(std::isinf(fl::TruePeakDb(fl::PcmClip{})));
}

// A sine at a quarter of the sample rate sampled 45 degrees off its crests never shows its
// peak in a sample: the true peak must find it between the samples.
TEST(Loudness, TruePeakSeesBetweenTheSamples) {
  const fl::PcmClip clip = Sine(12000, 0.5, 0.5, kPi / 4);
  EXPECT_NEAR(fl::ToDbfs(clip.Peak()), -9.03, 0.05);
  EXPECT_NEAR(fl::TruePeakDb(clip), -6.02, 0.3);
}

}  // namespace
