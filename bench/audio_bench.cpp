// What sound costs a frame: starting an effect, a frame with many voices running, and the
// one-off conversion of a clip for the mixer the first time it plays, and the master bus
// on the device's thread. Arg 0 runs without a
// device, arg 1 through SDL_mixer on the dummy driver.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/Platform.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/MasterBus.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/SdlBackend.h"

namespace {

std::unique_ptr<fl::Engine> MakeEngine(bool device) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  fl::Log::SetQuiet(true);
  fl::EngineOptions options = fl::PlatformOptions();
  if (device) options.backend = std::make_shared<fl::SdlBackend>();
  options.assetRoot = FL_SOURCE_ASSET_DIR;
  return std::make_unique<fl::Engine>(options);
}

const char* Label(bool device) {
  return device ? "mixer" : "no device";
}

// The sound manager's busiest pattern: an overflow voice made, played and removed.
void BM_OneShotVoice(benchmark::State& state) {
  const bool device = state.range(0) != 0;
  auto engine = MakeEngine(device);
  fl::AudioClip clip = fl::AudioClip::Load(*engine, "sounds/ground_bang_1");
  fl::Object* manager = engine->CreateObject("Sound");
  for (auto _ : state) {
    fl::Object* voice = engine->CreateObject("voice", manager);
    auto* s = voice->AddComponent<fl::AudioSource>();
    s->clip = clip;
    s->SetVolume(0.8f);
    s->Play();
    engine->Destroy(voice);
    engine->Frame(1.0f / 60.0f);
  }
  state.SetLabel(Label(device));
}
BENCHMARK(BM_OneShotVoice)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A frame while `voices` loops play (the per-frame channel sweep included).
void BM_FrameWithVoices(benchmark::State& state) {
  const bool device = state.range(0) != 0;
  const int voices = static_cast<int>(state.range(1));
  auto engine = MakeEngine(device);
  fl::AudioClip clip = fl::AudioClip::Load(*engine, "sounds/fuse_crackle");
  for (int i = 0; i < voices; ++i) {
    auto* s = engine->CreateObject("voice")->AddComponent<fl::AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->Play();
  }
  for (auto _ : state) engine->Frame(1.0f / 60.0f);
  state.SetLabel(std::string(Label(device)) + ", " + std::to_string(voices) + " voices");
}
BENCHMARK(BM_FrameWithVoices)
    ->Args({0, 0})
    ->Args({0, 96})
    ->Args({0, 400})
    ->Args({1, 96})
    ->Args({1, 400})
    ->Unit(benchmark::kMicrosecond);

// The first play of a clip on a device: WAV encoding and the mixer's conversion. Fresh
// samples every iteration, so nothing is reused.
void BM_FirstPlayOfClip(benchmark::State& state, const char* name) {
  auto engine = MakeEngine(true);
  fl::AudioClip shipped = fl::AudioClip::Load(*engine, name);
  auto* s = engine->CreateObject("voice")->AddComponent<fl::AudioSource>();
  for (auto _ : state) {
    s->clip = fl::AudioClip::FromPcm(name, *shipped.Asset()->Pcm());
    s->Play();
    s->Stop();
  }
  state.SetLabel(std::string(name) + ", " + std::to_string(shipped.Length()) + " s");
}
BENCHMARK_CAPTURE(BM_FirstPlayOfClip, short, "sounds/button_tap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPlayOfClip, music, "sounds/music_loop")->Unit(benchmark::kMillisecond);

// One device buffer (1024 stereo frames) through the master bus. Arg 0 a quiet fuse under the
// leveller, arg 1 a volley that keeps the leveller and the limiter working on every frame.
void BM_MasterBusBuffer(benchmark::State& state) {
  const float amplitude = state.range(0) != 0 ? 0.9f : 0.02f;
  std::vector<float> source(2 * 44100);
  for (size_t i = 0; i < source.size() / 2; ++i)
    source[2 * i] = source[2 * i + 1] =
        amplitude * static_cast<float>(std::sin(0.07 * static_cast<double>(i)));
  fl::MasterBus bus(44100);
  std::vector<float> buffer(2 * 1024);
  size_t at = 0;
  for (auto _ : state) {
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(at), buffer.size(), buffer.begin());
    at = (at + buffer.size()) % (source.size() - buffer.size());
    bus.Process(buffer.data(), buffer.size() / 2);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel(state.range(0) != 0 ? "volley" : "fuse");
}
BENCHMARK(BM_MasterBusBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
