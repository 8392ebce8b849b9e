// turn_snapshots: plays one turn on a cracker with the headless autoplayer and saves
// pictures of chosen frames, to look at a cracker's show without a window.
//
//   turn_snapshots <cracker> <out-prefix> [--size WxH] [--lighter N] [--background N] <frame>...
//
// writes <out-prefix><frame>.png for each frame and prints the autoplayer's report. The
// turn is played with lighter N and background N (default: the first of each).

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "app/Autoplay.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/Screenshot.h"
#include "state/GameComponents.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: turn_snapshots <cracker> <out-prefix> [--size WxH] [--lighter N] "
                 "[--background N] <frame>...\n");
    return 2;
  }
  int cracker = std::atoi(argv[1]);
  std::string prefix = argv[2];
  int width = 540, height = 960;
  std::string lighter = "1", background = "1";
  std::set<long> frames;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
      continue;
    }
    if ((a == "--lighter" || a == "--background") && i + 1 < argc) {
      (a == "--lighter" ? lighter : background) = argv[++i];
      continue;
    }
    frames.insert(std::atol(argv[i]));
  }
  fl::Engine engine(GameOptions());
  engine.Prefs().SetString("CurrentLighter", "Lighter" + lighter);
  engine.Prefs().SetString("CurrentBg", background);
  fl::Screenshot shot(width, height);
  if (!shot.Ok()) {
    fl::Log::Error("turn_snapshots: " + shot.Error());
    return 1;
  }
  AutoplayResult result = Autoplay(engine, cracker, 4000, 1.0f / 60.0f, [&](int64_t frame) {
    if (!frames.count(frame)) return;
    shot.Render(engine);
    std::string error;
    if (!shot.SavePng(prefix + std::to_string(frame) + ".png", error)) fl::Log::Error(error);
  });
  std::printf("%s\n", result.report.dump().c_str());
  return result.finished ? 0 : 1;
}
