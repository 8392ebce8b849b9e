#include "app/ReplayTurn.h"

#include <utility>

#include "app/ClipSaver.h"
#include "state/CrackerCatalogue.h"
#include "state/GameState.h"

#include "audio/SoundManager.h"
#include "platform/core/Engine.h"
#include "play/ReplayDirector.h"
#include "play/TurnRecording.h"
#include "state/GameSession.h"
#include "state/SceneNames.h"

namespace {

constexpr int64_t kSettleFrames = 30;  // after the last recorded frame, for the panel's end

}  // namespace

bool ReplayTurn(fl::Engine& engine, std::shared_ptr<const TurnRecording> recording,
                const std::function<void(int64_t frame)>& afterFrame) {
  if (!recording || !recording->whole) return false;
  GameSession& session = Session(engine);
  const int slowness = session.ReplayDirector.slowness;
  session.ReplayDirector.slowness = 1;
  const int64_t frames = static_cast<int64_t>(recording->frames.size());
  bool ok = true;
  // A turn of a game in progress opened with the services and the sound already made and
  // kept (which they are once started): an engine of its own makes them first, in a play
  // area of its own that plays one frame.
  if (recording->madeBefore && !session.AdsManager.Instance) {
    ok = engine.LoadSceneNow(scenes::kPlayArea);
    engine.Frame(1.0f / 60.0f);
    if (SoundManager* sound = engine.FindObjectOfType<SoundManager>()) sound->Hush();
  }
  ReplayDirector::Arrange(engine, recording);
  ok = ok && engine.LoadSceneNow(scenes::kPlayArea);
  for (int64_t i = 0; ok && session.ReplayDirector.playing && i < frames + kSettleFrames; ++i) {
    // The frame time is the recording's; what is passed here is not used.
    engine.Frame(1.0f / 60.0f);
    if (afterFrame) afterFrame(engine.GetTime().frameCount);
  }
  session.ReplayDirector.slowness = slowness;
  if (!ok) {
    // Nothing was built to end the replay: the store gets its real values back here.
    session.ReplayDirector.playing = false;
    engine.Prefs().EndScratch();
  }
  return ok && !session.ReplayDirector.playing;
}

void SaveReplayClip(fl::Engine& engine, std::shared_ptr<const TurnRecording> recording,
                    int slowness) {
  if (!recording) return;
  ClipSaveOptions options;
  options.slow = static_cast<float>(slowness);
  options.expectedFrames = static_cast<int64_t>(recording->frames.size());
  options.seed = engine.Options().seed;
  if (const CatalogueEntry* entry = Catalogue(engine).Find(recording->cracker))
    options.name = entry->name;
  SaveClip(
      engine,
      [recording](fl::Engine& clipEngine, const std::function<void(int64_t)>& afterFrame) {
        // Every clip sounds at the volumes the recording engine set, whatever the player's
        // sliders were; the rest of the store is the turn's.
        auto forClip = std::make_shared<TurnRecording>(*recording);
        const fl::PrefStore::Values volumes = clipEngine.Prefs().Snapshot();
        for (const char* key :
             {keys::SoundPref, keys::SoundPrefValue, keys::MusicPref, keys::MusicPrefValue}) {
          forClip->prefs.erase(key);
          if (auto it = volumes.find(key); it != volumes.end()) forClip->prefs.insert(*it);
        }
        return ReplayTurn(clipEngine, std::move(forClip), afterFrame);
      },
      options);
}
