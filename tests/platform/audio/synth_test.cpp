/*
 * Tests the sound synthesizer from JSON recipe to WAV bytes. The shipped recipe files are rendered
 * and measured for length, level and a clean loop seam. Small recipes written inline then each pin
 * one behaviour, such as limiting, loudness, takes, notes or looping. Malformed recipes must come
 * back as an exact one-line error. Synth and Rms are the shared helpers, and LoopsSeamlessly
 * judges both the shipped loops and the inline ones. The tests share no changing state, so they
 * can run in any order; some write scratch files under the test binary folder.
 */
#include "platform/audio/Synth.h"

#include "platform/audio/Loudness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

const std::string kSoundDir = FL_SOURCE_ASSET_DIR "/sounds";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// render the caller goes on with an empty clip, so a test that indexes or compares samples must
// allow for that.
fl::PcmClip Synth(const json& recipe) {
  std::string error;
  auto clip = fl::SynthesizeRecipe(recipe, "test.json", error);
  EXPECT_TRUE(clip) << error;
  return clip ? *clip : fl::PcmClip{};
}

// A window that runs past the end is cut short in the sum but still divided by the full count, so
// the missing samples weigh as silence: a steady 0.5 with half its window past the end reads 0.35,
// not 0.5. The count must not be zero.
float Rms(const std::vector<float>& x, size_t from, size_t count) {
  double sum = 0.0;
  for (size_t i = from; i < from + count && i < x.size(); ++i) sum += double(x[i]) * x[i];
  return float(std::sqrt(sum / double(count)));
}

// A jump at the loop seam is heard as a click: it must not stand out from the steps between
// neighbouring samples on either side of it, and the level must carry on across the seam.
::testing::AssertionResult LoopsSeamlessly(const fl::PcmClip& clip) {
  const std::vector<float>& x = clip.samples;
  const size_t window = size_t(clip.sampleRate / 50);  // 20 ms
  // Four windows keep the stretch measured at the head well apart from the one at the tail. At
  // 44100 Hz a window is 882 samples, so a clip needs at least 3528 samples, or 80 ms.
  if (x.size() < 4 * window) return ::testing::AssertionFailure() << "clip too short";
  double localStep = 0.0;
  // Finds the largest step inside the first and the last window. The step from the last sample
  // back to the first is left out here, as it is the one under judgement.
  for (size_t i = 1; i < window; ++i) {
    localStep = std::max(localStep, double(std::fabs(x[i] - x[i - 1])));
    localStep = std::max(localStep, double(std::fabs(x[x.size() - i] - x[x.size() - i - 1])));
  }
  const double seam = std::fabs(x.front() - x.back());
  const float before = Rms(x, x.size() - window, window);
  const float after = Rms(x, 0, window);
  // The step over the seam may be half as large again as the largest one near it. The small
  // constant matters when both ends are almost silent: the local steps are then close to zero and
  // rounding alone could exceed them.
  if (seam > 1.5 * localStep + 1e-4)
    return ::testing::AssertionFailure() << "seam jump " << seam << " vs steps up to " << localStep;
  // A factor of 2.5 is about 8 dB, in either direction. Two silent ends pass, since zero is not
  // greater than zero, while silence on one side only fails.
  if (after > 2.5f * before || before > 2.5f * after)
    return ::testing::AssertionFailure() << "level across the seam " << before << " -> " << after;
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// The shipped sound set.

class SoundSet : public ::testing::TestWithParam<std::string> {};

// Reads the recipe a second time as plain JSON, so that the expected rate, length and loop flag
// come from the file itself and not from the synthesizer. The fallback of 44100 has to match the
// rate the synthesizer uses when a recipe gives none.
TEST_P(SoundSet, SynthesizesLoudEnoughWithoutClippingAtItsDuration) {
  std::string error;
  const auto clip = fl::SynthesizeRecipeFile(GetParam(), error);
  ASSERT_TRUE(clip) << error;
  std::ifstream in(GetParam());
  const json recipe = json::parse(in);
  const int rate = recipe.value("sampleRate", 44100);
  EXPECT_EQ(clip->sampleRate, rate);
  EXPECT_EQ(clip->channels, 1);
  EXPECT_EQ(clip->FrameCount(), std::lround(recipe["duration"].get<double>() * rate));
  // Checked before the peak, because a NaN compares false with any number and a search for the
  // maximum can pass over it.
  for (float s : clip->samples) ASSERT_TRUE(std::isfinite(s));
  EXPECT_LE(clip->Peak(), 1.0f);
  // -40 dBFS is an RMS of 0.01 of full scale.
  EXPECT_GT(fl::ToDbfs(clip->Rms()), -40.0f) << "practically silent";
  if (recipe.contains("loop")) {
    EXPECT_TRUE(LoopsSeamlessly(*clip));
  }
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and wants each one
// unique, so the names of the recipe files have to keep to that too.
std::string ClipName(const ::testing::TestParamInfo<std::string>& info) {
  return fl::RecipeName(info.param);
}

// The folder is searched when GoogleTest registers its tests at start-up, so a new recipe file
// gets its own test without any change here.
INSTANTIATE_TEST_SUITE_P(Recipes, SoundSet, ::testing::ValuesIn(fl::FindRecipeFiles(kSoundDir)),
                         ClipName);

// Other code asks for these by name; their lengths come from what each one is for.
TEST(SoundSetCatalogue, EveryClipTheGameNamesExistsWithAFittingLength) {
  struct Expected {
    const char* name;
    float minSeconds;
    float maxSeconds;
    bool loop;
  };
  // Lengths are in seconds and both bounds are allowed. The last column must agree with whether
  // the recipe has a loop field at all, whatever its mode. A clip that is renamed, or whose length
  // leaves its range, needs its row changed as well.
  const Expected table[] = {
      {"ground_bang_1", 1.0f, 1.6f, false},
      {"ground_bang_2", 1.0f, 1.6f, false},
      {"ground_bang_3", 1.0f, 1.6f, false},
      {"sutli_bomb", 2.0f, 3.0f, false},
      {"fuse_crackle", 3.0f, 5.0f, true},  // long enough that a fuse's turn is not heard
      {"fountain_hiss", 5.0f, 7.0f, false},
      {"lighter_click", 0.3f, 0.5f, false},
      {"button_tap", 0.05f, 0.12f, false},
      {"buy", 0.4f, 0.8f, false},
      {"money", 0.6f, 1.0f, false},
      {"refusal", 0.25f, 0.45f, false},
      {"crowd_cheer_1", 2.0f, 3.0f, false},
      {"crowd_cheer_2", 2.0f, 3.0f, false},
      {"coins_loop", 1.5f, 2.5f, true},
      {"note_rustle", 1.05f, 1.3f, false},  // one flutter, then silence: see the sound set tests
      {"duck_1", 1.05f, 1.3f, false},
      {"duck_2", 1.05f, 1.3f, false},
      {"duck_3", 1.05f, 1.3f, false},
      {"vip_star", 0.8f, 1.3f, false},
      {"vip_boom_1", 2.0f, 3.0f, false},
      {"vip_boom_2", 2.0f, 3.0f, false},
      {"skyshot_burst_1", 1.5f, 3.0f, false},
      {"skyshot_burst_2", 1.5f, 3.0f, false},
      {"sky_whistle", 1.0f, 1.4f, false},
      {"static_bang", 0.3f, 1.0f, false},
      {"gun_shot_1", 0.15f, 0.5f, false},
      {"gun_shot_2", 0.15f, 0.5f, false},
      {"round_fire", 1.0f, 3.0f, true},
      {"alien_tap", 0.1f, 0.5f, false},
      {"alien_throw", 1.0f, 2.5f, false},
      {"effect", 1.2f, 1.8f, false},
      {"music_loop", 20.0f, 40.0f, true},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    const std::string path = kSoundDir + "/" + e.name + ".json";
    std::string error;
    const auto clip = fl::SynthesizeRecipeFile(path, error);
    // Ends the whole test at the first clip that cannot be rendered, so the rows after it are not
    // checked in that run.
    ASSERT_TRUE(clip) << error;
    EXPECT_GE(clip->LengthSeconds(), e.minSeconds);
    EXPECT_LE(clip->LengthSeconds(), e.maxSeconds);
    std::ifstream in(path);
    EXPECT_EQ(json::parse(in).contains("loop"), e.loop);
  }
}

// ---------------------------------------------------------------------------------------------
// Rendering.

// Touches every source, filter, retrigger kind and effect, so any platform-dependent maths
// anywhere in the path shows up in the checksum.
const json kEverything = json::parse(R"({
  "duration": 0.6, "seed": 9,
  "master": { "gain": 12, "peak": -1, "reverb": { "decay": 0.5, "wet": 0.3 } },
  "layers": [
    { "source": { "type": "sine", "freq": { "from": 300, "to": 60, "time": 0.2 },
                  "partials": [[1, 0], [2.7, -6, 0.1]], "vibrato": { "rate": 5, "depth": 1 } },
      "envelope": { "attack": 0.01, "decay": 0.3, "sustain": 0, "curve": 4 }, "drive": 3 },
    { "source": { "type": "saw", "freq": 220, "unison": { "voices": 3, "detune": 20 } },
      "filter": { "type": "formant", "vowel": ["a", "o"] }, "notes": { "step": 0.1, "seq": "A3 - C4+E4 . x" } },
    { "source": { "type": "square", "freq": 110, "duty": 0.3 },
      "filter": { "type": "lowpass", "cutoff": { "points": [[0, 400], [0.3, 3000]] }, "q": 3, "order": 4,
                  "lfo": { "rate": 7, "depth": 1, "shape": "random" } }, "gain": -6 },
    { "source": { "type": "triangle", "freq": 660 }, "tremolo": { "rate": 9, "depth": 0.5 },
      "at": [0.1, 0.3], "envelope": { "attack": 0, "decay": 0.1, "sustain": 0 } },
    { "source": { "type": "noise", "color": "pink" }, "busFilter": { "type": "bandpass", "cutoff": 900 },
      "scatter": { "count": 12, "pitch": 3, "gain": 6 }, "envelope": { "attack": 0, "decay": 0.02, "sustain": 0 } },
    { "source": { "type": "noise", "color": "brown" }, "filter": { "type": "highpass", "cutoff": 50 },
      "delay": { "time": 0.05, "feedback": 0.5 } },
    { "source": { "type": "crackle", "density": { "from": 300, "to": 10 } },
      "filter": { "type": "notch", "cutoff": 3000 }, "reverb": { "decay": 0.3 } },
    { "source": { "type": "fm", "freq": 880, "ratio": 1.41, "index": { "from": 5, "to": 0 } },
      "start": 0.2, "gain": -10 }
  ]
})");

uint64_t Fnv1a(const std::vector<float>& samples) {
  uint64_t h = 1469598103934665603ULL;
  for (float s : samples) {
    uint32_t bits = 0;
    std::memcpy(&bits, &s, sizeof bits);
    for (int b = 0; b < 4; ++b) {
      h ^= (bits >> (8 * b)) & 0xffu;
      h *= 1099511628211ULL;
    }
  }
  return h;
}

TEST(Synth, SameRecipeGivesTheSameSamplesAndTheSeedMatters) {
  const fl::PcmClip a = Synth(kEverything);
  const fl::PcmClip b = Synth(kEverything);
  // Two failed renders would both be empty and compare equal, so the comparison only means
  // something once there are samples.
  ASSERT_FALSE(a.samples.empty());
  EXPECT_EQ(a.samples, b.samples);
  json reseeded = kEverything;
  reseeded["seed"] = 10;
  EXPECT_NE(Synth(reseeded).samples, a.samples);
}

// The checksum pins the exact samples. If it changes on another machine or compiler, some
// step is not deterministic (a libm call, a fused multiply-add, ...). If it changes after an
// intended change to the synthesizer, update it together with that change.
TEST(Synth, SamplesMatchTheReferenceChecksum) {
  const fl::PcmClip clip = Synth(kEverything);
  // On a mismatch the new value is printed in hexadecimal, ready to be copied in as the reference
  // after an intended change.
  EXPECT_EQ(Fnv1a(clip.samples), 0x51eace4bef816d08ULL) << std::hex << "0x" << Fnv1a(clip.samples);
}

TEST(Synth, LimiterHoldsThePeakWithoutSquaringTheWaveOff) {
  // +30 dB into the limiter: a hard clipper would flatten nearly every sample to the ceiling.
  const json recipe = json::parse(R"({ "duration": 0.5, "master": { "gain": 30, "peak": -3 },
      "layers": [ { "source": { "type": "sine", "freq": 200 } } ] })");
  const fl::PcmClip clip = Synth(recipe);
  // -3 dB is about 0.708 of full scale. The peak has to land within 1% below it, so a limiter that
  // simply turns the clip down too far fails as well.
  const float ceiling = std::pow(10.0f, -3.0f / 20.0f);
  EXPECT_LE(clip.Peak(), ceiling * 1.0001f);
  EXPECT_GT(clip.Peak(), ceiling * 0.99f);
  // Counts the samples within 0.1% of the ceiling. A full-scale sine raised by 30 dB is 31.6 times
  // as large and lies under 0.708 for only about 1.4% of its cycle, so hard clipping would put
  // over 98% of the samples here; the limit is 5%.
  size_t atCeiling = 0;
  for (float s : clip.samples) atCeiling += std::fabs(s) >= ceiling * 0.999f;
  EXPECT_LT(double(atCeiling) / double(clip.samples.size()), 0.05);
}

// A clip normalised by loudness reads its target whatever its shape: a steady tone, and a
// sharp click whose peaks the limiter has to hold under the ceiling while the gain is
// measured again.
TEST(Synth, LoudnessTargetIsMetAndThePeakHeld) {
  const char* layers[] = {
      R"([{ "source": { "type": "sine", "freq": 700 } }])",
      R"([{ "source": { "type": "noise" }, "at": [0.05, 0.3, 0.55],
            "envelope": { "attack": 0, "decay": 0.12, "sustain": 0, "curve": 8 } }])",
  };
  for (const char* l : layers) {
    SCOPED_TRACE(l);
    // The base recipe has no layers and is not valid until the next line adds them; both shapes
    // share the same target and ceiling.
    json recipe = json::parse(R"({ "duration": 0.8, "master": { "loudness": -16, "peak": -2 } })");
    recipe["layers"] = json::parse(l);
    const fl::PcmClip clip = Synth(recipe);
    EXPECT_NEAR(fl::IntegratedLoudness(clip), -16.0, 0.3);  // the synthesizer stops within 0.25 LU
    EXPECT_LE(fl::ToDbfs(clip.Peak()), -2.0f + 1e-3f);
  }
}

// Takes are the same sound made again: each its own noise, pitched apart by the spread, and
// as loud as each other.
TEST(Synth, TakesDifferInDetailAndPitchButNotInLoudness) {
  // The noise layer makes the takes differ in detail, yet at -50 dB it is too quiet to disturb the
  // zero crossings by which the tone's pitch is measured.
  const json recipe = json::parse(R"({ "duration": 0.5, "takes": { "count": 3, "spread": 2 },
      "vary": { "pitch": 0.5, "gain": 1.5 }, "master": { "loudness": -20 },
      "layers": [ { "source": { "type": "sine", "freq": 1000 } },
                  { "source": { "type": "noise" }, "gain": -50 } ] })");
  std::string error;
  const auto sound = fl::SynthesizeSound(recipe, "takes.json", error);
  ASSERT_TRUE(sound) << error;
  ASSERT_EQ(sound->takes.size(), 3u);
  EXPECT_FLOAT_EQ(sound->playPitch, 0.5f);
  EXPECT_FLOAT_EQ(sound->playGain, 1.5f);
  EXPECT_NE(sound->takes[0].samples, sound->takes[1].samples);
  // Zero crossings count the tone's pitch: the middle take at 1 kHz, the others two semitones
  // above and below it.
  auto crossings = [](const fl::PcmClip& c) {
    // A sine crosses zero twice in each cycle, hence the division by two: 1000 crossings in 0.5 s
    // are 1000 Hz. A sample of exactly zero counts as positive, so touching zero is not counted
    // twice.
    int n = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) n += (c.samples[i - 1] < 0) != (c.samples[i] < 0);
    return n / 2.0 / c.LengthSeconds();
  };
  EXPECT_NEAR(crossings(sound->takes[0]), 1000.0, 20.0);
  // Two semitones up is 1122.5 Hz and two down is 890.9 Hz, so the 20 Hz tolerance cannot confuse
  // one take with another.
  EXPECT_NEAR(crossings(sound->takes[1]), 1000.0 * std::pow(2.0, 2.0 / 12), 20.0);
  EXPECT_NEAR(crossings(sound->takes[2]), 1000.0 * std::pow(2.0, -2.0 / 12), 20.0);
  for (const fl::PcmClip& take : sound->takes)
    EXPECT_NEAR(fl::IntegratedLoudness(take), -20.0, 0.3);
  // The first take is the recipe as it stands.
  EXPECT_EQ(fl::SynthesizeRecipe(recipe, "takes.json", error)->samples, sound->takes[0].samples);
}

// Takes that are only the same sound with new noise are heard as one: each of the others moves
// its length, its colour (cutoffs without the pitch) and the balance of its layers too, each
// along the takes in its own order.
TEST(Synth, TakesDifferInLengthColourAndBalance) {
  std::string error;
  // Returns an empty list when the recipe fails, which is why the size is asserted below before
  // the takes are indexed.
  auto takes = [&](const char* text) {
    const auto sound = fl::SynthesizeSound(json::parse(text), "takes.json", error);
    EXPECT_TRUE(sound) << error;
    return sound ? sound->takes : std::vector<fl::PcmClip>{};
  };
  // Gives the time of the last sample above 0.01, or 0 if there is none. It looks through the
  // whole clip, since a sine also falls under the threshold at each zero crossing.
  auto lastAudible = [](const fl::PcmClip& c) {
    size_t last = 0;
    for (size_t i = 0; i < c.samples.size(); ++i)
      if (std::fabs(c.samples[i]) > 0.01f) last = i;
    return static_cast<double>(last) / c.sampleRate;
  };
  auto crossings = [](const fl::PcmClip& c) {
    int n = 0;
    for (size_t i = 1; i < c.samples.size(); ++i) n += (c.samples[i - 1] < 0) != (c.samples[i] < 0);
    return n / 2.0 / c.LengthSeconds();
  };
  // A tone falling away in 0.4 s: takes 0.4 s, then 1.5, 0.75 and 1.25 times as long.
  const auto stretched = takes(R"({ "duration": 1, "takes": { "count": 4, "decay": 0.5 },
      "layers": [ { "source": { "type": "sine", "freq": 500 },
                    "envelope": { "attack": 0, "decay": 0.4, "sustain": 0 } } ] })");
  ASSERT_EQ(stretched.size(), 4u);
  const double lengths[4] = {0.4, 0.6, 0.3, 0.5};
  // An envelope falling in a straight line from 1 to 0 passes the 0.01 threshold after 99% of its
  // decay, so the 0.4 s take is last heard at 0.396 s.
  for (size_t t = 0; t < 4; ++t)
    EXPECT_NEAR(lastAudible(stretched[t]), lengths[t] * 0.99, 0.01) << "take " << t + 1;
  // A narrow band of noise at 1 kHz beside a 300 Hz tone: the band moves (3 semitones down, 6
  // and 3 up), the tone stays where it is.
  const auto coloured = takes(R"({ "duration": 1, "takes": { "count": 4, "tone": 6 },
      "layers": [ { "source": { "type": "noise" },
                    "filter": { "type": "bandpass", "cutoff": 1000, "q": 12, "order": 4 } } ] })");
  ASSERT_EQ(coloured.size(), 4u);
  // The expected centres are 1000, 841, 1414 and 1189 Hz. Zero crossings of a narrow band of noise
  // gather around its centre, and neighbouring targets lie about 16% or more apart, so a 5%
  // tolerance tells the takes from each other.
  const double semitones[4] = {0, -3, 6, 3};
  for (size_t t = 0; t < 4; ++t)
    EXPECT_NEAR(crossings(coloured[t]) / (1000.0 * std::pow(2.0, semitones[t] / 12)), 1.0, 0.05)
        << "take " << t + 1;
  // The tone is rendered from a recipe of its own, without a filter: with no cutoff to move, its
  // four takes must all stay at 300 Hz.
  const auto pitched = takes(R"({ "duration": 0.5, "takes": { "count": 4, "tone": 6 },
      "layers": [ { "source": { "type": "sine", "freq": 300 } } ] })");
  for (const fl::PcmClip& take : pitched) EXPECT_NEAR(crossings(take), 300.0, 6.0);
  // Two tones as loud as each other: after the first take their balance moves, by at most
  // twice the bound (one louder, the other quieter).
  const auto balanced = takes(R"({ "duration": 0.5, "takes": { "count": 4, "balance": 3 },
      "master": { "gain": -6 },
      "layers": [ { "source": { "type": "sine", "freq": 300 } },
                  { "source": { "type": "sine", "freq": 3000 } } ] })");
  ASSERT_EQ(balanced.size(), 4u);
  int moved = 0;
  for (size_t t = 0; t < 4; ++t) {
    // Splitting at 1000 Hz puts one tone on each side. The window skips the first 0.1 s and, at
    // 44100 Hz, ends exactly with the clip: 4410 + 17640 = 22050 samples. A shorter recipe would
    // need a shorter window.
    const double low = Rms(fl::Band(balanced[t], 0, 1000).samples, 4410, 17640);
    const double high = Rms(fl::Band(balanced[t], 1000, 1e9).samples, 4410, 17640);
    const double db = 20.0 * std::log10(high / low);
    // The first take must keep the recipe's balance to within 0.2 dB. For the others 6 dB is the
    // widest gap, with one tone up by 3 dB and the other down by 3 dB.
    EXPECT_LE(std::fabs(db), t == 0 ? 0.2 : 6.0) << "take " << t + 1;
    moved += std::fabs(db) > 0.5;
  }
  EXPECT_GE(moved, 2) << "the balance of the takes after the first must move";
}

TEST(Synth, NotesFollowTheirStepsRestsAndHolds) {
  // One step = 0.1 s: a note held for two steps, a rest, a note.
  const json recipe = json::parse(R"({ "duration": 0.5, "master": { "fade": 0 },
      "layers": [ { "source": { "type": "sine", "freq": 440 },
                    "envelope": { "attack": 0.002, "sustain": 1, "release": 0.005 },
                    "notes": { "step": 0.1, "seq": "A4 - . A4", "gate": 1 } } ] })");
  const fl::PcmClip clip = Synth(recipe);
  const size_t ms10 = size_t(clip.sampleRate / 100);
  // Measures the 10 ms that start at the given time, rounded down to a multiple of 10 ms. The
  // times used lie in the middle of a step, well clear of the 5 ms release of the note before.
  auto rmsAt = [&](double seconds) {
    return Rms(clip.samples, size_t(seconds * 100) * ms10, ms10);
  };
  EXPECT_GT(rmsAt(0.05), 0.3f);
  EXPECT_GT(rmsAt(0.15), 0.3f);   // held
  EXPECT_LT(rmsAt(0.25), 0.01f);  // rest
  EXPECT_GT(rmsAt(0.35), 0.3f);
  EXPECT_LT(rmsAt(0.45), 0.01f);  // the last note was one step long
}

TEST(Synth, CrossfadedLoopJoinsWhereTheSameSoundUnloopedJumps) {
  // 173.3 Hz does not fit a whole number of cycles into 0.5 s: cut plainly, the end and the
  // start of the wave do not meet.
  json recipe = json::parse(R"({ "duration": 0.5, "master": { "fade": 0 },
      "layers": [ { "source": { "type": "sine", "freq": 173.3, "phase": 0.25 },
                    "envelope": { "attack": 0 } } ] })");
  // The same recipe has to fail without its loop, which shows that the check can see a jump. 173.3
  // Hz for 0.5 s is 86.65 cycles, so the wave stops 0.65 of a cycle away from where it began.
  EXPECT_FALSE(LoopsSeamlessly(Synth(recipe)));
  recipe["loop"] = {{"mode", "crossfade"}, {"time", 0.1}};
  EXPECT_TRUE(LoopsSeamlessly(Synth(recipe)));
}

TEST(Synth, WrappedLoopCarriesTheTailIntoTheStart) {
  // A single decaying ping near the end: in a wrapped loop its ring continues from sample 0.
  const json recipe = json::parse(R"({ "duration": 1.0, "loop": { "mode": "wrap", "time": 0.5 },
      "layers": [ { "source": { "type": "sine", "freq": 500 }, "at": [0.9],
                    "envelope": { "attack": 0.001, "decay": 0.4, "sustain": 0 } } ] })");
  const fl::PcmClip clip = Synth(recipe);
  // The ping starts at 0.9 s and rings for about 0.4 s, so some 0.3 s of it falls past the end of
  // the clip. No other voice sounds in the first 50 ms, so a level there can only be the tail
  // carried round.
  EXPECT_GT(Rms(clip.samples, 0, size_t(clip.sampleRate / 20)), 0.05f);
  EXPECT_TRUE(LoopsSeamlessly(clip));
}

// ---------------------------------------------------------------------------------------------
// Bad recipes: one line naming the file and the field.

// `layers` layers of `count` voices each, each voice a click far shorter than a block.
std::string Clicks(int layers, int count) {
  // Eight takes multiply the work: 110 layers of 5000 clicks are 4,400,000 voices. The 3192.74 s
  // expected in the table comes to 32 samples for each voice at 44100 Hz, although its envelope
  // lasts only 0.3 ms, about 13 samples.
  json recipe = {{"duration", 1}, {"takes", {{"count", 8}}}, {"layers", json::array()}};
  for (int i = 0; i < layers; ++i)
    recipe["layers"].push_back(
        {{"source", {{"type", "sine"}, {"freq", 440}}},
         {"envelope", {{"attack", 1e-4}, {"decay", 1e-4}, {"sustain", 0}, {"release", 1e-4}}},
         {"scatter", {{"count", count}}}});
  return recipe.dump();
}

TEST(SynthErrors, NameTheFileAndTheField) {
  struct Case {
    const char* what;
    std::string recipe;
    const char* error;
  };
  // Messages are compared in full, so a change to their wording, to a limit or to the list of
  // known types has to be made here too. Some rows also fix the order of the checks: a recipe with
  // both a bad duration and a bad sample rate reports the duration, and an unknown field is
  // reported before an empty layer list. The 7680 s in one row are 60 s times 8 takes times 16
  // unison voices.
  const Case cases[] = {
      {"unknown source type", R"({"duration": 1, "layers": [{"source": {"type": "buzz"}}]})",
       "bad.json: layers[0].source.type: unknown source type \"buzz\" (expected sine, "
       "triangle, saw, square, noise, crackle, fm)"},
      {"missing duration", R"({"layers": [{"source": {"type": "noise"}}]})",
       "bad.json: duration: missing (required)"},
      {"negative duration", R"({"duration": -2, "layers": [{"source": {"type": "noise"}}]})",
       "bad.json: duration: must be greater than 0 and at most 60"},
      {"longer than a game's sounds", R"({"duration": 600, "sampleRate": 192000,
           "takes": {"count": 8}, "layers": [{"source": {"type": "noise"}}]})",
       "bad.json: duration: must be greater than 0 and at most 60"},
      {"finer than the device plays", R"({"duration": 1, "sampleRate": 192000,
           "layers": [{"source": {"type": "noise"}}]})",
       "bad.json: sampleRate: must be from 8000 to 48000"},
      {"more voices than a start can wait for", R"({"duration": 60, "takes": {"count": 8},
           "layers": [{"source": {"type": "saw", "freq": 110, "unison": {"voices": 16}}}]})",
       "bad.json: layers: its voices add up to 7680 s of sound to render (with every take, "
       "unison voice and partial), more than the 3000 s a recipe may have"},
      {"millions of clicks", Clicks(110, 5000),
       "bad.json: layers: its voices add up to 3192.74 s of sound to render (with every take, "
       "unison voice and partial), more than the 3000 s a recipe may have"},
      {"wrong field type",
       R"({"duration": 1, "layers": [{"source": {"type": "noise"}}, {"source": {"type": "noise"}},
           {"source": {"type": "noise"}, "filter": {"type": "lowpass", "cutoff": "high"}}]})",
       "bad.json: layers[2].filter.cutoff: expected a number or a sweep {from, to, time}"},
      {"unknown field",
       R"({"duration": 1, "layers": [{"source": {"type": "noise"}, "volume": 3}]})",
       "bad.json: layers[0].volume: unknown field"},
      {"unknown top-level field", R"({"duration": 1, "tempo": 3, "layers": []})",
       "bad.json: tempo: unknown field"},
      {"no layers", R"({"duration": 1, "layers": []})",
       "bad.json: layers: expected a non-empty array"},
      {"field of the wrong source",
       R"({"duration": 1, "layers": [{"source": {"type": "noise", "freq": 3}}]})",
       "bad.json: layers[0].source.freq: unknown field"},
      {"bad note", R"({"duration": 1, "layers": [{"source": {"type": "sine", "freq": 440},
           "notes": {"step": 0.1, "seq": "A4 H2"}}]})",
       "bad.json: layers[0].notes.seq: bad note \"H2\" (expected e.g. A4, C#5, Eb3, x)"},
      {"exp sweep through zero", R"({"duration": 1, "layers": [{"source": {"type": "sine",
           "freq": {"from": 0, "to": 100}}}]})",
       "bad.json: layers[0].source.freq.from: must be greater than 0 and at most 22050"},
      {"loop longer than the clip", R"({"duration": 1, "loop": {"mode": "wrap", "time": 2},
           "layers": [{"source": {"type": "noise"}}]})",
       "bad.json: loop.time: must be greater than 0 and at most 1"},
      {"partials entry", R"({"duration": 1, "layers": [{"source": {"type": "sine", "freq": 440,
           "partials": [[1, 0], [2]]}}]})",
       "bad.json: layers[0].source.partials[1]: expected [ratio, gain, decay?]"},
      {"two retrigger kinds", R"({"duration": 1, "layers": [{"source": {"type": "noise"},
           "at": [0], "scatter": {"count": 3}}]})",
       "bad.json: layers[0]: use only one of at, scatter and notes"},
      {"unknown vowel", R"({"duration": 1, "layers": [{"source": {"type": "noise"},
           "filter": {"type": "formant", "vowel": ["a", "y"]}}]})",
       "bad.json: layers[0].filter.vowel[1]: unknown vowel \"y\" (expected a, e, i, o, u, ae)"},
      {"gain and loudness", R"({"duration": 1, "master": {"gain": 3, "loudness": -20},
           "layers": [{"source": {"type": "noise"}}]})",
       "bad.json: master.gain: give either gain or loudness, not both"},
      {"too many takes", R"({"duration": 1, "takes": {"count": 9},
           "layers": [{"source": {"type": "noise"}}]})",
       "bad.json: takes.count: must be from 1 to 8"},
      {"takes stretched beyond nothing", R"({"duration": 1, "takes": {"count": 2, "decay": 1},
           "layers": [{"source": {"type": "noise"}}]})",
       "bad.json: takes.decay: must be from 0 to 0.9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // The recipe text is parsed here, outside the synthesizer, so each row must be well-formed
    // JSON; broken files have their own test below.
    EXPECT_FALSE(fl::SynthesizeRecipe(json::parse(c.recipe), "bad.json", error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(SynthErrors, UnreadableAndMalformedFilesAreReportedByPath) {
  const std::string dir = std::string(FL_TEST_BINARY_DIR) + "/synth_test_files";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_FALSE(fl::SynthesizeRecipeFile(dir + "/absent.json", error));
  EXPECT_EQ(error, dir + "/absent.json: cannot be read (missing or no permission)");

  const std::string broken = dir + "/broken.json";
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the file is read back.
  std::ofstream(broken) << "{ \"duration\": 1, ";
  EXPECT_FALSE(fl::SynthesizeRecipeFile(broken, error));
  // Searching backwards from position 0 can only match at the very start, so this tests the
  // prefix. The rest is left open because the detail after it depends on the JSON parser.
  EXPECT_EQ(error.rfind(broken + ": not valid JSON: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);

  const std::string huge = dir + "/huge.json";
  // 1e999 is well-formed JSON but far beyond the largest double, about 1.8e308. It must be
  // reported as a bad value of its field, with the number as written, and not as broken JSON.
  std::ofstream(huge)
      << R"({"duration": 1, "layers": [{"source": {"type": "sine", "freq": 1e999}}]})";
  EXPECT_FALSE(fl::SynthesizeRecipeFile(huge, error));
  EXPECT_EQ(error, huge + ": layers[0].source.freq: the number 1e999 is too large");
}

// ---------------------------------------------------------------------------------------------
// WAV encoding.

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // WAV numbers are stored lowest byte first. The top byte is widened to unsigned before the
  // shift, because a byte of 128 or more moved up by 24 bits does not fit a signed int. The caller
  // makes sure that four bytes are there.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
int16_t S16(const std::vector<uint8_t>& b, size_t at) {
  // The conversion to 16 bits brings the sign back: the bytes FF FF make 65535, which becomes -1.
  return int16_t(b[at] | (b[at + 1] << 8));
}

TEST(Wav, EncodesA16BitPcmFileWithRoundedClampedSamples) {
  fl::PcmClip clip;
  clip.sampleRate = 22050;
  clip.channels = 2;
  clip.samples = {0.0f, 1.0f, -1.0f, 0.5f, 2.0f, -3.0f, 1.0f / 65534.0f, -1.0f / 65534.0f};
  const std::vector<uint8_t> wav = fl::EncodeWav16(clip);
  // Stops the test if the size is wrong, since the reads below index the bytes without a bounds
  // check. The header takes 44 bytes and the eight samples two bytes each.
  ASSERT_EQ(wav.size(), 44u + 16u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF size leaves out the first eight bytes of the file, the tag and the size itself: 60 -
  // 8 = 52.
  EXPECT_EQ(U32(wav, 4), 36u + 16u);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(wav, 16), 16u);
  EXPECT_EQ(S16(wav, 20), 1);  // PCM
  EXPECT_EQ(S16(wav, 22), 2);
  EXPECT_EQ(U32(wav, 24), 22050u);
  // Bytes per second: 22050 frames of two channels with two bytes each, or 88200.
  EXPECT_EQ(U32(wav, 28), 22050u * 4u);
  EXPECT_EQ(S16(wav, 32), 4);
  EXPECT_EQ(S16(wav, 34), 16);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(U32(wav, 40), 16u);
  // Samples are scaled by 32767 and rounded with halves going away from zero: 0.5 gives 16383.5
  // and so 16384, and 1/65534 is half a step and so 1. Input beyond full scale is clamped evenly
  // on both sides, so -3.0 becomes -32767 and not -32768.
  const int16_t expected[] = {0, 32767, -32767, 16384, 32767, -32767, 1, -1};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(S16(wav, 44 + 2 * i), expected[i]) << i;
  EXPECT_FLOAT_EQ(clip.LengthSeconds(), 4.0f / 22050.0f);
}

TEST(Wav, WrittenFileHoldsTheEncodedBytes) {
  fl::PcmClip clip;
  clip.samples = {0.25f, -0.25f, 0.75f};
  const std::string path = std::string(FL_TEST_BINARY_DIR) + "/synth_test_clip.wav";
  // Asserted, because a file left by an earlier run could otherwise be read back and hide a failed
  // write.
  ASSERT_TRUE(fl::WriteWav16(path, clip));
  std::ifstream in(path, std::ios::binary);
  // Reads the raw bytes through stream buffer iterators, as formatted input would skip those that
  // look like white space.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, fl::EncodeWav16(clip));
  EXPECT_FALSE(fl::WriteWav16("/nonexistent-folder/x.wav", clip));
}

}  // namespace
