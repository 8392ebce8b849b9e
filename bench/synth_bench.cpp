// Start-up cost of the synthesized sound set: every recipe in assets/sounds is read, parsed
// and rendered once per iteration, as the game does when it starts.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/audio/Synth.h"

namespace {

void BM_SynthesizeWholeSoundSet(benchmark::State& state) {
  const std::vector<std::string> files = fl::FindRecipeFiles(FL_SOURCE_ASSET_DIR "/sounds");
  double audioSeconds = 0.0;
  for (auto _ : state) {
    audioSeconds = 0.0;
    for (const std::string& file : files) {
      std::string error;
      // Every take, as the game renders them when it starts.
      auto sound = fl::SynthesizeSoundFile(file, error);
      if (!sound) {
        state.SkipWithError(error.c_str());
        return;
      }
      for (const fl::PcmClip& take : sound->takes) {
        audioSeconds += take.LengthSeconds();
        benchmark::DoNotOptimize(take.samples.data());
      }
    }
  }
  state.counters["clips"] = static_cast<double>(files.size());
  state.counters["audio_s"] = audioSeconds;
}
BENCHMARK(BM_SynthesizeWholeSoundSet)->Unit(benchmark::kMillisecond);

// The audio layer hands every clip to the mixer as WAV bytes, so encoding is start-up cost too.
void BM_EncodeWholeSoundSet(benchmark::State& state) {
  std::vector<fl::PcmClip> clips;
  for (const std::string& file : fl::FindRecipeFiles(FL_SOURCE_ASSET_DIR "/sounds")) {
    std::string error;
    auto clip = fl::SynthesizeRecipeFile(file, error);
    if (!clip) {
      state.SkipWithError(error.c_str());
      return;
    }
    clips.push_back(std::move(*clip));
  }
  for (auto _ : state) {
    for (const fl::PcmClip& clip : clips) {
      auto bytes = fl::EncodeWav16(clip);
      benchmark::DoNotOptimize(bytes.data());
    }
  }
}
BENCHMARK(BM_EncodeWholeSoundSet)->Unit(benchmark::kMillisecond);

// One clip at a time, to see which recipe dominates.
void BM_SynthesizeOneRecipe(benchmark::State& state) {
  const std::vector<std::string> files = fl::FindRecipeFiles(FL_SOURCE_ASSET_DIR "/sounds");
  const std::string& file = files.at(static_cast<size_t>(state.range(0)));
  state.SetLabel(fl::RecipeName(file));
  for (auto _ : state) {
    std::string error;
    auto clip = fl::SynthesizeRecipeFile(file, error);
    benchmark::DoNotOptimize(clip);
  }
}

void OneArgPerRecipe(benchmark::internal::Benchmark* b) {
  const auto n = fl::FindRecipeFiles(FL_SOURCE_ASSET_DIR "/sounds").size();
  for (size_t i = 0; i < n; ++i) b->Arg(static_cast<int64_t>(i));
}
BENCHMARK(BM_SynthesizeOneRecipe)->Apply(OneArgPerRecipe)->Unit(benchmark::kMillisecond);

}  // namespace
