// Cost of a clip to share: the busiest battery's whole turn (about 11 s of play) recorded at
// 540x960, 30 pictures a second, against the length of the turn itself. A recording the player
// waits for must take less time than the show it records ("ratio_to_real_time" below 1); the same
// turn drawn without encoding shows what the encoder adds.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Autoplay.h"
#include "app/GameComponents.h"
#include "app/RecordTurn.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/Renderer.h"
#include "platform/device/Screenshot.h"

namespace {

constexpr int kBattery = 60;  // Thunder Volley: the most sparks at once of every battery

void Report(benchmark::State& state, int64_t turnFrames, double seconds) {
  const double turnSeconds = static_cast<double>(turnFrames) / 60.0;
  state.counters["turn_s"] = turnSeconds;
  state.counters["ratio_to_real_time"] =
      seconds / turnSeconds / static_cast<double>(state.iterations());
}

// A whole clip, turn and encoding, as "Save clip" makes it (with the looping picture when
// range(0) is 1).
void BM_RecordBatteryTurn(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  char name[] = "/tmp/fl-record-bench-XXXXXX";
  const std::string folder = mkdtemp(name);
  int64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    RecordOptions options;
    options.path = folder + "/battery.webm";
    options.alsoPicture = state.range(0) == 1;
    const auto start = std::chrono::steady_clock::now();
    RecordResult result = RecordTurn(
        [&](fl::Engine& engine, const std::function<void(int64_t)>& afterFrame) {
          frames = 0;
          return Autoplay(engine, kBattery, 4000, 1.0f / 60.0f,
                          [&](int64_t f) {
                            ++frames;
                            afterFrame(f);
                          })
              .finished;
        },
        options);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.ok) state.SkipWithError(result.error.c_str());
  }
  Report(state, frames, seconds);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordBatteryTurn)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);

// The same turn drawn as the recording draws it (every other frame, waiting for its pictures),
// without encoding.
void BM_DrawBatteryTurnForAClip(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  int64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    fl::Engine engine(GameOptions());
    fl::Screenshot shot(540, 960);
    shot.GetRenderer().SetSteady(true);
    frames = 0;
    Autoplay(engine, kBattery, 4000, 1.0f / 60.0f, [&](int64_t) {
      if (frames++ % 2 == 1) return;
      shot.Render(engine);
      shot.Prepare(engine, 8);
      benchmark::DoNotOptimize(shot.Picture());
    });
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  Report(state, frames, seconds);
}
BENCHMARK(BM_DrawBatteryTurnForAClip)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

}  // namespace
