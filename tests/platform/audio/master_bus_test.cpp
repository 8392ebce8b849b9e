#include "platform/audio/MasterBus.h"

#include <gtest/gtest.h>

#include <algorithm>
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

std::vector<float> Tone(double hz, float amplitude, double seconds) {
  std::vector<float> x;
  for (int i = 0; i < static_cast<int>(seconds * kRate); ++i) {
    const float v = amplitude * static_cast<float>(std::sin(2.0 * 3.14159265 * hz * i / kRate));
    x.push_back(v);
    x.push_back(-v);
  }
  return x;
}

// Loudness in LUFS of `frames` stereo frames of x from `from`.
double LoudnessOf(const std::vector<float>& x, size_t from, size_t frames) {
  return fl::IntegratedLoudness(
      Stereo(std::vector<float>(x.begin() + 2 * from, x.begin() + 2 * (from + frames))));
}

const float kMakeUp = std::pow(10.0f, fl::MasterBus::kMakeUpDb / 20.0f);
const float kCeiling = std::pow(10.0f, fl::MasterBus::kCeilingDb / 20.0f);

// A steady tone at a turn's target level (-18 LUFS once lifted) is under the leveller and
// under the ceiling: it comes out only lifted by the make-up gain and delayed, not shaped.
TEST(MasterBus, ASteadyToneAtATurnsLevelComesOutOnlyLiftedAndDelayed) {
  const std::vector<float> x = Tone(1000.0, 0.125f / kMakeUp, 1.0);
  const std::vector<float> y = Limited(x, 512);
  const size_t d = static_cast<size_t>(fl::MasterBus(kRate).Latency());
  for (size_t f = d; f < x.size() / 2; ++f) {
    ASSERT_NEAR(y[2 * f], x[2 * (f - d)] * kMakeUp, 1e-6f) << f;
    ASSERT_NEAR(y[2 * f + 1], x[2 * (f - d) + 1] * kMakeUp, 1e-6f) << f;
  }
  EXPECT_NEAR(LoudnessOf(y, static_cast<size_t>(kRate / 2), static_cast<size_t>(kRate / 2)), -18.0,
              0.5);
}

// Whatever goes in, nothing comes out over the ceiling, samples or the peaks between them.
TEST(MasterBus, NoMixComesOutOverTheCeiling) {
  struct Case {
    const char* what;
    std::vector<float> in;
  };
  std::vector<float> clicks(static_cast<size_t>(2 * kRate), 0.0f);
  for (size_t f = 0; f < clicks.size() / 2; f += kRate / 100)
    clicks[2 * f] = clicks[2 * f + 1] = 1.0f;
  std::vector<float> alternating(static_cast<size_t>(2 * kRate), 0.0f);
  for (size_t f = 0; f < alternating.size() / 2; f += kRate / 50) {
    alternating[2 * f] = alternating[2 * f + 1] = 1.0f;
    alternating[2 * f + 2] = alternating[2 * f + 3] = -1.0f;
  }
  std::vector<float> crests;  // a bright tone sampled off its crests: samples 3 dB under its peak
  for (int i = 0; i < kRate / 2; ++i) {
    const float v = 2.0f * static_cast<float>(std::sin(3.14159265 / 2 * i + 3.14159265 / 4));
    crests.push_back(v);
    crests.push_back(v);
  }
  const Case cases[] = {
      {"a full-scale click every 10 ms", clicks},
      {"full-scale steps up and down, their true peak over both samples", alternating},
      {"a bright tone whose samples miss its crests", crests},
      {"a full-scale low tone", Tone(60.0, 1.0f, 1.0)},
  };
  for (const Case& c : cases) {
    const std::vector<float> y = Limited(c.in, 256);
    for (float s : y) ASSERT_LE(std::fabs(s), kCeiling) << c.what;
    EXPECT_LT(fl::TruePeakDb(Stereo(y)), -1.0) << c.what;
  }
}

// A volley far over a turn's level is turned down by the leveller to a quarter of its excess
// over the threshold, slowly enough that its first crack has passed before it reacts.
TEST(MasterBus, ALoudVolleyIsLevelledToAQuarterOfItsExcess) {
  const double excessDb = 12.0;
  const float lifted =
      std::sqrt(2.0f) *
      std::pow(10.0f, static_cast<float>((fl::MasterBus::kLevelThresholdDb + excessDb) / 20.0));
  const std::vector<float> x = Tone(1000.0, lifted / kMakeUp / 4.0f, 4.0);
  std::vector<float> loud = x;
  for (float& s : loud) s *= 4.0f;  // 12 dB over its quiet copy
  const std::vector<float> quiet = Limited(x, 512), y = Limited(loud, 512);
  const size_t late = static_cast<size_t>(3 * kRate), second = static_cast<size_t>(kRate);
  EXPECT_NEAR(LoudnessOf(y, late, second) - LoudnessOf(quiet, late, second),
              excessDb / fl::MasterBus::kRatio, 1.0)
      << "12 dB louder in, 3 dB louder out";
  const size_t d = static_cast<size_t>(fl::MasterBus(kRate).Latency());
  EXPECT_GT(
      std::fabs(*std::max_element(y.begin() + 2 * d, y.begin() + 2 * (d + 100),
                                  [](float a, float b) { return std::fabs(a) < std::fabs(b); })),
      0.95f * lifted)
      << "the first crests pass before the leveller reacts";
}

// After a crack that the limiter had to hold, the gain comes back within a few release times,
// and after a volley the leveller gives a quiet fuse its full lift again within a few level
// times.
TEST(MasterBus, GainComesBackAfterACrackAndAfterAVolley) {
  fl::MasterBus bus(kRate);
  std::vector<float> crack(2 * 64, 1.0f);
  bus.Process(crack.data(), crack.size() / 2);
  std::vector<float> silence(2 * static_cast<size_t>(kRate), 0.0f);
  bus.Process(silence.data(), 2 * static_cast<size_t>(bus.Latency()));
  EXPECT_LT(bus.Gain(), 0.5f) << "the crack was held";
  const auto release = static_cast<size_t>(3 * fl::MasterBus::kReleaseSeconds * kRate);
  bus.Process(silence.data(), release);
  EXPECT_GT(bus.Gain(), 0.95f) << "back within three release times";

  std::vector<float> volley = Tone(1000.0, 0.5f, 2.0);
  const std::vector<float> fuse = Tone(1000.0, 0.02f, 3.0);
  volley.insert(volley.end(), fuse.begin(), fuse.end());
  const std::vector<float> y = Limited(volley, 512);
  const size_t afterVolley = static_cast<size_t>(2 * kRate) +
                             static_cast<size_t>(6 * fl::MasterBus::kLevelSeconds * kRate);
  EXPECT_NEAR(LoudnessOf(y, afterVolley, static_cast<size_t>(kRate / 2)),
              LoudnessOf(Limited(fuse, 512), static_cast<size_t>(2 * kRate),
                         static_cast<size_t>(kRate / 2)),
              0.3)
      << "the fuse after the volley as loud as without it";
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
    for (size_t i = 0; i < clip->samples.size() && 2 * i + 1 < sum.size(); ++i) {
      sum[2 * i] += 0.8f * clip->samples[i];
      sum[2 * i + 1] += 0.8f * clip->samples[i];
    }
  }
  ASSERT_GT(fl::TruePeakDb(Stereo(sum)), 3.0) << "the test needs a sum far over full scale";
  fl::MasterBus bus(kRate);
  std::vector<float> out = sum;
  bus.Process(out.data(), out.size() / 2);
  for (float s : out) ASSERT_LE(std::fabs(s), kCeiling);
  EXPECT_LT(fl::TruePeakDb(Stereo(out)), -1.0);
  EXPECT_GT(fl::TruePeakDb(Stereo(out)), -3.0) << "limited, not turned down";
  EXPECT_NEAR(bus.Gain(), 1.0f, 1e-3f) << "back to unity once the bangs have died away";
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
