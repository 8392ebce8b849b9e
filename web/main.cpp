// fuselight in a browser: the same game as the desktop program's window, driven by the
// page's animation frames. The player's data lives in the browser's persistent storage,
// mounted at kDataFolder by the page before this starts (web/fuselight.js) and saved back
// after every write the store commits.

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/Script.h"
#include "app/WaysOfPlaying.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/SdlBackend.h"
#include "platform/device/Window.h"
#include "platform/particles/ParticleSystems.h"
#include "platform/physics/Collider2D.h"
#include "platform/store/PrefStore.h"
#include "play/Controller.h"
#include "play/LighterManage.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"

namespace {

constexpr const char* kDataFolder = "/player";
constexpr const char* kAssetFolder = "/assets";  // packed with the page
constexpr float kLongestFrame = 0.1f;            // a tab in the background is not game time

// clang-format off
EM_JS(void, PersistPlayerData, (), { Module.flPersist(); });
EM_JS(void, ShowGameEnded, (), { Module.flEnded(); });
// The page's address may name a cracker to open the play area on (index.html?cracker=60),
// as the desktop program's --cracker does: 0 when it names none.
EM_JS(int, CrackerAsked, (), {
  var n = parseInt(new URLSearchParams(location.search).get("cracker"), 10);
  return n >= 1 && n <= 999 ? n : 0;
});
// clang-format on

double NowMs() {
  return emscripten_get_now();
}

// The running game. Made once and never destroyed: the page's loop outlives main.
struct Game {
  std::unique_ptr<fl::Engine> engine;
  std::unique_ptr<fl::Window> window;
  double lastFrameMs = 0;
  std::vector<float> workMs;  // update and drawing of each frame, for the page's measures
  std::string answer;         // what the last page hook returned
};

Game* game = nullptr;

void RunFrame() {
  fl::Engine& engine = *game->engine;
  fl::Window& window = *game->window;
  const double start = NowMs();
  window.PumpEvents();
  if (engine.QuitRequested()) {
    // A page cannot close itself: the game stops, its data saved, and says so.
    emscripten_cancel_main_loop();
    engine.Prefs().Flush();
    ShowGameEnded();
    return;
  }
  float dt = game->lastFrameMs > 0 ? static_cast<float>((start - game->lastFrameMs) / 1000.0)
                                   : 1.0f / 60.0f;
  game->lastFrameMs = start;
  engine.Frame(std::clamp(dt, 0.0f, kLongestFrame));
  const bool drew = window.DrawIfChanged();
  if (drew) window.Present();
  game->workMs.push_back(static_cast<float>(NowMs() - start));
}

std::string Point(fl::Vec2 p) {
  return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "]";
}

}  // namespace

// What the page (and its test) may ask of the game, in the canvas's pixels from its top left.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* fl_scene() {
  return game ? game->engine->SceneName().c_str() : "";
}

// Where a finger presses the topmost reachable object named `name`: "[x,y]", or null.
EMSCRIPTEN_KEEPALIVE const char* fl_where(const char* name) {
  fl::Vec2 at;
  std::string error;
  game->answer = FindPressTarget(*game->engine, name, at, error) ? Point(at) : "null";
  return game->answer.c_str();
}

// Where a player grips the lighter, and where the finger must go for its flame to sit on
// the first fuse: {"lighter":[x,y],"fuse":[x,y]}, or null before the cracker can be lit.
EMSCRIPTEN_KEEPALIVE const char* fl_turn_points() {
  fl::Engine& engine = *game->engine;
  game->answer = "null";
  auto* lighter = engine.FindObjectOfType<LighterManage>();
  WayOfPlaying way = FindWayOfPlaying(engine);
  if (!lighter || way.fuses.empty() || !way.Ready(true)) return game->answer.c_str();
  const fl::Collider2D* fuse = way.fuses.front().Get();
  fl::Object* flame = lighter->Owner().Child(0);
  if (!fuse || !flame) return game->answer.c_str();
  const fl::Vec2 grip = lighter->GetTransform().WorldPosition();
  const fl::Transform& t = fuse->GetTransform();
  const fl::Vec2 fuseAt = t.LocalToWorld((t.RectMin() + t.RectMax()) * 0.5f + fuse->offset);
  const fl::Vec2 finger = fuseAt - (flame->transform.WorldPosition() - grip);
  const fl::Camera& camera = engine.MainCamera();
  game->answer = "{\"lighter\":" + Point(camera.WorldToScreen(grip)) +
                 ",\"fuse\":" + Point(camera.WorldToScreen(finger)) + "}";
  return game->answer.c_str();
}

// How the cracker's turn stands: {"lit", "burnt", "completed" (the turn is reported done):
// bool, "particles": n}, or null outside the play area.
EMSCRIPTEN_KEEPALIVE const char* fl_turn_state() {
  WayOfPlaying way = FindWayOfPlaying(*game->engine);
  if (!way.behaviour.Get()) {
    game->answer = "null";
  } else {
    const bool lit = way.lit && way.lit(), burnt = way.burnt && way.burnt();
    auto* particles = game->engine->GetSystem<fl::ParticleSystems>();
    auto* controller = game->engine->FindObjectOfType<Controller>();
    const bool completed = controller && controller->Completed();
    game->answer = std::string("{\"lit\":") + (lit ? "true" : "false") +
                   ",\"burnt\":" + (burnt ? "true" : "false") +
                   ",\"completed\":" + (completed ? "true" : "false") +
                   ",\"particles\":" + std::to_string(particles ? particles->LiveParticles() : 0) +
                   "}";
  }
  return game->answer.c_str();
}

// The integer stored under `key` as the data folder's file holds it now, read afresh by a
// store of its own (not the game's memory); `fallback` when it holds none.
EMSCRIPTEN_KEEPALIVE int fl_stored_int(const char* key, int fallback) {
  return fl::PrefStore::Open(kDataFolder)->GetInt(key, fallback);
}

// The work of every frame since the last call (events, update, drawing), in ms: "[a,b,...]".
EMSCRIPTEN_KEEPALIVE const char* fl_take_frame_work() {
  game->answer = "[";
  for (size_t i = 0; i < game->workMs.size(); ++i)
    game->answer += (i ? "," : "") + std::to_string(game->workMs[i]);
  game->answer += "]";
  game->workMs.clear();
  return game->answer.c_str();
}

}  // extern "C"

int main() {
  setenv("FUSELIGHT_ASSETS", kAssetFolder, 0);
  OnlineSetup online;  // offline: no configuration to fetch, no ads
  online.enabled = true;
  online.reachability = fl::Reachability::None;
  fl::EngineOptions options = GameOptions(online);
  options.backend = std::make_shared<fl::SdlBackend>();
  options.dataDir = kDataFolder;
  options.prefs.written = [] { PersistPlayerData(); };
  options.seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (!options.seed) options.seed = 1;

  game = new Game;
  game->engine = std::make_unique<fl::Engine>(options);
  fl::SetClipRendering(*game->engine, fl::ClipRendering::Background);
  std::string error;
  game->window = fl::Window::Open(*game->engine, fl::WindowOptions{}, error);
  if (!game->window) {
    fl::Log::Error("cannot start: " + error);
    return 1;
  }
  const int cracker = CrackerAsked();
  const char* first = cracker ? scenes::kPlayArea : scenes::kLoading;
  if (cracker) {
    // Straight into the play area: the settings the home screen would have written first.
    fl::PrefStore& prefs = game->engine->Prefs();
    Session(*game->engine).StoreController.selectedItem = cracker;
    GameState::WriteFirstRunDefaults(prefs);
    if (!prefs.HasKey(keys::SoundPrefValue))
      prefs.SetFloat(keys::SoundPrefValue, prefs.GetFloat(keys::SoundPref, 320.0f) / 400.0f);
  }
  if (!game->engine->LoadSceneNow(first)) {
    fl::Log::Error(std::string("cannot start: the scene '") + first + "' could not be loaded");
    return 1;
  }
  // 0 frames a second: the browser's own animation frames, as many as the screen shows.
  emscripten_set_main_loop(RunFrame, 0, 0);
  return 0;
}
