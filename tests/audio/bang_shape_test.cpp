// The bangs as a listener tells them apart: a crack standing over what follows, small ones
// in the band every speaker plays, size heard at the loudest moment, tails that do not hum,
// and at least four takes of every bang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/SoundShape.h"
#include "platform/audio/Synth.h"

namespace {

const std::string kSoundDir = FL_SOURCE_ASSET_DIR "/sounds";

struct Measured {
  std::vector<fl::PcmClip> takes;
  std::vector<fl::SoundShape> shapes;
};

const Measured& Bang(const std::string& name) {
  static std::map<std::string, Measured> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    std::string error;
    auto sound = fl::SynthesizeSoundFile(kSoundDir + "/" + name + ".json", error);
    EXPECT_TRUE(sound) << error;
    Measured m;
    if (sound) m.takes = std::move(sound->takes);
    for (const fl::PcmClip& take : m.takes) m.shapes.push_back(fl::MeasureShape(take));
    it = cache.emplace(name, std::move(m)).first;
  }
  return it->second;
}

const std::vector<std::string> kSmall = {
    "ground_bang_1",    "ground_bang_2",       "ground_bang_3",           "ground_bang_mint",
    "ground_bang_bolt", "ground_bang_saffron", "ground_bang_saffron_pop", "static_bang"};
const std::vector<std::string> kCapGun = {"gun_shot_1", "gun_shot_2", "gun_pop"};
const std::vector<std::string> kSky = {
    "skyshot_burst_1",     "skyshot_burst_2",   "sky_shell_peony",         "sky_shell_willow",
    "sky_shell_crossette", "sky_shell_crown",   "sky_shell_rain",          "sky_shell_moon",
    "sky_shell_dahlia",    "sky_shell_whistle", "sky_shell_chrysanthemum", "sky_shell_leaves",
    "sky_shell_ring",      "sky_shell_strobe"};
// A thunder cracker: a ground cracker as big as a shell, whose crack is as bright as thunder's.
const std::vector<std::string> kThunder = {"ground_bang_red"};
// The ring shell's tail is its bright ring by design: every other shell's tail must not hum.
const std::vector<std::string> kSkyTails = [] {
  std::vector<std::string> v = kSky;
  v.erase(std::find(v.begin(), v.end(), "sky_shell_ring"));
  return v;
}();
const std::vector<std::string> kBig = {"sutli_bomb",
                                       "sutli_bomb_jute",
                                       "sutli_bomb_midnight",
                                       "sutli_bomb_jute_shreds",
                                       "sutli_bomb_midnight_glitter",
                                       "vip_boom_1",
                                       "vip_boom_2",
                                       "ground_bang_king",
                                       "ground_bang_king_crown",
                                       "canister_emerald_boom",
                                       "canister_sapphire_boom",
                                       "rooster_gold_boom",
                                       "chest_boom",
                                       "emperor_boom",
                                       "rooster_dance_boom"};

double Share(const fl::SoundShape& s, int from, int to) {
  double sum = 0.0;
  for (int b = from; b < to; ++b) sum += s.bandShare[static_cast<size_t>(b)];
  return sum;
}

TEST(BangShape, EveryTakeOfEveryFamilyHoldsItsBounds) {
  struct Bound {
    const char* family;
    const std::vector<std::string>* clips;
    const char* measure;
    std::function<double(const fl::SoundShape&)> value;
    double atLeast;
    double atMost;
  };
  const double kNone = 1e9;
  auto crack = [](const fl::SoundShape& s) { return s.crackOverBodyDb; };
  auto mid = [](const fl::SoundShape& s) { return Share(s, 2, 3); };
  auto sub = [](const fl::SoundShape& s) { return Share(s, 0, 1); };
  auto ring = [](const fl::SoundShape& s) { return s.ringDb; };
  auto midOverOthers = [](const fl::SoundShape& s) {
    return s.bandShare[2] - std::max({s.bandShare[0], s.bandShare[1], s.bandShare[3]});
  };
  const std::vector<Bound> bounds = {
      // An impulse: after the crack's first 10 ms nothing comes near it, not the body, not
      // the echoes, not a crackle's pops.
      {"small", &kSmall, "crack over the loudest later 10 ms, dB", crack, 10.0, kNone},
      {"cap gun", &kCapGun, "crack over the loudest later 10 ms, dB", crack, 10.0, kNone},
      {"sky", &kSky, "crack over the loudest later 10 ms, dB", crack, 10.0, kNone},
      {"big", &kBig, "crack over the loudest later 10 ms, dB", crack, 10.0, kNone},
      {"thunder", &kThunder, "crack over the loudest later 10 ms, dB", crack, 10.0, kNone},
      // A small cracker is heard on any speaker: its crack and body, not a boom.
      {"small", &kSmall, "500 Hz-4 kHz over the largest other band", midOverOthers, 0.0, kNone},
      {"cap gun", &kCapGun, "share under 150 Hz", sub, 0.0, 0.01},
      {"small", &kSmall, "share under 150 Hz", sub, 0.0, 0.01},
      {"sky", &kSky, "share of 500 Hz-4 kHz", mid, 0.5, 1.0},
      {"sky", &kSky, "share under 150 Hz", sub, 0.0, 0.01},
      {"thunder", &kThunder, "share under 150 Hz", sub, 0.0, 0.01},
      // Only a big one shakes the ground, and still not more than its crack and body.
      {"big", &kBig, "share under 150 Hz", sub, 0.02, 0.5},
      // No tail hums at one pitch.
      {"small", &kSmall, "tail ring, dB", ring, -kNone, 11.0},
      {"cap gun", &kCapGun, "tail ring, dB", ring, -kNone, 11.0},
      {"sky", &kSkyTails, "tail ring, dB", ring, -kNone, 11.0},
      {"big", &kBig, "tail ring, dB", ring, -kNone, 12.0},
      {"thunder", &kThunder, "tail ring, dB", ring, -kNone, 11.0},
  };
  for (const Bound& b : bounds) {
    for (const std::string& name : *b.clips) {
      const Measured& m = Bang(name);
      for (size_t t = 0; t < m.shapes.size(); ++t) {
        const double v = b.value(m.shapes[t]);
        EXPECT_GE(v, b.atLeast) << b.family << " " << name << " take " << t + 1 << ": "
                                << b.measure;
        EXPECT_LE(v, b.atMost) << b.family << " " << name << " take " << t + 1 << ": " << b.measure;
      }
    }
  }
}

// Size is heard at the loudest moment, full range and through a phone's speaker alike.
TEST(BangShape, BigOnesAreLouderAtTheirLoudestMomentThanSmallOnes) {
  auto mean = [](const std::vector<std::string>& clips, bool phone) {
    double sum = 0.0;
    int n = 0;
    for (const std::string& name : clips)
      for (const fl::SoundShape& s : Bang(name).shapes) {
        sum += phone ? s.phoneMomentaryMax : s.momentaryMax;
        ++n;
      }
    return sum / n;
  };
  EXPECT_GE(mean(kBig, false) - mean(kSmall, false), 6.0);
  EXPECT_GE(mean(kBig, true) - mean(kSmall, true), 6.0);
  EXPECT_GE(mean(kSky, false) - mean(kSmall, false), 3.0) << "a sky shell sits in between";
  EXPECT_GE(mean(kBig, false) - mean(kSky, false), 1.0) << "a sky shell sits in between";
}

// A bang heard again and again needs takes enough that the player never hears one twice
// running (the sound manager skips the last one) and rarely the same pair in a row.
TEST(BangShape, EveryBangHasAtLeastFourTakes) {
  for (const auto* list : {&kSmall, &kCapGun, &kSky, &kThunder, &kBig})
    for (const std::string& name : *list) EXPECT_GE(Bang(name).takes.size(), 4u) << name;
}

// The measures themselves, on sounds whose answer is known.
TEST(BangShape, MeasuresReadKnownSounds) {
  fl::PcmClip clip;
  clip.sampleRate = 44100;
  clip.channels = 1;
  clip.samples.assign(44100, 0.0f);
  // A 10 ms click of alternating samples, then a 1 kHz tone 20 dB down for half a second.
  for (size_t i = 0; i < 441; ++i) clip.samples[i] = (i % 2) ? 0.5f : -0.5f;
  for (size_t i = 4410; i < 4410 + 22050; ++i)
    clip.samples[i] = 0.05f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / 44100.0));
  const fl::SoundShape s = fl::MeasureShape(clip);
  EXPECT_NEAR(s.crackOverBodyDb, 20.0 + 10.0 * std::log10(2.0), 0.3);  // a sine has half the power
  EXPECT_GT(s.ringDb, 20.0) << "a steady tone is the ring a tail must not have";
  EXPECT_NEAR(s.ringHz, 1000.0, 1.0);
  EXPECT_GT(s.bandShare[3], 0.5) << "the click is at half the sample rate";

  fl::PcmClip other = clip;
  EXPECT_NEAR(fl::EnvelopeCorrelation(clip, other), 1.0, 1e-9);
  EXPECT_NEAR(fl::SpectralDistanceDb(clip, other), 0.0, 1e-9);
  std::reverse(other.samples.begin(), other.samples.end());
  EXPECT_LT(fl::EnvelopeCorrelation(clip, other), 0.5);
}

}  // namespace
