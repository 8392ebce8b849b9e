// Particle systems: settings documents and their errors, the play/stop lifecycle, burst
// timing, world-space trails, determinism, the time scale, the pool limit, restarting on
// show, and what a system hands to the draw list.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/device/Png.h"
#include "platform/device/Screenshot.h"
#include "platform/particles/Emitter.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/particles/ParticleSystems.h"
#include "platform/particles/ParticleTextures.h"
#include "platform/render/DrawList.h"
#include "tests/support/TestWorld.h"

namespace {

using nlohmann::json;

// Frame counts in these tests follow from this step: 0.25 s is 16 frames, 0.5 s is 32 and 1 s is
// 64. With another step, the counts passed to Run and the expected particle numbers would have to
// be worked out again.
constexpr float kDt = 1.0f / 64.0f;  // exact in binary: burst instants fall on frame ends

// Make builds one object from a document, Run advances the engine by a fixed step, and the tests
// then read particle counts, positions and ages from the component. Nothing depends on the wall
// clock, so expected numbers can be computed by hand.
class Particles : public fltest::TestWorld {
 protected:
  // An object at `pos` carrying a ParticleSystem with these emitter settings.
  fl::ParticleSystem* Make(const json& emitter, fl::Vec2 pos = {0, 0}, bool active = true) {
    // The object goes through the same document loading as a scene would. The name 'Fx' and the
    // file name 'fx.json' turn up again in the expected error texts, so change them together.
    json doc = {{"name", "Fx"},
                {"pos", {pos.x, pos.y}},
                {"active", active},
                {"components", {{{"type", "ParticleSystem"}, {"emitter", emitter}}}}};
    // Instantiate gives null when the settings are refused, and Make passes that on. Tests of bad
    // settings expect the null; the others mostly assert against it before using the pointer.
    fl::Object* o = engine->Instantiate(Doc(doc, "fx.json"));
    return o ? o->GetComponent<fl::ParticleSystem>() : nullptr;
  }
  void Run(int frames) { Frames(frames, kDt); }

  // Still particles that live long: positions show where they were born.
  static json Still(json extra = json::object()) {
    // With rate 0 the particles come from bursts alone unless a test sets a rate, and a lifetime
    // of 100 s outlasts every run here, so counts only add up. Since playOnAwake is false, a test
    // calls Play itself or switches the flag on.
    json e = {{"rate", 0},      {"speed", 0},           {"lifetime", 100}, {"looping", false},
              {"duration", 50}, {"playOnAwake", false}, {"seed", 3}};
    // Keys in `extra` win over the defaults above. The merge works on top-level keys, so a nested
    // value such as a shape replaces the whole entry.
    e.update(extra);
    return e;
  }
};

TEST_F(Particles, BrokenSettingsNameFileObjectAndFieldAndBuildNothing) {
  WriteAsset("particles/broken.json", json{{"gravity", "down"}});
  WriteAsset("particles/good.json", json{{"rate", 5}});
  const std::string tooLong(300, 'p');  // longer than a file name can be
  // Held in a named string because the case table stores a bare character pointer; a temporary
  // would be gone by the time the loop reads it.
  const std::string tooLongMissing = "ParticleSystem.emitter: preset '" + tooLong + "' cannot";
  struct Case {
    const char* what;
    json emitter;
    const char* expected;
  };
  // The first entry spells out file, object and field. Most of the others give only the end of the
  // message, from the field on, which is the part that differs from case to case.
  const Case cases[] = {
      {"unknown field",
       {{"rat", 5}},
       "fx.json: object 'Fx': ParticleSystem.emitter.rat: unknown field"},
      {"wrong type", {{"rate", "many"}}, "ParticleSystem.emitter.rate: expected a number"},
      {"unknown blend",
       {{"blend", "screen"}},
       "emitter.blend: expected one of alpha, additive, got 'screen'"},
      {"unknown shape",
       {{"shape", "sphere"}},
       "emitter.shape: expected one of point, circle, cone"},
      {"unknown shape field",
       {{"shape", {{"type", "cone"}, {"angel", 4}}}},
       "emitter.shape.angel: unknown field"},
      {"unknown texture",
       {{"texture", "sparkle"}},
       "emitter.texture: expected one of glow, streak, star, smoke"},
      {"negative burst count",
       {{"bursts", {{{"time", 0}, {"count", -3}}}}},
       "emitter.bursts[0].count: must not be negative"},
      {"zero burst cycles",
       {{"bursts", {{{"count", 3}, {"cycles", 0}}}}},
       "emitter.bursts[0].cycles: must be at least 1"},
      {"negative pool", {{"maxParticles", -1}}, "emitter.maxParticles: must not be negative"},
      {"fractional pool", {{"maxParticles", 2.5}}, "emitter.maxParticles: expected an integer"},
      {"negative rate", {{"rate", -1}}, "emitter.rate: must not be negative"},
      {"range upside down", {{"lifetime", {2, 1}}}, "emitter.lifetime: min is greater than max"},
      {"gradient out of order",
       {{"colorOverLifetime", {{0.5, "#FFFFFF"}, {0.2, "#000000"}}}},
       "emitter.colorOverLifetime[1]: keys must be in ascending t"},
      {"bad gradient colour",
       {{"colorOverLifetime", {{0, "white"}}}},
       "emitter.colorOverLifetime[0]: expected a colour"},
      {"glitter unknown field", {{"glitter", {{"rte", 3}}}}, "emitter.glitter.rte: unknown field"},
      {"missing preset", "nothing_here",
       "ParticleSystem.emitter: preset 'nothing_here' cannot be used"},
      {"preset name too long for a file", tooLong, tooLongMissing.c_str()},
      {"broken preset",
       {{"preset", "broken"}, {"rate", 2}},
       "ParticleSystem.emitter.preset: preset 'broken' cannot be used"},
      {"settings not an object", 12, "ParticleSystem.emitter: expected a preset name or an object"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, opened before Make, so that a message logged by an earlier case
    // cannot satisfy the check of a later one.
    fltest::LogCapture logs;
    EXPECT_EQ(Make(c.emitter), nullptr) << c.what;
    EXPECT_TRUE(logs.Has(fl::LogLevel::Error, c.expected))
        << c.what << ": got " << (logs.lines.empty() ? "nothing" : logs.lines[0].text);
  }
  // The broken preset's own file and field are named too.
  fltest::LogCapture logs;
  EXPECT_EQ(Make("broken"), nullptr);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "particles/broken.json: gravity: expected [x, y]"))
      << (logs.lines.empty() ? "nothing" : logs.lines[0].text);
  // The counterpart to the failures: a valid preset from the same folder builds, so the nulls
  // above come from the settings and not from presets failing altogether.
  EXPECT_NE(Make("good"), nullptr);
}

TEST_F(Particles, PresetThenOverridesAndEveryKindOfValue) {
  WriteAsset("particles/base.json",
             json{{"rate", 40}, {"gravity", -900}, {"texture", "star"}, {"blend", "alpha"}});
  // The preset and the document overlap on purpose. Rate, gravity and blend are given only by the
  // preset and must survive, texture is given by both and the document must win, and the rest
  // comes from the document alone.
  fl::ParticleSystem* ps =
      Make({{"preset", "base"},
            {"texture", "smoke"},
            {"speed", {100, 300}},
            {"color", {"#FF0000", "#0000FF80"}},
            {"shape", {{"type", "box"}, {"size", {40, 10}}, {"direction", 45}}},
            {"bursts", {{{"time", 0.25}, {"count", 4}, {"cycles", 2}, {"interval", 0.5}}}},
            {"sizeOverLifetime", {{0, 1}, {1, 0}}},
            {"seed", 99}});
  ASSERT_NE(ps, nullptr);
  const fl::EmitterSettings& e = ps->emitter;
  EXPECT_FLOAT_EQ(e.rate, 40.0f);                    // from the preset
  EXPECT_EQ(e.gravity, fl::Vec2(0, -900));           // a number is the y of gravity
  EXPECT_EQ(e.texture, fl::ParticleTexture::Smoke);  // overridden
  EXPECT_EQ(e.blend, fl::BlendMode::Alpha);
  // A two-element array is a range with min first. The reversed order {2, 1} is refused in the
  // broken settings test.
  EXPECT_FLOAT_EQ(e.speed.min, 100.0f);
  EXPECT_FLOAT_EQ(e.speed.max, 300.0f);
  // The second colour is '#0000FF80'. Its last two digits are alpha, hex 80 is 128, and so the
  // expected value is 128 / 255, about 0.502.
  EXPECT_FLOAT_EQ(e.color.b.a, 128 / 255.0f);
  EXPECT_EQ(e.shape.type, fl::EmitterShapeType::Box);
  EXPECT_EQ(e.shape.size, fl::Vec2(40, 10));
  // An assertion rather than an expectation, because the next line indexes the first burst.
  ASSERT_EQ(e.bursts.size(), 1u);
  EXPECT_EQ(e.bursts[0].cycles, 2);
  EXPECT_EQ(e.seed, 99u);
}

TEST_F(Particles, ShippedPresetsLoad) {
  fl::EngineOptions options = fl::PlatformOptions();
  options.dataDir = data.Path();
  // Assets come from the source tree, so the real preset files are read, while the data directory
  // stays the one belonging to the fixture.
  options.assetRoot = FL_SOURCE_ASSET_DIR;
  // The old engine is destroyed before the next is constructed. Assigning directly would build the
  // new one first and have both alive for a moment.
  engine.reset();
  engine = std::make_unique<fl::Engine>(options);
  for (const char* name : {"ground_burst", "fountain", "aerial_glitter"}) {
    fl::EmitterSettings s;
    fl::DocErrors errors;
    EXPECT_TRUE(fl::LoadEmitterPreset(*engine, name, s, errors))
        << name << ": " << fl::ErrorText(errors);
  }
}

TEST_F(Particles, BrokenPresetAtRunTimeIsLoggedAndLeavesTheSystemSilent) {
  WriteAsset("particles/broken.json", json{{"bursts", {{{"count", -1}}}}});
  // Starts from valid settings with a rate of 50, so there is something that a failed load could
  // wrongly leave running.
  fl::ParticleSystem* ps = Make({{"rate", 50}, {"playOnAwake", false}});
  ASSERT_NE(ps, nullptr);
  fltest::LogCapture logs;
  // At run time a bad preset is reported by the return value and the log; the component itself
  // goes on existing, unlike at load time, where it is never handed out.
  EXPECT_FALSE(ps->LoadPreset("broken"));
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "Fx: ParticleSystem: preset 'broken': "));
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "broken.json: bursts[0].count: must not be negative"));
  ps->Play();
  // At the earlier rate of 50, 30 frames would give about 23 particles (50 * 30 / 64). A count of
  // zero therefore shows that the old settings are not used after the failure.
  Run(30);
  EXPECT_TRUE(ps->Silent());
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(Particles, StopEndsEmissionAndLiveParticlesFinishTheirLifetime) {
  fl::ParticleSystem* ps = Make({{"rate", 200}, {"lifetime", 0.5}, {"playOnAwake", false}});
  ASSERT_NE(ps, nullptr);
  EXPECT_FALSE(ps->IsPlaying());
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_TRUE(ps->IsEmitting());
  Run(16);  // a quarter second: about 50 particles
  // 200 a second for 16 / 64 s is 50. The tolerance of one allows for where the fractional births
  // fall.
  EXPECT_NEAR(ps->ParticleCount(), 50, 1);

  ps->Stop();
  EXPECT_FALSE(ps->IsEmitting());
  EXPECT_TRUE(ps->IsPlaying());  // its particles are still in the air
  int last = ps->ParticleCount();
  int frames = 0;
  // The frame limit keeps a system that never finishes from hanging the test; the check on
  // `frames` after the loop then fails instead.
  while (ps->IsPlaying() && frames < 200) {
    Run(1);
    ++frames;
    EXPECT_LE(ps->ParticleCount(), last) << "a new particle after Stop, frame " << frames;
    last = ps->ParticleCount();
    // Once emission has ended, playing means exactly that some particle is alive, so both must
    // change in the same frame.
    EXPECT_EQ(ps->IsPlaying(), ps->ParticleCount() > 0) << "frame " << frames;
  }
  // The youngest particle was born just before Stop and lives half a second.
  EXPECT_NEAR(frames, 32, 1);
  EXPECT_EQ(ps->ParticleCount(), 0);

  ps->Play();  // a stopped system starts a new cycle
  // Four frames at 200 a second make about 12 particles, enough to show that Play works again
  // after Stop and that Clear has something to remove.
  Run(4);
  EXPECT_GT(ps->ParticleCount(), 0);
  ps->Clear();
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_TRUE(ps->IsEmitting());  // clearing does not stop emission
}

TEST_F(Particles, NonLoopingCycleEndsByItself) {
  // Neither Play nor playOnAwake appears here, so the system starts by default. The cycle takes 32
  // frames and a particle lives for 16.
  fl::ParticleSystem* ps =
      Make({{"rate", 64}, {"duration", 0.5}, {"looping", false}, {"lifetime", 0.25}});
  ASSERT_NE(ps, nullptr);
  Run(32);
  EXPECT_FALSE(ps->IsEmitting());
  EXPECT_TRUE(ps->IsPlaying());
  // The last particle is born near the end of the cycle and lives 16 frames more; the seventeenth
  // frame is slack.
  Run(17);
  EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(Particles, BurstsEmitExactCountsAtTheirTimes) {
  // The third burst repeats: three cycles of 2 at 1.0, 1.25 and 1.5 s. Nothing dies during the
  // run, so the totals go 5, 12, 14, 16 and 18, and the last check lies past the 2 s duration.
  fl::ParticleSystem* ps =
      Make(Still({{"duration", 2.0},
                  {"bursts",
                   {{{"time", 0}, {"count", 5}},
                    {{"time", 0.5}, {"count", 7}},
                    {{"time", 1.0}, {"count", 2}, {"cycles", 3}, {"interval", 0.25}}}}}));
  ASSERT_NE(ps, nullptr);
  ps->Play();
  struct Check {
    int frame;  // frames run since Play
    int count;
  };
  // 0.5 s is frame 32, 1.0 s frame 64, then 1.25 s and 1.5 s.
  const Check checks[] = {{1, 5},   {31, 5},  {32, 12}, {63, 12}, {64, 14},
                          {79, 14}, {80, 16}, {96, 18}, {200, 18}};
  int ran = 0;
  for (const Check& c : checks) {
    // Check frames are counted from Play, so only the difference is run: from frame 1 to frame 31
    // that is 30 more. The table must stay in ascending order.
    Run(c.frame - ran);
    ran = c.frame;
    EXPECT_EQ(ps->ParticleCount(), c.count) << "after frame " << c.frame;
  }
  EXPECT_FALSE(ps->IsEmitting());
}

TEST_F(Particles, LoopingBurstsFireEveryCycleAndStartDelayWaits) {
  // The delay is 32 frames and a cycle is 16, so bursts of 3 are due at frames 32, 48, 64 and 80.
  fl::ParticleSystem* ps = Make(Still({{"looping", true},
                                       {"duration", 0.25},
                                       {"startDelay", 0.5},
                                       {"bursts", {{{"time", 0}, {"count", 3}}}}}));
  ASSERT_NE(ps, nullptr);
  ps->Play();
  Run(31);
  EXPECT_EQ(ps->ParticleCount(), 0);  // still waiting
  // The burst at cycle time 0 belongs to the very frame in which the delay runs out, not to the
  // one after it.
  Run(1);
  EXPECT_EQ(ps->ParticleCount(), 3);  // 0.5 s
  Run(16);
  EXPECT_EQ(ps->ParticleCount(), 6);  // 0.75 s
  // 32 frames hold two whole cycles, hence 6 more particles. The delay is not waited for again
  // between cycles.
  Run(32);
  EXPECT_EQ(ps->ParticleCount(), 12);  // 1.25 s
}

TEST_F(Particles, WorldSpaceParticlesStayBehindAndLocalOnesTravelWithTheEmitter) {
  for (const char* space : {"world", "local"}) {
    MakeEngine();
    // At 64 a second and 64 frames a second there is about one birth per frame. The speed is 0, so
    // a particle's position is where it was born, or in local space where the emitter is now.
    fl::ParticleSystem* ps = Make(Still({{"rate", 64}, {"space", space}}));
    ASSERT_NE(ps, nullptr);
    fl::Transform& t = ps->GetTransform();
    ps->Play();
    for (int i = 0; i < 60; ++i) {  // sweep the emitter 300 units to the right
      // The emitter moves before the frame is stepped. 60 moves of 5 units end at x = 300, the
      // position expected of the local particles.
      t.anchoredPosition.x += 5.0f;
      Run(1);
    }
    std::vector<float> xs;
    for (int i = 0; i < ps->ParticleCount(); ++i) xs.push_back(ps->ParticlePosition(i).x);
    ASSERT_GT(xs.size(), 50u) << space;
    auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
    // Emission ends before the jump. Otherwise the next frame could add a particle near -400,
    // which would have no counterpart in `xs`.
    ps->Stop();
    t.anchoredPosition.x = -400.0f;  // jump away
    Run(1);
    if (std::string(space) == "world") {
      // A trail along the path, spread evenly, and left where it was.
      EXPECT_LT(*lo, 10.0f);
      EXPECT_GT(*hi, 290.0f);
      // Compared index by index. This works because no particle is born or dies in the single
      // frame since `xs` was filled, so the order is the same.
      for (int i = 0; i < ps->ParticleCount(); ++i)
        EXPECT_FLOAT_EQ(ps->ParticlePosition(i).x, xs[static_cast<size_t>(i)]);
    } else {
      // All on the emitter, and still on it after the jump.
      EXPECT_FLOAT_EQ(*lo, 300.0f);
      EXPECT_FLOAT_EQ(*hi, 300.0f);
      for (int i = 0; i < ps->ParticleCount(); ++i)
        EXPECT_FLOAT_EQ(ps->ParticlePosition(i).x, -400.0f);
    }
  }
}

TEST_F(Particles, SameSeedSameParticlesAndAnotherSeedOthers) {
  // Each call gets an engine of its own, so earlier runs cannot influence the random sequence.
  // Ranges, cone, drag and glitter are all switched on so that many random draws take part.
  auto positions = [&](uint32_t seed) {
    MakeEngine();
    json e = {{"rate", 300},
              {"speed", {100, 600}},
              {"lifetime", {0.3, 1.5}},
              {"gravity", -800},
              {"drag", 0.5},
              {"shape", {{"type", "cone"}, {"angle", 40}, {"radius", 30}}},
              {"glitter", {{"rate", 20}}},
              {"seed", seed}};
    fl::ParticleSystem* ps = Make(e, {10, -20});
    std::vector<float> out;
    // An empty result stands for a failed build; the size check on `a` below catches it, since two
    // empty lists would otherwise compare equal.
    if (!ps) return out;
    Run(90);
    for (int i = 0; i < ps->ParticleCount(); ++i) {
      out.push_back(ps->ParticlePosition(i).x);
      out.push_back(ps->ParticlePosition(i).y);
    }
    out.push_back(static_cast<float>(ps->GlitterCount()));
    return out;
  };
  std::vector<float> a = positions(7), b = positions(7), c = positions(8);
  // There are two numbers per particle, so more than 200 values means at least 100 particles are
  // being compared.
  ASSERT_GT(a.size(), 200u);
  // Exact equality without a tolerance: the same seed and the same steps must repeat every
  // position, not just come close.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(Particles, TimeScaleZeroFreezesEverything) {
  fl::ParticleSystem* ps =
      Make({{"rate", 100}, {"speed", 200}, {"gravity", -500}, {"lifetime", 2}});
  ASSERT_NE(ps, nullptr);
  Run(20);
  // Age is recorded along with position, and the length of the list gives the count, so births,
  // deaths, movement and ageing would each show as a difference.
  auto snapshot = [&] {
    std::vector<float> s;
    for (int i = 0; i < ps->ParticleCount(); ++i)
      s.insert(s.end(), {ps->ParticlePosition(i).x, ps->ParticlePosition(i).y, ps->ParticleAge(i)});
    return s;
  };
  std::vector<float> before = snapshot();
  engine->SetTimeScale(0.0f);
  // 120 frames are 1.875 s of stepping, in which 100 a second would add many particles if any time
  // leaked through.
  Run(120);
  EXPECT_EQ(snapshot(), before);
  engine->SetTimeScale(1.0f);
  Run(1);
  // One frame at normal scale has to change something, which shows that the system was frozen and
  // not ended.
  EXPECT_NE(snapshot(), before);
}

TEST_F(Particles, PoolNeverExceedsItsSize) {
  // The burst alone is five times the pool, and the rate adds about 78 births a frame (5000 / 64).
  // Glitter has its own limit of 50, separate from the 100.
  fl::ParticleSystem* ps = Make({{"maxParticles", 100},
                                 {"rate", 5000},
                                 {"lifetime", 3},
                                 {"bursts", {{{"time", 0}, {"count", 500}}}},
                                 {"glitter", {{"rate", 200}, {"maxParticles", 50}}}});
  ASSERT_NE(ps, nullptr);
  for (int i = 0; i < 120; ++i) {
    Run(1);
    ASSERT_LE(ps->ParticleCount(), 100) << "frame " << i;
    ASSERT_LE(ps->GlitterCount(), 50) << "frame " << i;
  }
  // The run lasts 1.875 s and a particle lives 3 s, so none has died of age and the pool must
  // still be full at the end.
  EXPECT_EQ(ps->ParticleCount(), 100);
}

TEST_F(Particles, HidingAndShowingRestartsTheEffect) {
  fl::ParticleSystem* ps = Make(Still({{"playOnAwake", true}, {"bursts", {{{"count", 9}}}}}));
  ASSERT_NE(ps, nullptr);
  fl::Object& o = ps->Owner();
  Run(1);
  EXPECT_EQ(ps->ParticleCount(), 9);
  o.SetActive(false);
  // Checked with no frame run since hiding: the particles go at once, not at the next step.
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsPlaying());
  Run(10);
  o.SetActive(true);
  Run(1);
  EXPECT_EQ(ps->ParticleCount(), 9);  // the burst again
  ps->Owner().SetActive(false);
  // Changed while the object is hidden, so the next show is the first moment at which the new
  // value can matter.
  ps->emitter.playOnAwake = false;
  o.SetActive(true);
  Run(5);
  EXPECT_FALSE(ps->IsPlaying());  // without playOnAwake showing only clears
}

TEST_F(Particles, ShownObjectPlaysOnItsFirstFrame) {
  // An effect hidden in the scene and shown by a cracker's show step.
  fl::ParticleSystem* ps =
      Make(Still({{"playOnAwake", true}, {"bursts", {{{"count", 4}}}}}), {0, 0}, /*active=*/false);
  ASSERT_NE(ps, nullptr);
  Run(5);
  EXPECT_FALSE(ps->IsPlaying());
  ps->Owner().SetActive(true);
  // A single frame has to be enough. An effect that began a frame late would still be empty here.
  Run(1);
  EXPECT_EQ(ps->ParticleCount(), 4);
}

TEST_F(Particles, FallsUnderGravityAndSlowsWithDrag) {
  struct Case {
    float drag;
    float speed;  // expected after one second
  };
  // Drag makes the speed decay exponentially: with drag 1, after one second 400 * e^-1 is left,
  // about 147.
  for (Case c : {Case{0.0f, 400.0f}, Case{1.0f, 400.0f * std::exp(-1.0f)}}) {
    MakeEngine();
    fl::ParticleSystem* ps = Make(Still({{"speed", 400},
                                         {"drag", c.drag},
                                         {"shape", {{"type", "point"}, {"angle", 0}}},
                                         {"bursts", {{{"count", 1}}}}}));
    ASSERT_NE(ps, nullptr);
    ps->Play();
    Run(1);
    fl::Vec2 p0 = ps->ParticlePosition(0);
    // Together with the first frame this makes 64, one second, the age for which the expected
    // speed is given.
    Run(63);
    fl::Vec2 p1 = ps->ParticlePosition(0);
    Run(1);
    // Speed is measured from outside as the distance covered in one frame divided by the step.
    // Only y is needed, because the angle of 0 leaves no spread and x is checked to stay at 0.
    float v = (ps->ParticlePosition(0).y - p1.y) / kDt;
    EXPECT_NEAR(v, c.speed, c.speed * 0.02f) << "drag " << c.drag;
    EXPECT_NEAR(p0.x, 0.0f, 1e-3f);
  }
  MakeEngine();
  fl::ParticleSystem* ps =
      Make(Still({{"gravity", -1000}, {"bursts", {{{"count", 1}}}}}), {0, 500});
  ps->Play();
  // The exact drop is 1000 / 2 = 500 units, from 500 down to 0. Adding it up in 64 steps gives
  // 507.8 or 492.2, depending on whether speed or position is updated first, and the tolerance of
  // 10 covers both.
  Run(64);
  // Half g t² after one second, within what stepping at 64 Hz costs.
  EXPECT_NEAR(ps->ParticlePosition(0).y, 500.0f - 500.0f, 10.0f);
}

TEST_F(Particles, DrawsOneAdditiveBatchWithFourCornersPerParticle) {
  fl::ParticleSystem* ps = Make(Still({{"bursts", {{{"count", 25}}}},
                                       {"size", 10},
                                       {"lifetime", 2},
                                       {"colorOverLifetime", {{0, "#FFFFFFFF"}, {1, "#FF000000"}}},
                                       {"sizeOverLifetime", {{0, 1}, {1, 0}}}}));
  ASSERT_NE(ps, nullptr);
  ps->Play();
  // The lifetime here is 2 s, not the long default, so one second puts each particle at the middle
  // of its colour and size curves.
  Run(64);  // half of the lifetime
  fl::DrawList list;
  ps->Draw(list);
  ASSERT_EQ(list.Commands().size(), 1u);
  const fl::DrawCommand& cmd = list.Commands()[0];
  EXPECT_EQ(cmd.blend, fl::BlendMode::Additive);
  // No texture was given in the settings, so this also fixes Glow as the default picture.
  EXPECT_EQ(cmd.texture, fl::ParticleTextures::Get(fl::ParticleTexture::Glow));
  EXPECT_EQ(list.Vertices().size(), 4u * 25u);
  // Each particle is two triangles over four shared corners, which makes six indices.
  EXPECT_EQ(cmd.indexCount, 6u * 25u);
  // All 25 particles come from one burst and have the same age, so the first corner can speak for
  // the whole batch.
  const fl::Vertex& v = list.Vertices()[0];
  EXPECT_NEAR(v.color.g, 0.5f, 0.02f);  // halfway from white to transparent red
  EXPECT_NEAR(v.color.a, 0.5f, 0.02f);
  // Half of the size: the square's side is 5 units.
  EXPECT_NEAR((list.Vertices()[1].position - list.Vertices()[0].position).Magnitude(), 5.0f, 0.1f);

  // Glitter of another picture is a second batch, also additive.
  MakeEngine();
  // The system itself is set to alpha here, so the two batches can be told apart by their blend,
  // and the glitter is seen not to follow the system's setting.
  ps = Make({{"rate", 200}, {"glitter", {{"rate", 60}, {"texture", "star"}}}, {"blend", "alpha"}});
  Run(30);
  list.Clear();
  ps->Draw(list);
  ASSERT_EQ(list.Commands().size(), 2u);
  EXPECT_EQ(list.Commands()[0].blend, fl::BlendMode::Alpha);
  EXPECT_EQ(list.Commands()[1].blend, fl::BlendMode::Additive);
  EXPECT_EQ(list.Vertices().size(),
            4u * static_cast<size_t>(ps->ParticleCount() + ps->GlitterCount()));
}

TEST_F(Particles, SpritePictureReplacesTheProceduralOne) {
  WriteText("sprites/fx/ember.svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
            "<rect width=\"20\" height=\"10\" fill=\"#fff\"/></svg>");
  // The picture is 20 by 10. A size of 6 is taken as its height and the width follows as 6 * 20 /
  // 10 = 12. Lengths of the sides are compared, so a rotation of the particle would not matter.
  fl::ParticleSystem* ps =
      Make(Still({{"bursts", {{{"count", 2}}}}, {"sprite", "fx/ember"}, {"size", 6}}));
  ASSERT_NE(ps, nullptr);
  ps->Play();
  Run(1);
  fl::DrawList list;
  ps->Draw(list);
  ASSERT_EQ(list.Commands().size(), 1u);
  ASSERT_NE(list.Commands()[0].texture, nullptr);
  EXPECT_NE(list.Commands()[0].texture->Key().find("fx/ember.svg"), std::string::npos);
  // Drawn in the picture's proportions: twice as long as high.
  const auto& v = list.Vertices();
  EXPECT_NEAR((v[1].position - v[0].position).Magnitude(), 12.0f, 1e-3f);
  EXPECT_NEAR((v[3].position - v[0].position).Magnitude(), 6.0f, 1e-3f);
}

TEST_F(Particles, StretchedSparksPointAlongTheirFlight) {
  // An angle of 0 removes the spread and direction 0 points along +x, so the spark flies level and
  // its length can be read from x alone.
  fl::ParticleSystem* ps =
      Make(Still({{"bursts", {{{"count", 1}}}},
                  {"speed", 1000},
                  {"size", 8},
                  {"stretch", 0.05},
                  {"shape", {{"type", "point"}, {"angle", 0}, {"direction", 0}}},
                  {"texture", "streak"}}));
  ASSERT_NE(ps, nullptr);
  ps->Play();
  Run(2);
  fl::DrawList list;
  ps->Draw(list);
  ASSERT_EQ(list.Vertices().size(), 4u);
  const auto& v = list.Vertices();
  fl::Vec2 along = v[1].position - v[0].position;  // tail to head
  EXPECT_NEAR(along.y, 0.0f, 1e-3f);
  // Size 8 times the streak's aspect of 4 gives 32, and 1000 units a second times the stretch of
  // 0.05 gives 50, together 82.
  EXPECT_NEAR(along.x, 8 * 4 + 1000 * 0.05f, 0.5f);  // streak aspect plus travel
  EXPECT_NEAR(v[1].position.x, ps->ParticlePosition(0).x + 4.0f, 1e-3f);  // head leads
}

TEST_F(Particles, PrewarmedLoopStartsFull) {
  fl::ParticleSystem* ps =
      Make({{"rate", 100}, {"lifetime", 1}, {"duration", 2}, {"prewarm", true}});
  ASSERT_NE(ps, nullptr);
  // No frame has been run yet. A steady stream holds rate times lifetime particles, 100 * 1, and
  // prewarming must have reached that by the time the object exists.
  EXPECT_NEAR(ps->ParticleCount(), 100, 4);
  ps->Owner().SetActive(false);
  fl::ParticleSystems* systems = engine->GetSystem<fl::ParticleSystems>();
  ASSERT_NE(systems, nullptr);
  EXPECT_TRUE(systems->Systems().empty());  // hidden systems are not stepped
}

TEST_F(Particles, ProceduralPicturesAreBrightInsideAndFadeToNothing) {
  using fl::ParticleTexture;
  for (ParticleTexture kind : {ParticleTexture::Glow, ParticleTexture::Streak,
                               ParticleTexture::Star, ParticleTexture::Smoke}) {
    const auto& tex = fl::ParticleTextures::Get(kind);
    fl::Pixels s = tex->Rasterize(48, 32);
    EXPECT_EQ(s.width, 48);
    EXPECT_EQ(s.height, 32);
    auto alpha = [&](int x, int y) { return s.At(x, y).a; };
    // The streak is brightest towards its head, so it is sampled at x = 40 of 48, while the others
    // are sampled in the middle of the 48 by 32 raster.
    int inner = kind == ParticleTexture::Streak ? alpha(40, 16) : alpha(24, 16);
    EXPECT_GT(inner, 100) << tex->Key();
    // The corners must be fully transparent, or the edge of each square would show around the
    // particle.
    EXPECT_EQ(alpha(0, 0), 0) << tex->Key();
    EXPECT_EQ(alpha(47, 31), 0) << tex->Key();
    EXPECT_LT(alpha(24, 1), inner / 4) << tex->Key();
  }
  // The streak's head (u = 1 side) is bright and its tail dim.
  EXPECT_GT(fl::ParticleTextures::Coverage(ParticleTexture::Streak, 0.8f, 0.5f),
            4 * fl::ParticleTextures::Coverage(ParticleTexture::Streak, 0.15f, 0.5f));
}

// The shipped presets through the real renderer: light that builds up where sparks
// crowd, gravity that pulls them down, and colour that fades from white to the ember
// end of the gradient. With FL_PARTICLE_PNG_DIR set, the pictures are also written there.
TEST_F(Particles, PresetsRenderAsAdditiveLightThatFallsAndFades) {
  fl::EngineOptions options = fl::PlatformOptions();
  options.dataDir = data.Path();
  options.assetRoot = FL_SOURCE_ASSET_DIR;
  struct Case {
    const char* preset;
    fl::Vec2 at;
    int frames;  // at 60 per second
  };
  const Case cases[] = {{"ground_burst", {0, -600}, 24},
                        {"fountain", {0, -750}, 100},
                        {"aerial_glitter", {0, 250}, 55}};
  const char* dir = std::getenv("FL_PARTICLE_PNG_DIR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    // A new engine for each preset keeps the particles of one picture out of the next.
    engine.reset();
    engine = std::make_unique<fl::Engine>(options);
    json doc = {{"name", "Fx"},
                {"pos", {c.at.x, c.at.y}},
                {"components", {{{"type", "ParticleSystem"}, {"emitter", c.preset}}}}};
    fl::Object* o = engine->Instantiate(Doc(doc));
    ASSERT_NE(o, nullptr);
    Frames(c.frames);
    auto* ps = o->GetComponent<fl::ParticleSystem>();
    ASSERT_GT(ps->ParticleCount(), 50);

    // Half the 1080 by 1920 canvas in each direction, which is why the row computed further down
    // divides y by 2.
    fl::Screenshot shot(540, 960);
    ASSERT_TRUE(shot.Ok()) << shot.Error();
    shot.Render(*engine);
    if (dir) {
      std::string error;
      EXPECT_TRUE(shot.SavePng(std::string(dir) + "/" + c.preset + ".png", error)) << error;
      // And the middle of it at the phone's own resolution.
      fl::Screenshot full(1080, 1920);
      full.Render(*engine);
      // At full size one pixel is one unit and row 960 is y = 0. For ground_burst, at y = -600,
      // the crop starts at 960 + 600 - 460 = 1100, so the emitter sits 460 rows below its top
      // edge; the columns 180 to 900 are centred on x = 0.
      fl::Pixels crop = full.Picture().Crop(180, static_cast<int>(960 - c.at.y) - 460, 720, 720);
      EXPECT_TRUE(fl::SavePng(crop, std::string(dir) + "/" + c.preset + "_full.png", error))
          << error;
    }
    // Pixel statistics over the picture: how much is lit, how much is white-hot, how
    // much light there is in all, and where it is.
    struct Stats {
      int lit = 0, white = 0;
      double light = 0, sumRow = 0;
    };
    auto measure = [](const fl::Screenshot& picture) {
      Stats st;
      for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
          fl::Rgba p = picture.At(x, y);
          st.light += p.r + p.g + p.b;
          // The brightest channel decides, so a saturated red spark counts as lit although its
          // other channels are dark. The threshold leaves out faint glow.
          if (std::max({p.r, p.g, p.b}) > 40) {
            ++st.lit;
            st.sumRow += y;
          }
          if (p.r > 240 && p.g > 220 && p.b > 150) ++st.white;
        }
      return st;
    };
    Stats st = measure(shot);
    int lit = st.lit;
    // This also keeps the division by `lit` below from being a division by zero.
    ASSERT_GT(lit, 500);
    EXPECT_LT(st.white, lit / 2) << "coloured sparks, not a flat white blob";
    // The same particles blended as paint instead of light: additive sparks must give
    // more light where they cross.
    ps->emitter.blend = fl::BlendMode::Alpha;
    // No frame is run between the two renders, so the particles are identical and only the
    // blending can change the amount of light.
    shot.Render(*engine);
    EXPECT_GT(st.light, 1.04 * measure(shot).light);
    ps->emitter.blend = fl::BlendMode::Additive;
    double sumY = st.sumRow;
    // Screen y grows downwards; the emitter sits at row 480 - at.y / 2.
    double emitterRow = 480.0 - c.at.y / 2.0;
    double meanRow = sumY / lit;
    if (std::string(c.preset) == "aerial_glitter")
      EXPECT_GT(meanRow, emitterRow - 40) << "a shell droops, it does not rise";
    else
      EXPECT_LT(meanRow, emitterRow) << "sparks go up from the ground";
  }
}

}  // namespace

namespace {

// A device of lower quality: a share of the bursts, of the steady stream and of the pool,
// and a steady share of halos; the full share changes nothing.
TEST_F(Particles, LowerQualityBearsAShareOfTheParticlesAndTheirHalos) {
  struct Case {
    float particles, halos;
    int burst;      // of three bursts of 10 (the fractions carry over between bursts)
    int streamMin;  // of a stream of 100 a second for a second, in a pool of 40
    int pool;
  };
  // With a share of 0.35 a burst of 10 is worth 3.5. Three of them add up to 10.5 and so 10
  // particles, where rounding each burst down alone would give 9. The pool shrinks likewise, 40 *
  // 0.35 = 14.
  const Case cases[] = {
      {1.0f, 1.0f, 30, 40, 40}, {0.5f, 0.5f, 15, 20, 20}, {0.35f, 0.0f, 10, 14, 14}};
  for (const Case& c : cases) {
    MakeEngine();
    engine->SetQuality({c.particles, c.halos, 1.0f});
    fl::ParticleSystem* bursts = Make(Still({{"bursts",
                                              {{{"time", 0}, {"count", 10}},
                                               {{"time", 0.25}, {"count", 10}},
                                               {{"time", 0.5}, {"count", 10}}}},
                                             {"halo", {{"size", 3}, {"alpha", 0.3}}}}));
    // Even at a share of 0.35 the stream makes 35 particles in its second, more than the reduced
    // pool of 14. The pool is therefore full in each case, and the lower and upper bounds are the
    // same number.
    fl::ParticleSystem* stream =
        Make(Still({{"rate", 100}, {"maxParticles", 40}, {"duration", 1.0}}));
    ASSERT_NE(bursts, nullptr);
    ASSERT_NE(stream, nullptr);
    bursts->Play();
    stream->Play();
    // One second takes in the last burst at 0.5 s and the stream's whole duration.
    Run(64);
    EXPECT_EQ(bursts->ParticleCount(), c.burst) << c.particles;
    EXPECT_GE(stream->ParticleCount(), c.streamMin) << c.particles;
    EXPECT_LE(stream->ParticleCount(), c.pool) << c.particles;

    // Halos: a batch before the particles' own, for the same particles frame after frame.
    auto halos = [&] {
      fl::DrawList list;
      bursts->Draw(list);
      return list.Commands().size() == 2 ? list.Commands()[0].indexCount / 6 : 0u;
    };
    unsigned first = halos();
    if (c.halos >= 1.0f) EXPECT_EQ(first, static_cast<unsigned>(c.burst));
    if (c.halos <= 0.0f) EXPECT_EQ(first, 0u);
    if (c.halos > 0.0f && c.halos < 1.0f) {
      EXPECT_GT(first, 0u);
      EXPECT_LT(first, static_cast<unsigned>(c.burst));
    }
    // No burst is left and nothing dies in these frames, so a different number could only come
    // from choosing the halos anew.
    Run(5);
    EXPECT_EQ(halos(), first) << "halos come and go";
  }
}

}  // namespace
