/*
 * Plays one cracker's turn on an engine whose sound goes to a mixdown backend and returns the mix,
 * and lists the cracker numbers found in an asset folder.
 */
#include "app/MixTurn.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/Autoplay.h"
#include "app/GameComponents.h"
#include "platform/audio/Mixdown.h"
#include "platform/core/Engine.h"
#include "platform/store/PrefStore.h"
#include "state/GameState.h"

TurnMix MixAutoplayedTurn(int32_t cracker, int64_t maxFrames, float dt) {
  auto backend = std::make_shared<fl::MixdownBackend>();
  fl::EngineOptions options = GameOptions();
  options.backend = backend;
  fl::Engine engine(options);
  // Unscaled time keeps the mix's clock independent of the game's time scale.
  backend->SetClock([&engine] { return engine.GetTime().unscaledTime; });
  // What the home screen and its sliders write on a first start.
  GameState::WriteFirstRunDefaults(engine.Prefs());
  // After the defaults, so that this value is the one that holds.
  engine.Prefs().SetFloat(keys::SoundPrefValue, 0.8f);
  TurnMix result;
  result.finished = Autoplay(engine, cracker, maxFrames, dt).finished;
  // Without an output the mix stays empty.
  if (fl::MixdownOutput* output = backend->Output()) result.mix = output->Mix();
  return result;
}

std::vector<int32_t> CrackersWithAssets(const std::string& assetRoot) {
  std::vector<int32_t> numbers;
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(assetRoot + "/resources/Crackers", ec)) {
    const std::string stem = entry.path().stem().string();
    // Only all-digit names pass: "12.json" gives 12, "12b.json" is skipped.
    if (entry.path().extension() != ".json" || stem.empty() ||
        !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    numbers.push_back(std::stoi(stem));
  }
  // Directory order is unspecified.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}
