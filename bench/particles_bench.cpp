// Cost of particles per frame: the simulation step alone, the step plus filling the draw
// list, and the whole software-rendered frame on an offscreen 1080x1920 canvas, for a
// shower kept at a steady number of live particles.

#include <benchmark/benchmark.h>

#include "platform/Platform.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/Screenshot.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/DrawList.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A fountain-like jet whose pool holds `live` particles once it has run a second.
fl::ParticleSystem* Shower(fl::Engine& engine, int live) {
  fl::Object* o = engine.CreateObject("Shower");
  o->transform.anchoredPosition = {0, -700};
  auto* ps = o->AddComponent<fl::ParticleSystem>();
  fl::EmitterSettings s;
  s.looping = true;
  s.prewarm = true;
  s.duration = 2.0f;
  s.lifetime = {1.0f, 1.0f};
  s.rate = static_cast<float>(live);
  s.maxParticles = live;
  s.speed = {900, 1300};
  s.size = {6, 11};
  s.shape.type = fl::EmitterShapeType::Cone;
  s.shape.angle = 20;
  s.gravity = {0, -1500};
  s.drag = 0.4f;
  s.colorOverLifetime = {{0, fl::Color::White()}, {1, fl::Color::Hex(0xFF6020, 0)}};
  s.sizeOverLifetime = {{0, 1}, {1, 0.5f}};
  s.texture = fl::ParticleTexture::Streak;
  s.stretch = 0.02f;
  ps->SetEmitter(s);
  ps->Play();
  return ps;
}

void Label(benchmark::State& state, const fl::ParticleSystem& ps) {
  state.counters["live"] = ps.ParticleCount();
  state.SetItemsProcessed(state.iterations() * ps.ParticleCount());
}

void BM_ParticlesStep(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  fl::ParticleSystem* ps = Shower(engine, static_cast<int>(state.range(0)));
  for (auto _ : state) ps->Simulate(kFrame);
  Label(state, *ps);
}
BENCHMARK(BM_ParticlesStep)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_ParticlesStepAndDrawList(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  fl::ParticleSystem* ps = Shower(engine, static_cast<int>(state.range(0)));
  fl::DrawList list;
  for (auto _ : state) {
    ps->Simulate(kFrame);
    list.Clear();
    ps->Draw(list);
    benchmark::DoNotOptimize(list.Vertices().data());
  }
  Label(state, *ps);
}
BENCHMARK(BM_ParticlesStepAndDrawList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond);

// The engine's whole frame (the particle system steps in it) and a software-rendered
// picture of it.
void BM_ParticlesSoftwareFrame1080x1920(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  fl::ParticleSystem* ps = Shower(engine, static_cast<int>(state.range(0)));
  fl::Screenshot shot(1080, 1920);
  if (!shot.Ok()) {
    state.SkipWithError(shot.Error().c_str());
    return;
  }
  shot.Render(engine);  // the textures are made once, not per frame
  for (auto _ : state) {
    engine.Frame(kFrame);
    shot.Render(engine);
  }
  Label(state, *ps);
}
BENCHMARK(BM_ParticlesSoftwareFrame1080x1920)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
