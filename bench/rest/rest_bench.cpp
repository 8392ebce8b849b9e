// fl_rest_bench: what a screen at rest costs. Opens the game in a real window, brings up
// each screen a player leaves open (home, the shop, the settings, the selection screen's
// categories, the play area waiting for the lighter) with the mouse, lets it settle, then
// runs it in real time and prints the share of one core the whole process took meanwhile
// (every thread's CPU time over the time that passed). Needs a display:
//
//   xvfb-run -s "-screen 0 1280x2000x24" env SDL_AUDIODRIVER=dummy ./build/fl_rest_bench
//       [--seconds S] [--size WxH] [--screen NAME]... [--threads]
//
// Defaults: 10 s a screen, 540x960, every screen. Beside the share: the mean update, draw and
// present time of a frame and the share of the screen's pixels a frame drew again; --threads
// also gives each thread's share (on stderr). A phone's battery follows the CPU share:
// a screen left open for an hour at 14% of a core costs what one at 2% costs in seven.

#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "app/Script.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/Renderer.h"
#include "platform/device/SdlBackend.h"
#include "platform/device/Window.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every thread's CPU seconds by its name (the game's, SDL's audio, the drawing crew...).
std::map<std::string, double> ThreadSeconds() {
  std::map<std::string, double> by;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::atof(field.c_str());
      if (i == 15) stime = std::atof(field.c_str());
    }
    by[line.substr(open + 1, close - open - 1) + " " + task.path().filename().string()] +=
        (utime + stime) / tick;
  }
  return by;
}

struct Screen {
  const char* name;
  const char* scene;
  std::vector<const char*> taps;  // pressed in turn once the scene has settled
};

const std::vector<Screen>& Screens() {
  static const std::vector<Screen> screens = {
      {"home", scenes::kHome, {}},
      {"shop", scenes::kHome, {"ShopButton"}},
      {"settings", scenes::kHome, {"SettingsButton"}},
      {"selection", scenes::kSelection, {}},
      {"play area", scenes::kPlayArea, {}},
  };
  return screens;
}

// A click on `name` with the window's mouse, as a player's: through the window's events.
bool Click(fl::Engine& engine, fl::Window& window, const std::string& name) {
  fl::Vec2 at;
  std::string error;
  if (!FindPressTarget(engine, name, at, error)) {
    std::fprintf(stderr, "fl_rest_bench: %s\n", error.c_str());
    return false;
  }
  window.PostMouseButton(true, static_cast<int>(at.x), static_cast<int>(at.y));
  window.Run(2);
  window.PostMouseButton(false, static_cast<int>(at.x), static_cast<int>(at.y));
  window.Run(2);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  int width = 540, height = 960;
  std::vector<std::string> only;
  bool byThread = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    } else if (a == "--threads") {
      byThread = true;
    } else if (a == "--screen" && i + 1 < argc) {
      only.emplace_back(argv[++i]);
    } else {
      std::fprintf(
          stderr,
          "usage: fl_rest_bench [--seconds S] [--size WxH] [--screen NAME]... [--threads]\n");
      return 2;
    }
  }
  fl::Log::SetQuiet(true);
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("fl_rest_bench." + std::to_string(getpid()));
  std::printf("%-10s %8s %8s %9s %10s %10s %10s %9s\n", "screen", "cpu %", "frames", "drawn",
              "update ms", "draw ms", "present ms", "redrawn %");
  int status = 0;
  for (const Screen& screen : Screens()) {
    if (!only.empty() && std::find(only.begin(), only.end(), screen.name) == only.end()) continue;
    fl::EngineOptions options = GameOptions();
    options.backend = std::make_shared<fl::SdlBackend>();
    options.dataDir = data.string();
    options.seed = 1;
    fl::Engine engine(options);
    fl::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    std::string error;
    auto window = fl::Window::Open(engine, wo, error);
    if (!window) {
      std::fprintf(stderr, "fl_rest_bench: %s\n", error.c_str());
      return 1;
    }
    GameState::WriteFirstRunDefaults(engine.Prefs());
    Session(engine).StoreController.selectedItem = 1;
    if (!engine.LoadSceneNow(screen.scene)) return 1;
    window->Run(120);
    bool shown = true;
    for (const char* tap : screen.taps) shown = shown && Click(engine, *window, tap);
    if (!shown) {
      status = 1;
      continue;
    }
    window->Run(120);  // panels slide in, pictures are made
    int64_t frames = 0, drawn = 0;
    double update = 0, draw = 0, present = 0, pixels = 0;
    window->SetFrameObserver([&](const fl::FrameTimes& t) {
      ++frames;
      drawn += t.drawn;
      update += t.update, draw += t.draw, present += t.present;
      if (t.drawn) pixels += static_cast<double>(window->GetRenderer().Stats().pixelsDrawn);
    });
    const auto threads0 = ThreadSeconds();
    const double cpu0 = CpuSeconds(), wall0 = WallSeconds();
    window->Run(static_cast<int64_t>(seconds * engine.GetTime().targetFrameRate));
    const double cpu = CpuSeconds() - cpu0, wall = WallSeconds() - wall0;
    const double n = static_cast<double>(std::max<int64_t>(frames, 1));
    if (byThread)
      for (const auto& [name, sec] : ThreadSeconds())
        std::fprintf(stderr, "  %-16s %6.1f%%\n", name.c_str(),
                     100.0 * (sec - (threads0.count(name) ? threads0.at(name) : 0.0)) / wall);
    const double screenPixels = static_cast<double>(window->PixelWidth()) * window->PixelHeight();
    std::printf("%-10s %8.1f %8lld %9lld %10.2f %10.2f %10.2f %9.1f\n", screen.name,
                100.0 * cpu / wall, static_cast<long long>(frames), static_cast<long long>(drawn),
                1000 * update / n, 1000 * draw / n, 1000 * present / n,
                100.0 * pixels / (n * screenPixels));
    std::fflush(stdout);
  }
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return status;
}
