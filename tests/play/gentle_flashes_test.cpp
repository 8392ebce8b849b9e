// The player's "Reduce flashes": stored in the real preference file, and what it changes in
// the play area (the yard light, a picture's bloom, a bang's flash glow, blinking stars)
// while colours and motion stay as made. Whole turns under it are checked by flash_check
// (tests/tools/flash_check_test.cpp).

#include <algorithm>
#include <string>

#include "platform/animation/Animator.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Image.h"
#include "play/BurstLight.h"
#include "play/GentleFlashes.h"
#include "play/PlayAreaLight.h"
#include "state/ReduceFlashes.h"
#include "tests/support/GameWorld.h"

namespace {

using nlohmann::json;

// Compares what the play area shows with reduced flashes off and on. The engine cases call
// MakeEngine, write the preference and only then Play, so the scene starts with the choice already
// in place; they then step frames and read the light's brightness, image alpha and particle
// settings. One case checks that the choice outlives an engine restart, and the last calls the
// emitter softener directly, without an engine.
class GentleLight : public fltest::GameWorld {
 protected:
  // Looked up on every call, so it follows whichever engine the last MakeEngine left in place.
  PlayAreaLight* Light() { return engine->FindObjectOfType<PlayAreaLight>(); }
  // A bang's light in the play area, shown at once: two flashes at the same spot.
  void Bang() {
    fl::Object* boom = engine->Instantiate(
        fl::MakeDocument(
            "test-boom.json",
            {{"name", "Boom"},
             {"components", {{{"type", "BurstLight"}, {"intensity", 1.0}, {"duration", 0.9}}}},
             {"children",
              {{{"name", "Echo"},
                {"components",
                 {{{"type", "BurstLight"}, {"intensity", 0.5}, {"duration", 0.9}}}}}}}}),
        engine->FindObject("CrackerParent"));
    // A fatal assertion leaves only Bang, so the calling test carries on after a failure here.
    ASSERT_NE(boom, nullptr);
  }
};

TEST_F(GentleLight, TheSettingIsOffAtFirstAndKeptAcrossARestart) {
  MakeEngine();
  EXPECT_FALSE(ReduceFlashes::On(Prefs()));
  ReduceFlashes::Choose(Prefs(), true);
  // Rebuilding without fresh data means the value read next has to come from storage, not from the
  // earlier engine's memory.
  MakeEngine(/*freshData=*/false);
  EXPECT_TRUE(ReduceFlashes::On(Prefs()));
  // Pins the stored key and value: renaming the key would lose the choice players have already
  // made.
  EXPECT_EQ(Prefs().GetInt("ReduceFlashes"), 1);
  ReduceFlashes::Choose(Prefs(), false);
  MakeEngine(/*freshData=*/false);
  EXPECT_FALSE(ReduceFlashes::On(Prefs()));
}

TEST_F(GentleLight, TheYardGlowsUpSlowlyAndLessAndNeverFlickers) {
  struct Seen {
    float first = 0, peak = 0;
    int peakFrame = 0, litFrames = 0;
    bool fallsSteadily = true;
  };
  // Each run gets its own engine, and the bang is placed before the first counted frame, so f == 0
  // is the first frame that can show it.
  auto watch = [&](bool gentle) {
    MakeEngine();
    ReduceFlashes::Choose(Prefs(), gentle);
    Play(3);
    Bang();
    Seen s;
    float last = 0;
    for (int f = 0; f < 200; ++f) {
      Frame();
      float b = Light()->Brightness();
      if (f == 0) s.first = b;
      // The strict comparison keeps the earliest frame of a level peak.
      if (b > s.peak) s.peak = b, s.peakFrame = f;
      // Only rises that stay at or below the peak so far count as flicker. Levels 0.3, 0.2, 0.25
      // clear the flag; 0.1, 0.2, 0.3 do not, because each new peak has just moved peakFrame to f.
      if (f > s.peakFrame && b > last) s.fallsSteadily = false;
      if (b > 0) ++s.litFrames;
      last = b;
    }
    return s;
  };
  const Seen made = watch(false), gentle = watch(true);
  EXPECT_LE(made.peakFrame, 1) << "as made: full at once";
  EXPECT_GT(made.peak, 1.0f);
  EXPECT_FALSE(made.fallsSteadily) << "as made: it flickers";
  EXPECT_LT(gentle.first, 0.1f * gentle.peak) << "gentle: it comes on from nothing";
  // Counting from zero, frame 6 is 0.1 s after the first one at 60 frames a second.
  EXPECT_GE(gentle.peakFrame, 6);
  EXPECT_LE(gentle.peak, 0.3f) << "two bangs add up to no more than one's gentle light";
  EXPECT_TRUE(gentle.fallsSteadily);
  // The count stops at 200, so this can hold only if the light as made is dark for some of the
  // watched frames.
  EXPECT_GT(gentle.litFrames, made.litFrames) << "it dies more slowly";
}

TEST_F(GentleLight, WhatIsShownIsSoftenedBeforeItsFirstPicture) {
  for (bool gentle : {false, true}) {
    SCOPED_TRACE(gentle ? "reduce flashes" : "as made");
    MakeEngine();
    ReduceFlashes::Choose(Prefs(), gentle);
    Play(3);
    // Shown by a shot's animator a moment after it fires, as a battery's shell is: in the
    // middle of the animators' step, after its own animator's turn has gone by.
    json shell = {{"name", "SkyLight"},
                  {"active", false},
                  {"size", {2200, 2200}},
                  {"components",
                   {{{"type", "Image"}, {"sprite", "particles/glow"}, {"color", "#FFD890"}},
                    {{"type", "Animator"}, {"controller", "SkyFlash"}}}},
                  {"children",
                   {{{"name", "Flash"},
                     {"components", {{{"type", "ParticleSystem"}, {"emitter", "burst_flash"}}}}}}}};
    // Step keys switch the object on at 0.05 s with nothing in between, about three frames in.
    json clip = {{"length", 0.2},
                 {"loop", false},
                 {"tracks",
                  {{{"path", "SkyLight"},
                    {"property", "active"},
                    {"keys", {{0, false, "step"}, {0.05, true, "step"}}}}}}};
    fl::Object* shot = engine->Instantiate(
        fl::MakeDocument("test-shot.json",
                         {{"name", "Shot"},
                          {"components",
                           {{{"type", "Animator"},
                             {"controller",
                              {{"clips", {{"Fire", clip}}},
                               {"states", {{{"name", "Fire"}, {"clip", "Fire"}}}}}}}}},
                          {"children", {shell}}}),
        engine->FindObject("CrackerParent"));
    ASSERT_NE(shot, nullptr);
    fl::Object* sky = shot->Child(0);
    // Stops on the very frame the object appears. An extra frame before the checks below would
    // hide softening that came one picture late.
    FramesUntil([&] { return sky->ActiveSelf(); }, 30);
    ASSERT_TRUE(sky->ActiveSelf());
    auto* animator = sky->GetComponent<fl::Animator>();
    auto* image = sky->GetComponent<fl::Image>();
    EXPECT_EQ(animator->ControllerName(), gentle ? "SkyFlashGentle" : "SkyFlash");
    if (gentle) EXPECT_LT(image->color.a, 0.05f) << "drawn first as the twin's first pose";
    auto* flash = sky->Child(0)->GetComponent<fl::ParticleSystem>();
    EXPECT_EQ(flash->emitter.colorOverLifetime.front().color.a, gentle ? 0.0f : 1.0f);
    Frame();
    EXPECT_GT(flash->ParticleCount(), 0) << "the flash still glows";
    float peak = 0;
    // Alpha is read before each step, so the frame already reached is sampled too.
    for (int f = 0; f < 120; ++f, Frame()) peak = std::max(peak, image->color.a);
    EXPECT_LE(peak, gentle ? 0.2f : 1.0f);
    EXPECT_GE(peak, gentle ? 0.1f : 0.5f) << "still a bloom";
  }
}

TEST(GentleFlashes, SoftensFlashGlowsAndStrobesAndLeavesSparksAlone) {
  fl::EmitterSettings flash;  // a bang's flash: a few huge glows, briefly
  flash.maxParticles = 4;
  flash.size = {520, 760};
  flash.lifetime = {0.22f, 0.32f};
  flash.colorOverLifetime = {
      {0, {1, 1, 1, 1}}, {0.3f, {1, 0.75f, 0.4f, 0.75f}}, {1, {1, 0.4f, 0, 0}}};
  fl::EmitterSettings sparks;  // a shell's stars
  sparks.maxParticles = 300;
  sparks.size = {10, 18};
  sparks.lifetime = {1.2f, 1.8f};
  fl::EmitterSettings strobe = sparks;
  strobe.flicker = 0.92f;
  fl::EmitterSettings glittering = sparks;  // stars shedding blinking sparkles
  glittering.glitter.rate = 24;
  glittering.glitter.flicker = 1.0f;
  fl::EmitterSettings smoke = flash;  // big, brief, but drawn over, not lighting
  smoke.blend = fl::BlendMode::Alpha;

  bool changed = false;
  // The result is a separate copy; flash stays as made and serves as the yardstick below.
  fl::EmitterSettings soft = GentleFlashes::Soften(flash, changed);
  EXPECT_TRUE(changed);
  // The longest life goes from 0.32 s to 0.64 s.
  EXPECT_FLOAT_EQ(soft.lifetime.max, 2 * flash.lifetime.max);
  ASSERT_FALSE(soft.colorOverLifetime.empty());
  EXPECT_EQ(soft.colorOverLifetime.front().color.a, 0.0f) << "comes on from nothing";
  for (const fl::GradientKey& k : soft.colorOverLifetime) EXPECT_LE(k.color.a, 0.3f);
  // This green was at index 1 in the original gradient; it is now at index 2, behind the new
  // opening at zero alpha.
  EXPECT_EQ(soft.colorOverLifetime[2].color.g, 0.75f) << "its colours stay";
  EXPECT_EQ(soft.size.max, flash.size.max) << "as big as made";

  // Strobe differs from sparks only in its flicker, so that alone must trigger the change.
  EXPECT_LE(GentleFlashes::Soften(strobe, changed).flicker, 0.3f);
  EXPECT_TRUE(changed);
  EXPECT_LE(GentleFlashes::Soften(glittering, changed).glitter.flicker, 0.3f);
  EXPECT_TRUE(changed);
  struct Unchanged {
    const char* what;
    fl::EmitterSettings settings;
  };
  for (const Unchanged& c : {Unchanged{"sparks", sparks}, Unchanged{"smoke", smoke}}) {
    // The flag is still true from the calls above, so Soften must write false itself when it
    // alters nothing.
    GentleFlashes::Soften(c.settings, changed);
    EXPECT_FALSE(changed) << c.what;
  }
}

}  // namespace
