// fuselight: the desktop program. Parses the command line, opens the player's data,
// and runs the game either in a window or headless.

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "platform/Engine.h"
#include "platform/HeadlessDriver.h"
#include "platform/Log.h"

namespace {

// The scene the game opens on.
constexpr const char* kFirstScene = "0.Loading";

std::string DefaultDataDir() {
  char* path = SDL_GetPrefPath("", "fuselight");
  if (!path) return "";
  std::string dir(path);
  SDL_free(path);
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto cl = CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!cl) {
    std::fprintf(stderr, "fuselight: %s\n%s", error.c_str(), CommandLine::Usage().c_str());
    return 2;
  }
  if (cl->help) {
    std::fputs(CommandLine::Usage().c_str(), stdout);
    return 0;
  }
  fl::Log::SetVerbose(cl->verbose);

  fl::EngineOptions options;
  options.dataDir = cl->dataDir.empty() ? DefaultDataDir() : cl->dataDir;
  if (options.dataDir.empty()) {
    fl::Log::Error("no per-user data folder is available; progress will not be kept (use --data-dir)");
  }
  // Headless runs repeat exactly; a player's game draws fresh numbers each start.
  options.seed = cl->seed ? cl->seed
                 : cl->headless
                     ? 1u
                     : static_cast<uint32_t>(
                           std::chrono::steady_clock::now().time_since_epoch().count());
  fl::Engine engine(options);

  std::string first = cl->scene.empty() ? kFirstScene : cl->scene;
  if (!engine.LoadSceneNow(first)) {
    fl::Log::Error("cannot start: the scene '" + first + "' could not be loaded");
    return 1;
  }

  if (cl->headless) {
    fl::HeadlessDriver driver(engine, cl->dt);
    driver.Run(cl->frames < 0 ? 600 : cl->frames);
    return 0;
  }
  fl::Log::Error("this build has no window yet; run with --headless");
  return 1;
}
