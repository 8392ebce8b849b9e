// turn_snapshots: plays one turn on a cracker with the autoplayer and saves pictures of
// chosen frames, to look at a cracker's show frame by frame.
//
//   turn_snapshots <cracker> <out-prefix> [--size WxH] [--lighter N] [--background N]
//                  [--reduce-flashes] [--window] <frame>...
//
// writes <out-prefix><frame>.png for each frame and prints the autoplayer's report. The
// turn is played with lighter N and background N (default: the first of each). The
// pictures are drawn offscreen at WxH, or, with --window, read back from a real window
// of that size (the same frames, drawn the way a player's screen draws them).
// --reduce-flashes plays it with the player's "Reduce flashes" on.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "app/Autoplay.h"
#include "app/GameComponents.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/Screenshot.h"
#include "platform/device/SdlBackend.h"
#include "platform/device/Window.h"
#include "state/ReduceFlashes.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: turn_snapshots <cracker> <out-prefix> [--size WxH] [--lighter N] "
                 "[--background N] [--reduce-flashes] [--window] <frame>...\n");
    return 2;
  }
  int cracker = std::atoi(argv[1]);
  std::string prefix = argv[2];
  int width = 540, height = 960;
  std::string lighter = "1", background = "1";
  std::set<long> frames;
  bool inWindow = false, reduceFlashes = false;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
      continue;
    }
    if (a == "--window") {
      inWindow = true;
      continue;
    }
    if (a == "--reduce-flashes") {
      reduceFlashes = true;
      continue;
    }
    if ((a == "--lighter" || a == "--background") && i + 1 < argc) {
      (a == "--lighter" ? lighter : background) = argv[++i];
      continue;
    }
    frames.insert(std::atol(argv[i]));
  }
  fl::EngineOptions options = GameOptions();
  if (inWindow) options.backend = std::make_shared<fl::SdlBackend>();
  fl::Engine engine(options);
  std::unique_ptr<fl::Window> window;
  if (inWindow) {
    fl::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    std::string error;
    window = fl::Window::Open(engine, wo, error);
    if (!window) {
      fl::Log::Error("turn_snapshots: " + error);
      return 1;
    }
  }
  engine.Prefs().SetString("CurrentLighter", "Lighter" + lighter);
  engine.Prefs().SetString("CurrentBg", background);
  ReduceFlashes::Choose(engine.Prefs(), reduceFlashes);
  fl::Screenshot shot(width, height);
  if (!shot.Ok()) {
    fl::Log::Error("turn_snapshots: " + shot.Error());
    return 1;
  }
  AutoplayResult result = Autoplay(engine, cracker, 4000, 1.0f / 60.0f, [&](int64_t frame) {
    if (!window) {
      // Every frame is drawn and prepared, as a player's screen does, so that a picture
      // shows what the player sees then, whichever frames are asked for.
      shot.Render(engine);
      shot.Prepare(engine);
    }
    if (!frames.count(frame)) return;
    std::string path = prefix + std::to_string(frame) + ".png", error;
    if (window) {
      window->Draw();
      window->Present();
      if (!window->Capture(path, error)) fl::Log::Error(error);
      return;
    }
    if (!shot.SavePng(path, error)) fl::Log::Error(error);
  });
  std::printf("%s\n", result.report.dump().c_str());
  return result.finished ? 0 : 1;
}
