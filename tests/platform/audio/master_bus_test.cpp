/*
 * Drives the stereo master bus with interleaved 44.1 kHz buffers and checks the limiter in it.
 * Each test builds a signal, sends it through a fresh bus in place, then looks at single samples
 * or at the true peak measured by the loudness code. Quiet input has to come out bit for bit the
 * same but late, loud input has to stay under the ceiling, and the way a signal is cut into
 * buffers must not show.
 */
#include "platform/audio/MasterBus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/Loudness.h"
#include "platform/audio/Synth.h"

namespace {

constexpr int kRate = 44100;

fl::PcmClip Stereo(std::vector<float> samples) {
  fl::PcmClip c;
  c.sampleRate = kRate;
  c.channels = 2;
  c.samples = std::move(samples);
  return c;
}

// Works on its own copy of x, since the bus writes in place. chunk counts frames, not floats, and
// must be above 0 or the loop would not advance.
std::vector<float> Limited(std::vector<float> x, size_t chunk) {
  fl::MasterBus bus(kRate);
  for (size_t f = 0; f < x.size() / 2; f += chunk)
    bus.Process(x.data() + 2 * f, std::min(chunk, x.size() / 2 - f));
  return x;
}

TEST(MasterBus, BelowTheCeilingTheSignalPassesUnchangedOnlyDelayed) {
  std::vector<float> x;
  for (int i = 0; i < kRate / 2; ++i) {
    const float v = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265 * 440.0 * i / kRate));
    x.push_back(v);
    x.push_back(-v);
  }
  const std::vector<float> y = Limited(x, 512);
  const size_t d = static_cast<size_t>(fl::MasterBus(kRate).Latency());
  for (size_t f = d; f < x.size() / 2; ++f) {
    // Exact equality, not a tolerance: the gain has to be exactly 1 here, on both channels.
    ASSERT_EQ(y[2 * f], x[2 * (f - d)]) << f;
    ASSERT_EQ(y[2 * f + 1], x[2 * (f - d) + 1]) << f;
  }
}

// Five bangs set off at the same moment, each at the default effect volume: far over full
// scale in the sum, under the ceiling out of the limiter, true peak included.
TEST(MasterBus, FiveBangsAtOnceStayUnderTheCeilingAndTheGainRecovers) {
  const char* bangs[] = {"ground_bang_1", "ground_bang_2", "sutli_bomb", "vip_boom_1",
                         "gun_shot_1"};
  std::vector<float> sum(static_cast<size_t>(2 * 3 * kRate), 0.0f);
  for (const char* b : bangs) {
    std::string error;
    const auto clip =
        fl::SynthesizeRecipeFile(std::string(FL_SOURCE_ASSET_DIR "/sounds/") + b + ".json", error);
    ASSERT_TRUE(clip) << error;
    // Recipes render to mono, so sample i goes to both channels of frame i; the second condition
    // drops whatever runs past the 3 s buffer.
    for (size_t i = 0; i < clip->samples.size() && 2 * i + 1 < sum.size(); ++i) {
      sum[2 * i] += 0.8f * clip->samples[i];
      sum[2 * i + 1] += 0.8f * clip->samples[i];
    }
  }
  ASSERT_GT(fl::TruePeakDb(Stereo(sum)), 3.0) << "the test needs a sum far over full scale";
  fl::MasterBus bus(kRate);
  std::vector<float> out = sum;
  bus.Process(out.data(), out.size() / 2);
  const float ceiling = std::pow(10.0f, fl::MasterBus::kCeilingDb / 20.0f);
  for (float s : out) ASSERT_LE(std::fabs(s), ceiling);
  EXPECT_LT(fl::TruePeakDb(Stereo(out)), -1.0);
  EXPECT_GT(fl::TruePeakDb(Stereo(out)), -3.0) << "limited, not turned down";
  EXPECT_NEAR(bus.Gain(), 1.0f, 1e-3f) << "back to unity once the bangs have died away";
}

// A bright tone sampled off its crests: every sample is 3 dB under the true peak, which a
// limiter watching samples alone would let through over the ceiling.
TEST(MasterBus, PeaksBetweenTheSamplesAreHeldToo) {
  std::vector<float> x;
  for (int i = 0; i < kRate / 2; ++i) {
    const float v =
        2.0f *
        static_cast<float>(std::sin(2.0 * 3.14159265 * (kRate / 4.0) * i / kRate + 3.14159265 / 4));
    x.push_back(v);
    x.push_back(v);
  }
  EXPECT_LT(fl::TruePeakDb(Stereo(Limited(x, 256))), -1.0);
}

TEST(MasterBus, TheResultDoesNotDependOnTheBufferSize) {
  std::vector<float> x;
  for (int i = 0; i < kRate / 4; ++i) {
    // Bursts of 200 frames at 2.5 in every 4000, so the gain has to fall and recover within the
    // run.
    const float v = (i % 4000 < 200 ? 2.5f : 0.3f) *
                    static_cast<float>(std::sin(2.0 * 3.14159265 * 3000.0 * i / kRate));
    x.push_back(v);
    x.push_back(0.5f * v);
  }
  const std::vector<float> whole = Limited(x, x.size());
  EXPECT_EQ(Limited(x, 1), whole);
  // 37 does not divide the 11025 frames, so the last call gets 36.
  EXPECT_EQ(Limited(x, 37), whole);
  EXPECT_EQ(Limited(x, 1024), whole);
}

}  // namespace
