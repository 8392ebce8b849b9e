// fuselight: the desktop program. Parses the command line, opens the player's data,
// and runs the game either in a window or headless, optionally ending with a screenshot.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#if defined(__GLIBC__)  // <cstdio> tells
#include <malloc.h>
#endif

#include "app/Autoplay.h"
#include "app/AutoplayAll.h"
#include "app/CommandLine.h"
#include "app/Gallery.h"
#include "app/GameComponents.h"
#include "app/OnlineRuns.h"
#include "app/RecordTurn.h"
#include "app/RunStats.h"
#include "app/Script.h"
#include "app/ThrowAwayFolder.h"
#include "platform/ads/AdSimulation.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/Desktop.h"
#include "platform/device/Screenshot.h"
#include "platform/device/SdlBackend.h"
#include "platform/device/Window.h"
#include "platform/null/HeadlessDriver.h"
#include "platform/store/FolderLock.h"
#include "state/AutoQuality.h"
#include "state/GameSession.h"
#include "state/GameState.h"
#include "state/SceneNames.h"

namespace {

constexpr int kShotWidth = 1080;  // offscreen screenshots default to the canvas itself
constexpr int kShotHeight = 1920;
constexpr int32_t kLastCracker = 78;

std::string DefaultDataDir() {
  return fl::UserDataFolder("fuselight");
}

// Draws the world without a display and writes it; the exit status of a screenshot run.
int OffscreenShot(fl::Engine& engine, const CommandLine& cl) {
  int w = cl.width ? cl.width : kShotWidth, h = cl.height ? cl.height : kShotHeight;
  fl::Screenshot shot(w, h);
  std::string error = shot.Error();
  if (shot.Ok()) {
    shot.Render(engine);
    if (shot.SavePng(cl.screenshot, error)) {
      fl::Log::Info("screenshot " + cl.screenshot + " (" + std::to_string(w) + "x" +
                    std::to_string(h) + ") written");
      return 0;
    }
  }
  fl::Log::Error("screenshot not written: " + error);
  return 1;
}

// Starting straight in the play area skips the home screen, which would have written the
// first-run settings and (through its volume sliders) the effect volume.
void StandInForTheHomeScreen(fl::Engine& engine) {
  fl::PrefStore& prefs = engine.Prefs();
  GameState::WriteFirstRunDefaults(prefs);
  if (!prefs.HasKey(keys::SoundPrefValue))
    prefs.SetFloat(keys::SoundPrefValue, prefs.GetFloat(keys::SoundPref, 320.0f) / 400.0f);
}

// One autoplayed turn, shown in `window` when there is one; the report is the first line on
// stdout (the statistics, with --stats, the second).
int RunAutoplay(fl::Engine& engine, const CommandLine& cl, fl::Window* window, RunStats* stats) {
  StandInForTheHomeScreen(engine);
  AutoplayResult result =
      Autoplay(engine, cl.autoplay, cl.frames < 0 ? 4000 : cl.frames, cl.dt, [&](int64_t frame) {
        if (window)
          window->ShowFrame();
        else if (stats)
          stats->FrameRan(frame);
      });
  if (cl.doubled && result.finished) WatchDouble(engine, cl.dt, result.report);
  result.report["passed"] = result.finished && result.saved;
  std::printf("%s\n", result.report.dump().c_str());
  std::fflush(stdout);
  if (!result.finished)
    fl::Log::Error(result.report["kind"].is_null()
                       ? "autoplay: cracker " + std::to_string(cl.autoplay) +
                             " has nothing to light"
                       : std::string("autoplay: the turn did not finish within the frames given"));
  if (!result.saved)
    fl::Log::Error("autoplay: what the turn paid is not saved in " + engine.Prefs().Path());
  return result.finished && result.saved ? 0 : 1;
}

// Every cracker in turn; the closing lines are the counts after each turn and then
// "N passed, M failed" alone, as test runners close.
// With --stats, the statistics line comes before that.
int RunAutoplayAll(fl::Engine& engine, const CommandLine& cl, std::unique_ptr<RunStats>& stats) {
  StandInForTheHomeScreen(engine);
  AllTurns all = AutoplayAll(
      engine, 1, kLastCracker, cl.frames < 0 ? 4000 : cl.frames, cl.dt,
      [](const nlohmann::json& line) {
        std::printf("%s\n", line.dump().c_str());
        std::fflush(stdout);
      },
      [&](int64_t frame) {
        if (stats) stats->FrameRan(frame);
      });
  std::printf("%s\n", all.summary.dump().c_str());
  if (stats) std::printf("%s\n", stats->JsonLine().c_str());
  stats.reset();
  std::printf("%d passed, %d failed\n", all.passed, all.failed);
  std::fflush(stdout);
  return all.failed == 0 ? 0 : 1;
}

// The scene a start opens on: the one asked for, the play area for --cracker, else the
// loading screen, as a player's start does.
std::string FirstScene(const CommandLine& cl) {
  if (!cl.scene.empty()) return cl.scene;
  return cl.cracker ? scenes::kPlayArea : scenes::kLoading;
}

// What a start does before its first scene: selects the cracker asked for and, when the
// home screen is skipped, writes what it would have.
void PrepareFirstScene(fl::Engine& engine, const CommandLine& cl) {
  if (cl.cracker) Session(engine).StoreController.selectedItem = cl.cracker;
  if (FirstScene(cl) == scenes::kPlayArea) StandInForTheHomeScreen(engine);
}

// Writes the picture `--screenshot` asks for, read from the window when there is one; the
// exit status of a screenshot run.
int WriteScreenshot(fl::Engine& engine, const CommandLine& cl, fl::Window* window) {
  if (!window) return OffscreenShot(engine, cl);
  std::string error;
  if (!window->Capture(cl.screenshot, error)) {
    fl::Log::Error("screenshot not written: " + error);
    return 1;
  }
  fl::Log::Info("screenshot " + cl.screenshot + " (" + std::to_string(window->PixelWidth()) + "x" +
                std::to_string(window->PixelHeight()) + ") written");
  return 0;
}

// Plays the script in `cl.script`; 0 when every step passed, 2 when it does not parse.
int RunScript(const CommandLine& cl, fl::EngineOptions options) {
  // A folder opens as a stream with nothing in it, an empty script that would pass at once.
  std::error_code ec;
  const bool isFolder = std::filesystem::is_directory(cl.script, ec);
  std::ifstream in;
  if (!isFolder) in.open(cl.script);
  if (isFolder || !in) {
    std::fprintf(stderr, "fuselight: cannot read the script '%s'%s\n", cl.script.c_str(),
                 isFolder ? ": it is a folder" : "");
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  ParsedScript parsed = ParseScript(text.str());
  if (parsed.errorLine) {
    std::fprintf(stderr, "fuselight: %s: %s\n", cl.script.c_str(), parsed.error.c_str());
    return 2;
  }
  ThrowAwayFolder folder;
  if (options.dataDir.empty()) options.dataDir = folder.Path();
  ScriptSetup setup;
  setup.engine = options;
  setup.firstScene = FirstScene(cl);
  setup.beforeFirstScene = [&cl](fl::Engine& engine) { PrepareFirstScene(engine, cl); };
  setup.dt = cl.dt;
  if (cl.width) {
    setup.shotWidth = cl.width;
    setup.shotHeight = cl.height;
  }
  ScriptRunner runner(setup);
  if (!runner.Start()) return 1;
  bool passed = runner.RunAll(parsed.steps, [](const nlohmann::ordered_json& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
  });
  return passed ? 0 : 1;
}

// Pictures every cracker into `cl.gallery`; 1, with the reason, when it cannot be written.
int RunGallery(const CommandLine& cl, const fl::EngineOptions& options) {
  GalleryOptions gallery;
  gallery.engine = options;
  gallery.dt = cl.dt;
  gallery.log = [](const std::string& line) { fl::Log::Info(line); };
  std::string error;
  if (!WriteGallery(cl.gallery, gallery, error)) {
    std::fprintf(stderr, "fuselight: the gallery is not written: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Records cracker `cl.record`'s autoplayed turn as the clip `cl.recordFile`; 1, with the reason,
// when it is not written.
int RunRecord(const CommandLine& cl, uint32_t seed) {
  RecordOptions record;
  record.path = cl.recordFile;
  if (cl.width) {
    record.width = cl.width;
    record.height = cl.height;
  }
  record.slow = cl.slow;
  record.alsoPicture = false;  // a .gif asks for the picture
  record.seed = seed;
  RecordResult result = RecordTurn(AutoplayedTurn(cl.record), record);
  if (!result.ok) {
    std::fprintf(stderr, "fuselight: the clip is not written: %s\n", result.error.c_str());
    return 1;
  }
  for (const std::string& file : result.files) fl::Log::Info("record: " + file);
  return 0;
}

// What the run's online services are. A headless run is a test drive that repeats exactly:
// it reaches for the network only when told to (--online, --config-url).
OnlineSetup OnlineFor(const CommandLine& cl) {
  OnlineSetup online;
  online.enabled = true;
  online.configUrl = cl.configUrl;
  if (cl.net == CommandLine::Net::Offline)
    online.reachability = fl::Reachability::None;
  else if (cl.net == CommandLine::Net::Online)
    online.reachability = fl::Reachability::LocalNetwork;
  else if (cl.headless)
    online.reachability =
        cl.configUrl.empty() ? fl::Reachability::None : fl::Reachability::LocalNetwork;
  if (cl.adsFill >= 0.0) online.adsFill = cl.adsFill;
  for (const CommandLine::AdsFail& f : cl.adsFail) {
    AdFailureOverride o;
    fl::ParseAdFailure(f.what, o.failure);
    o.network = f.network;
    online.adsFail.push_back(o);
  }
  return online;
}

int RunGame(const CommandLine& cl) {
  const bool shooting = !cl.screenshot.empty();
  fl::EngineOptions options = GameOptions(OnlineFor(cl));
  if (!cl.headless) options.backend = std::make_shared<fl::SdlBackend>();
  // An autoplayed turn or a script is a test drive: it keeps its rupees in memory or in a
  // throw-away folder unless told where.
  const bool testDrive =
      cl.autoplay || cl.autoplayAll || !cl.gallery.empty() || !cl.script.empty() || cl.record;
  options.dataDir = !cl.dataDir.empty() ? cl.dataDir : testDrive ? "" : DefaultDataDir();
  if (options.dataDir.empty() && !testDrive) {
    fl::Log::Error(
        "no per-user data folder is available; progress will not be kept (use --data-dir)");
  }
  std::unique_ptr<fl::FolderLock> folderLock;
  if (!options.dataDir.empty()) {
    fl::FolderLock::Outcome outcome;
    std::string why;
    folderLock = fl::FolderLock::Take(options.dataDir, outcome, why);
    if (outcome == fl::FolderLock::Outcome::InUse) {
      std::string message =
          why + ". Close it first, or give this one a folder of its own " + "with --data-dir.";
      std::fprintf(stderr, "fuselight: %s\n", message.c_str());
      if (!cl.headless) fl::ShowStartFailure("Fuselight is already running", message);
      return 1;
    }
    if (outcome == fl::FolderLock::Outcome::Unavailable) fl::Log::Warning(why);
  }
  // For the kill tests: the game stops itself before its n-th write to the preference file.
  if (const char* n = std::getenv("FUSELIGHT_STOP_BEFORE_WRITE")) {
    options.prefs.stopBeforeWrite = std::atoi(n);
  }
  // Headless runs repeat exactly; a player's game draws fresh numbers each start.
  options.seed =
      cl.seed ? cl.seed
      : cl.headless
          ? 1u
          : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (!cl.script.empty()) return RunScript(cl, options);
  if (!cl.gallery.empty()) return RunGallery(cl, options);
  if (cl.record) return RunRecord(cl, options.seed);
  fl::Engine engine(options);
  // A player's start shows the loading screen at once and hears the sounds as they come;
  // a headless run renders each as it loads, so nothing in it waits on a worker's timing.
  if (!cl.headless) fl::SetClipRendering(engine, fl::ClipRendering::Background);
  std::unique_ptr<RunStats> stats = cl.stats ? std::make_unique<RunStats>(engine) : nullptr;
  // The statistics line comes last, whatever the run was.
  struct PrintAtExit {
    std::unique_ptr<RunStats>& stats;  // a run that printed them itself has let go of them
    ~PrintAtExit() {
      if (!stats) return;
      std::printf("%s\n", stats->JsonLine().c_str());
      std::fflush(stdout);
    }
  } printAtExit{stats};

  // The window comes before the scene, so that the scene starts with the real screen size.
  AutoQuality autoQuality;
  std::unique_ptr<fl::Window> window;
  if (!cl.headless) {
    fl::WindowOptions wo;
    wo.renderer = cl.renderer == CommandLine::RendererChoice::Software
                      ? fl::RendererChoice::Software
                  : cl.renderer == CommandLine::RendererChoice::Gpu ? fl::RendererChoice::Gpu
                                                                    : fl::RendererChoice::Auto;
    if (cl.width) {
      wo.width = cl.width;
      wo.height = cl.height;
    }
    std::string error;
    window = fl::Window::Open(engine, wo, error);
    if (!window && !shooting) {
      fl::Log::Error(error + "; run with --headless to play without a window");
      return 1;
    }
    if (!window) fl::Log::Warning(error + "; the screenshot is drawn offscreen");
    // With "Auto" quality the frames as the window shows them choose the level.
    if (window) {
      const double budget = 1.0 / window->RefreshRate();
      window->SetFrameObserver([&stats, &engine, &autoQuality, budget](const fl::FrameTimes& t) {
        const size_t changes = autoQuality.Changes().size();
        autoQuality.FrameShown(engine, t.update + t.draw + t.present, budget);
        if (!stats) return;
        stats->AddFrame(t.frame, t.update, t.draw, t.present, t.drawCalls);
        if (t.drawn) stats->Presented();
        if (autoQuality.Changes().size() != changes)
          stats->QualityChanged(autoQuality.Changes().back().frame,
                                DrawingQuality::Name(autoQuality.Changes().back().to));
      });
    }
  }

  if (cl.printConfig) {
    if (!engine.LoadSceneNow(scenes::kLoading)) return 1;
    std::printf("%s\n", SettleConfiguration(engine, cl.dt).dump().c_str());
    std::fflush(stdout);
    return 0;
  }
  if (cl.autoplayAll) return RunAutoplayAll(engine, cl, stats);

  if (cl.autoplay) {
    int status = RunAutoplay(engine, cl, window.get(), stats.get());
    // The turn as it ended: the well-done panel over the play area, once the count is done.
    int shot = shooting ? WriteScreenshot(engine, cl, window.get()) : 0;
    return status ? status : shot;
  }

  std::string first = FirstScene(cl);
  PrepareFirstScene(engine, cl);
  if (!engine.LoadSceneNow(first)) {
    fl::Log::Error("cannot start: the scene '" + first + "' could not be loaded");
    return 1;
  }

  if (shooting) {
    int64_t frames = cl.frames < 0 ? 1 : cl.frames;
    if (window) {
      window->RunFixed(frames, cl.dt);
    } else {
      fl::HeadlessDriver driver(engine, cl.dt);
      driver.Run(frames, [&] {
        if (stats) stats->FrameRan(engine.GetTime().frameCount);
        return false;
      });
    }
    return WriteScreenshot(engine, cl, window.get());
  }

  if (cl.headless) {
    fl::HeadlessDriver driver(engine, cl.dt);
    driver.Run(cl.frames < 0 ? 600 : cl.frames, [&] {
      if (stats) stats->FrameRan(engine.GetTime().frameCount);
      return false;
    });
    return 0;
  }
  window->Run(cl.frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Pictures and sounds come and go in blocks of hundreds of kilobytes, many made on the
  // worker threads. Left to itself the allocator raises its threshold for mapping such a block
  // on its own each time one is freed, and then keeps what the freed ones held: the game
  // held a third more memory than it used. Mapped, a freed block goes back at once.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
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
  int status = RunGame(*cl);
  fl::ShutDownDevice();
  return status;
}
