/*
 * Checks how successive plays of one clip are varied: which take is picked, and how far pitch and
 * gain move. Test tones are wrapped into clips with chosen ranges, drawn repeatedly from a seeded
 * PlayVariety, and judged by the samples that come back. The seeds are fixed, so a run repeats
 * exactly.
 */
#include "platform/audio/PlayVariety.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::shared_ptr<const fl::PcmClip> Tone(double hz, float amplitude = 0.5f) {
  auto pcm = std::make_shared<fl::PcmClip>();
  pcm->sampleRate = 44100;
  for (int i = 0; i < 22050; ++i)
    pcm->samples.push_back(amplitude * static_cast<float>(std::sin(2.0 * kPi * hz * i / 44100.0)));
  return pcm;
}

fl::AudioClip Clip(std::vector<std::shared_ptr<const fl::PcmClip>> takes, float pitch, float gain) {
  return fl::AudioClip(
      std::make_shared<const fl::AudioClipAsset>("sounds/test", "", std::move(takes), pitch, gain));
}

// Finds the take by comparing pointers, not samples. It works while a play hands back the take's
// own buffer, so the clip needs zero pitch and gain ranges; a newly made buffer gives -1.
int TakeOf(const fl::AudioClip& played, const fl::AudioClip& clip) {
  const auto& takes = clip.Asset()->Takes();
  for (size_t i = 0; i < takes.size(); ++i)
    if (played.Asset()->Pcm() == takes[i]) return static_cast<int>(i);
  return -1;
}

// A sine changes sign twice per cycle: 1000 changes in 0.5 s give 1000 / 2 / 0.5 = 1000 Hz. Zero
// counts as positive, so a sample of exactly 0 is not counted twice.
double Frequency(const fl::PcmClip& c) {
  int n = 0;
  for (size_t i = 1; i < c.samples.size(); ++i) n += (c.samples[i - 1] < 0) != (c.samples[i] < 0);
  return n / 2.0 / c.LengthSeconds();
}

TEST(PlayVariety, NeverTheSameTakeTwiceInARowAndEveryTakeHeard) {
  for (int takes : {2, 3, 5}) {
    SCOPED_TRACE(takes);
    std::vector<std::shared_ptr<const fl::PcmClip>> list;
    for (int i = 0; i < takes; ++i) list.push_back(Tone(300.0 + 100.0 * i));
    const fl::AudioClip clip = Clip(list, 0.0f, 0.0f);
    fl::PlayVariety variety(fl::Random(7));
    std::vector<int> heard(takes, 0);
    int last = -1;
    for (int play = 0; play < 300; ++play) {
      const int take = TakeOf(variety.Next(clip), clip);
      ASSERT_GE(take, 0);
      ASSERT_NE(take, last) << "play " << play;
      ++heard[take];
      last = take;
    }
    // Each take must get more than half its even share: with 5 takes, over 30 of the 300 plays.
    for (int count : heard) EXPECT_GT(count, 300 / takes / 2);
  }
}

TEST(PlayVariety, SameSeedSamePlays) {
  const fl::AudioClip clip = Clip({Tone(300), Tone(400), Tone(500)}, 1.0f, 2.0f);
  fl::PlayVariety a(fl::Random(42)), b(fl::Random(42)), c(fl::Random(43));
  bool differs = false;
  for (int i = 0; i < 20; ++i) {
    const auto pa = a.Next(clip), pb = b.Next(clip), pc = c.Next(clip);
    EXPECT_EQ(pa.Asset()->Pcm()->samples, pb.Asset()->Pcm()->samples);
    // Two seeds may agree on a single play, so one difference in 20 is enough.
    differs |= pa.Asset()->Pcm()->samples != pc.Asset()->Pcm()->samples;
  }
  EXPECT_TRUE(differs);
}

// Pitch and gain stay inside what the recipe allows, and a play keeps the clip's length, so
// whatever is timed by it (an overflow voice's removal) does not move.
TEST(PlayVariety, PitchAndGainWithinTheRecipesRangeAtTheClipsLength) {
  const fl::AudioClip clip = Clip({Tone(1000)}, 1.0f, 3.0f);
  fl::PlayVariety variety(fl::Random(3));
  // One semitone either way: about 1059.5 Hz and 943.9 Hz for the 1 kHz tone.
  const double up = std::pow(2.0, 1.0 / 12), down = 1.0 / up;
  double lowest = 1e9, highest = 0, quietest = 1;
  for (int i = 0; i < 60; ++i) {
    const fl::AudioClip play = variety.Next(clip);
    EXPECT_EQ(play.LengthExact(), clip.LengthExact());
    EXPECT_EQ(play.Name(), clip.Name());
    EXPECT_TRUE(play == clip) << "a varied play is still the clip it was made from";
    // The tone peaks at 0.5, so this is the gain applied. It may lower the level by up to 3 dB (a
    // factor of 0.708) but not raise it.
    const float gain = play.Asset()->Pcm()->Peak() / 0.5f;
    EXPECT_LE(gain, 1.0f + 1e-3f);
    EXPECT_GE(gain, std::pow(10.0f, -3.0f / 20.0f) - 1e-3f);
    quietest = std::min(quietest, double(gain));
    // The sounding part of a higher play is shorter; measure over what sounds.
    fl::PcmClip sounding = *play.Asset()->Pcm();
    while (!sounding.samples.empty() && sounding.samples.back() == 0.0f)
      sounding.samples.pop_back();
    sounding.samples.resize(sounding.samples.size() * 9 / 10);  // before the end fade
    const double f = Frequency(sounding);
    lowest = std::min(lowest, f);
    highest = std::max(highest, f);
  }
  EXPECT_GE(lowest, 1000 * down - 10);
  EXPECT_LE(highest, 1000 * up + 10);
  EXPECT_LT(lowest, 985);  // it does vary
  EXPECT_GT(highest, 1015);
  EXPECT_LT(quietest, 0.85);
}

TEST(PlayVariety, AClipWithNothingToVaryIsPlayedAsItIs) {
  const fl::AudioClip clip = Clip({Tone(500)}, 0.0f, 0.0f);
  fl::PlayVariety variety(fl::Random(1));
  EXPECT_TRUE(variety.Next(clip) == clip);
  EXPECT_FALSE(variety.Next(fl::AudioClip()));
}

// A lower play runs past the clip's end and is faded there, not cut off mid-wave.
TEST(PlayVariety, ALowerPlayFadesOutAtTheClipsEnd) {
  // A semitone down stretches 22050 samples to about 23361, yet the result keeps 22050.
  const fl::PcmClip lower = fl::Repitched(*Tone(1000), std::pow(2.0, -1.0 / 12));
  ASSERT_EQ(lower.samples.size(), 22050u);
  EXPECT_LT(std::fabs(lower.samples.back()), 0.01f);
  float before = 0;
  // This stretch stops 1050 samples, about 24 ms, before the end and must still reach nearly the
  // full 0.5.
  for (size_t i = 20000; i < 21000; ++i) before = std::max(before, std::fabs(lower.samples[i]));
  EXPECT_GT(before, 0.45f);
}

}  // namespace
