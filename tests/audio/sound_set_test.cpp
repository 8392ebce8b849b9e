// The shipped sound set as a player hears it: loudness by group, bangs that sound like
// firecrackers on a phone too, duck calls and notes that fit the sound manager's one-second
// voices, and music that sits under the effects.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/Loudness.h"
#include "platform/audio/Synth.h"

namespace {

const std::string kSoundDir = FL_SOURCE_ASSET_DIR "/sounds";

// Rendered once for the whole file: every take of a recipe.
const fl::SynthesizedSound& Sound(const std::string& name) {
  static std::map<std::string, fl::SynthesizedSound> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    std::string error;
    auto sound = fl::SynthesizeSoundFile(kSoundDir + "/" + name + ".json", error);
    EXPECT_TRUE(sound) << error;
    it = cache.emplace(name, sound ? std::move(*sound) : fl::SynthesizedSound{}).first;
  }
  return it->second;
}

double Energy(const fl::PcmClip& clip, double fromSeconds = 0.0, double seconds = 1e9) {
  const size_t from = static_cast<size_t>(fromSeconds * clip.sampleRate);
  const size_t to = std::min(clip.samples.size(),
                             from + static_cast<size_t>(std::min(seconds * clip.sampleRate, 1e9)));
  double e = 0.0;
  for (size_t i = from; i < to; ++i) e += double(clip.samples[i]) * clip.samples[i];
  return e;
}

// Start of the loudest 5 ms of the clip, in seconds.
double LoudestMoment(const fl::PcmClip& clip) {
  const size_t w = static_cast<size_t>(clip.sampleRate / 200);
  double best = -1.0;
  size_t at = 0;
  for (size_t s = 0; s + w <= clip.samples.size(); s += w / 2) {
    double e = 0.0;
    for (size_t i = s; i < s + w; ++i) e += double(clip.samples[i]) * clip.samples[i];
    if (e > best) best = e, at = s;
  }
  return double(at) / clip.sampleRate;
}

struct Group {
  const char* name;
  double lufs;
  std::vector<std::string> clips;
};

// The targets stated in assets/sounds/README.md.
const std::vector<Group>& Groups() {
  static const std::vector<Group> groups = {
      {"big bang",
       -18,
       {"sutli_bomb", "vip_boom_1", "vip_boom_2", "sutli_bomb_jute", "sutli_bomb_midnight",
        "ground_bang_king", "sutli_bomb_jute_shreds", "sutli_bomb_midnight_glitter",
        "ground_bang_king_crown", "canister_emerald_boom", "canister_sapphire_boom",
        "rooster_gold_boom", "chest_boom", "emperor_boom", "rooster_dance_boom"}},
      {"bang",
       -20,
       {"ground_bang_red", "skyshot_burst_1", "skyshot_burst_2", "alien_throw",
        "alien_throw_saucer", "sky_shell_peony", "sky_shell_willow", "sky_shell_crossette",
        "sky_shell_crown", "sky_shell_rain", "sky_shell_moon", "sky_shell_dahlia",
        "sky_shell_whistle", "sky_shell_chrysanthemum", "sky_shell_leaves", "sky_shell_ring",
        "sky_shell_strobe"}},
      {"small bang",
       -26,
       {"ground_bang_1", "ground_bang_2", "ground_bang_3", "static_bang", "gun_shot_1",
        "gun_shot_2", "gun_pop", "ground_bang_mint", "ground_bang_saffron", "ground_bang_twin",
        "ground_bang_bolt", "ground_bang_saffron_pop"}},
      {"crowd", -24, {"crowd_cheer_1", "crowd_cheer_2"}},
      {"effect",
       -25,
       {"lighter_click", "fountain_hiss", "effect", "vip_star", "sky_whistle", "alien_tap",
        "duck_1", "duck_2", "duck_3", "note_rustle", "alien_tap_saucer"}},
      {"loop",
       -27,
       {"fuse_crackle", "round_fire", "coins_loop", "sparkler_fizz_wand", "sparkler_fizz_silver",
        "sparkler_fizz_glitter", "sparkler_fizz_star", "sparkler_fizz_fire", "sparkler_fizz_gold",
        "sparkler_fizz_twin", "sparkler_fizz_rainbow", "runner_fizz_comet", "runner_fizz_worm"}},
      {"interface", -32.5, {"button_tap", "buy", "money", "refusal"}},
      {"music", -20, {"music_loop"}},
      {"effect", -25, {"fountain_hiss_silver", "fountain_hiss_rainbow", "fountain_hiss_peacock"}},
      {"loop", -27, {"wheel_whirl_red", "wheel_whirl_comet", "fuse_crackle_lotus"}},
      {"loop", -27, {"chest_coins", "wheel_whirl_sun", "fuse_crackle_royal"}},
      // The shows' own sounds: a sparkler, a spark run, the flower wheel's whirr, the hen.
      {"loop",
       -27,
       {"sparkler_fizz_diamond", "runner_fizz_serpent", "flower_whirl", "flower_whirl_lotus",
        "flower_whirl_royal"}},
      {"effect", -25, {"hen_smoke"}},
      {"bang", -20, {"hen_burst", "hen_burst_storm"}},
  };
  return groups;
}

// The big ones, which carry a thump under 150 Hz.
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

// The firecracker families: ground crackers, string bomb, sky bursts, premium booms, the
// battery shot and the cap gun.
const std::vector<std::string> kBangs = {"ground_bang_1",
                                         "ground_bang_2",
                                         "ground_bang_3",
                                         "sutli_bomb",
                                         "skyshot_burst_1",
                                         "skyshot_burst_2",
                                         "vip_boom_1",
                                         "vip_boom_2",
                                         "static_bang",
                                         "gun_shot_1",
                                         "gun_shot_2",
                                         "ground_bang_mint",
                                         "ground_bang_saffron",
                                         "ground_bang_twin",
                                         "ground_bang_bolt",
                                         "ground_bang_king",
                                         "sutli_bomb_jute",
                                         "sutli_bomb_midnight",
                                         "ground_bang_red",
                                         "ground_bang_saffron_pop",
                                         "sutli_bomb_jute_shreds",
                                         "sutli_bomb_midnight_glitter",
                                         "ground_bang_king_crown",
                                         "canister_emerald_boom",
                                         "canister_sapphire_boom",
                                         "rooster_gold_boom",
                                         "chest_boom",
                                         "sky_shell_peony",
                                         "sky_shell_willow",
                                         "sky_shell_crossette",
                                         "sky_shell_crown",
                                         "sky_shell_rain",
                                         "sky_shell_moon",
                                         "sky_shell_dahlia",
                                         "sky_shell_whistle",
                                         "sky_shell_chrysanthemum",
                                         "sky_shell_leaves",
                                         "sky_shell_ring",
                                         "sky_shell_strobe",
                                         "emperor_boom",
                                         "gun_pop",
                                         "rooster_dance_boom",
                                         "hen_burst",
                                         "hen_burst_storm"};

TEST(SoundSetLoudness, EveryTakeOfEveryClipIsWithinOneLuOfItsGroupsTarget) {
  size_t listed = 0;
  for (const Group& g : Groups()) {
    for (const std::string& name : g.clips) {
      ++listed;
      const auto& takes = Sound(name).takes;
      ASSERT_FALSE(takes.empty()) << name;
      for (size_t t = 0; t < takes.size(); ++t)
        EXPECT_NEAR(fl::IntegratedLoudness(takes[t]), g.lufs, 1.0)
            << name << " take " << t + 1 << " (" << g.name << ")";
    }
  }
  // A new recipe must be given a group here and in the README.
  EXPECT_EQ(listed, fl::FindRecipeFiles(kSoundDir).size());
}

TEST(SoundSetBangs, CrackOverThumpLittleLostOnAPhoneAndLouderThanTheInterface) {
  double loudestInterface = -1e9;
  for (const char* ui : {"button_tap", "buy", "money", "refusal"})
    for (const fl::PcmClip& take : Sound(ui).takes)
      loudestInterface = std::max(loudestInterface, fl::PhoneBandLoudness(take));
  for (const std::string& name : kBangs) {
    const auto& takes = Sound(name).takes;
    EXPECT_GE(takes.size(), 2u) << name << ": a bang needs several takes";
    for (size_t t = 0; t < takes.size(); ++t) {
      SCOPED_TRACE(name + " take " + std::to_string(t + 1));
      const fl::PcmClip& clip = takes[t];
      // A big one shakes the ground too (bang_shape_test bounds how much); the others leave
      // the lows alone, which a phone cannot play and which only muddy a mix.
      if (std::find(kBig.begin(), kBig.end(), name) == kBig.end()) {
        const double crack = Energy(fl::Band(clip, 2000, 1e9), 0.0, 0.020);
        const double sub = Energy(fl::Band(clip, 0, 150));
        EXPECT_GT(crack, sub) << "the first 20 ms above 2 kHz against everything below 150 Hz";
      }
      const double phone = fl::PhoneBandLoudness(clip);
      EXPECT_LE(fl::IntegratedLoudness(clip) - phone, 4.0) << "lost through a phone's speaker";
      EXPECT_GE(phone - loudestInterface, 6.0) << "against the loudest interface sound";
      // A sky burst's crack comes from high above and may be softer than its roar.
      if (name.rfind("skyshot", 0) != 0 && name.rfind("sky_shell", 0) != 0) {
        EXPECT_LT(LoudestMoment(clip), 0.010) << "the crack must be the loudest moment";
      }
    }
  }
}

// The sound manager plays every duck call and note looped and removes it after one second:
// the clip must sound once and stay silent until then.
TEST(SoundSetSeries, DuckCallsAndNotesSoundOnceInTheirSecond) {
  struct Series {
    const char* clip;
    double soundsFor;  // seconds
  };
  for (const Series s : {Series{"duck_1", 0.5}, Series{"duck_2", 0.5}, Series{"duck_3", 0.5},
                         Series{"note_rustle", 0.4}}) {
    for (const fl::PcmClip& take : Sound(s.clip).takes) {
      SCOPED_TRACE(s.clip);
      EXPECT_GT(take.LengthSeconds(), 1.05f);
      const double after = Energy(take, s.soundsFor);
      EXPECT_LT(after, Energy(take) * 1e-5) << "still sounding after " << s.soundsFor << " s";
    }
  }
}

// 23 notes 0.2 s apart, each played for one second as the sound manager does: the series must
// not pile up into a roar (five overlapping copies of a one-second clip would be +7 dB).
TEST(SoundSetSeries, ANoteSeriesStacksAtMostTwoDeep) {
  const auto& takes = Sound("note_rustle").takes;
  ASSERT_FALSE(takes.empty());
  const fl::PcmClip& note = takes[0];
  const size_t step = static_cast<size_t>(0.2 * note.sampleRate);
  const size_t life = static_cast<size_t>(1.0 * note.sampleRate);
  fl::PcmClip series = note;
  series.samples.assign(step * 23 + life, 0.0f);
  for (size_t k = 0; k < 23; ++k) {
    const fl::PcmClip& n = takes[k % takes.size()];
    for (size_t i = 0; i < life && i < n.samples.size(); ++i)
      series.samples[k * step + i] += n.samples[i];
  }
  auto loudest100ms = [](const fl::PcmClip& c) {
    double best = 0.0;
    for (double t = 0.0; t + 0.1 < c.LengthSeconds(); t += 0.02)
      best = std::max(best, Energy(c, t, 0.1));
    return 10.0 * std::log10(best);
  };
  EXPECT_LT(loudest100ms(series) - loudest100ms(note), 4.5);
}

// At the default volumes (effects 0.8, music 0.2) the music sits under the bangs and the crowd
// but is not buried under the taps.
TEST(SoundSetMusic, AtTheDefaultVolumeItSitsUnderTheEffects) {
  const double music = fl::IntegratedLoudness(Sound("music_loop").takes[0]) + 20 * std::log10(0.2);
  const double effects = 20 * std::log10(0.8);
  const double crowd = fl::IntegratedLoudness(Sound("crowd_cheer_1").takes[0]) + effects;
  const double bang = fl::IntegratedLoudness(Sound("ground_bang_1").takes[0]) + effects;
  const double tap = fl::IntegratedLoudness(Sound("button_tap").takes[0]) + effects;
  EXPECT_LE(music, bang - 6.0);
  EXPECT_LT(music, crowd);
  EXPECT_GT(music, tap - 3.0);
}

}  // namespace
