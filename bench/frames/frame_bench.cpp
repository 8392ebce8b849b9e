// fl_frame_bench: what a turn costs to show. Plays every playable cracker's turn with the
// autoplayer, drawing every frame with the software renderer offscreen (what a machine
// without a GPU pays), and prints per cracker the frame-time percentiles, the slowest
// frame, the busiest moment and how many pictures a frame had to rasterise at most, at
// each drawing quality the player can choose.
//
//   fl_frame_bench [--size WxH]... [--cracker N]... [--quality high|medium|low]... [--runs K]
//                  [--threads N] [--cpu] [--reduce-flashes] [--json] [--budget]
//
// Defaults: every playable cracker, at 540x960 and 1080x1920, at every quality (high, as
// shipped, first), one run, drawn on as many threads as the game draws with on this machine.
// Times are elapsed time per frame (what the player waits); --cpu measures the main thread's
// CPU time instead (what the frame costs whatever else the machine runs: with --threads 1,
// all of it). Either way "cpu" is the mean CPU time of every thread of the program per frame.
// With --runs K each figure is the median of K runs. --reduce-flashes plays the turns with the
// player's "Reduce flashes" on, to see what the gentler light costs.
// The scene's first picture (every texture of the play area made at once) is reported
// apart and left out of the percentiles.
//
// At the end it names every turn over the frame budget at high quality: at 540x960 a p99
// over 6 ms or any frame over 12 ms, at 1080x1920 a p99 over 16 ms. With --budget such a
// turn makes the exit status 1.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Autoplay.h"
#include "app/GameComponents.h"
#include "platform/base/FrameStats.h"
#include "platform/base/Log.h"
#include "platform/base/WorkCrew.h"
#include "platform/core/Engine.h"
#include "platform/device/Renderer.h"
#include "platform/device/Screenshot.h"
#include "platform/particles/ParticleSystems.h"
#include "state/CrackerCatalogue.h"
#include "state/DrawingQuality.h"
#include "state/ReduceFlashes.h"

namespace {

bool g_cpu = false;
bool g_reduceFlashes = false;  // the player's "Reduce flashes" on
int g_threads = 0;             // 0: as the game picks

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds on the chosen clock.
double Now() {
  if (!g_cpu)
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  return Seconds(CLOCK_THREAD_CPUTIME_ID);
}

struct Size {
  int width, height;
};

struct TurnFigures {
  bool finished = false;
  std::string kind;
  int64_t frames = 0;
  fl::Percentiles total, update, draw;
  int64_t slowest = -1;     // frames after the turn's first
  int64_t report = -1;      // frame of the completion report, from the turn's first
  double firstPicture = 0;  // ms
  double cpuPerFrame = 0;   // ms, every thread's
  int peakParticles = 0, peakDrawCalls = 0, mostRasterized = 0;
};

TurnFigures PlayTurn(int32_t cracker, Size size, DrawingQuality::Level quality) {
  TurnFigures f;
  fl::Engine engine(GameOptions());
  engine.Prefs().SetString("CurrentLighter", "Lighter1");
  engine.Prefs().SetString("CurrentBg", "1");
  DrawingQuality::Apply(engine, quality);
  ReduceFlashes::Choose(engine.Prefs(), g_reduceFlashes);
  fl::Screenshot shot(size.width, size.height);
  if (!shot.Ok()) {
    fl::Log::Error("fl_frame_bench: " + shot.Error());
    return f;
  }
  if (g_threads > 0) shot.GetRenderer().SetDrawingThreads(g_threads);
  double cpuFrom = 0;
  fl::FrameStats stats;
  auto* particles = engine.GetSystem<fl::ParticleSystems>();
  int64_t first = -1;
  double last = Now();
  AutoplayResult result = Autoplay(engine, cracker, 4000, 1.0f / 60.0f, [&](int64_t frame) {
    double drawn = Now();
    shot.Render(engine);
    shot.Prepare(engine);  // as the window does after every frame
    double done = Now();
    const fl::RenderStats& rs = shot.GetRenderer().Stats();
    if (first < 0) {
      first = frame;
      f.firstPicture = (done - last) * 1000.0;
      cpuFrom = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    } else {
      stats.AddFrame(frame - first, drawn - last, done - drawn, 0.0);
      stats.NoteLoad(particles ? static_cast<int>(particles->LiveParticles()) : 0, rs.drawCalls);
      f.mostRasterized = std::max(f.mostRasterized, rs.rasterized);
    }
    last = Now();
  });
  f.finished = result.finished;
  f.kind = result.report.value("kind", nlohmann::json()).is_string()
               ? result.report["kind"].get<std::string>()
               : "?";
  f.frames = static_cast<int64_t>(stats.Frames());
  if (f.frames > 0)
    f.cpuPerFrame = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuFrom) * 1000.0 / f.frames;
  f.total = stats.Of(fl::FrameStats::Phase::Total);
  f.update = stats.Of(fl::FrameStats::Phase::Update);
  f.draw = stats.Of(fl::FrameStats::Phase::Draw);
  f.slowest = stats.SlowestFrame();
  int64_t reportFrame = result.report.value("reportFrame", int64_t{-1});
  f.report = reportFrame >= 0 && first >= 0 ? reportFrame - first : -1;
  f.peakParticles = stats.PeakParticles();
  f.peakDrawCalls = stats.PeakDrawCalls();
  return f;
}

int Threads() {
  return g_threads > 0 ? g_threads : fl::WorkCrew::ForThisMachine();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The median of every figure over the runs; the slowest frame is the first run's.
TurnFigures MedianOf(const std::vector<TurnFigures>& runs) {
  TurnFigures m = runs.front();
  auto med = [&](auto get) {
    std::vector<double> v;
    for (const TurnFigures& r : runs) v.push_back(get(r));
    return Median(v);
  };
  auto percentiles = [&](auto get) {
    return fl::Percentiles{med([&](const TurnFigures& r) { return get(r).p50; }),
                           med([&](const TurnFigures& r) { return get(r).p95; }),
                           med([&](const TurnFigures& r) { return get(r).p99; }),
                           med([&](const TurnFigures& r) { return get(r).max; })};
  };
  m.total = percentiles([](const TurnFigures& r) { return r.total; });
  m.update = percentiles([](const TurnFigures& r) { return r.update; });
  m.draw = percentiles([](const TurnFigures& r) { return r.draw; });
  m.firstPicture = med([](const TurnFigures& r) { return r.firstPicture; });
  m.cpuPerFrame = med([](const TurnFigures& r) { return r.cpuPerFrame; });
  for (const TurnFigures& r : runs) {
    m.finished = m.finished && r.finished;
    m.mostRasterized = std::max(m.mostRasterized, r.mostRasterized);
  }
  return m;
}

nlohmann::json Json(const fl::Percentiles& p) {
  auto ms = [](double v) { return std::round(v * 1000.0) / 1000.0; };
  return {{"p50", ms(p.p50)}, {"p95", ms(p.p95)}, {"p99", ms(p.p99)}, {"max", ms(p.max)}};
}

// The frame budget of one picture size, at high quality; none for other sizes.
struct Budget {
  int width, height;
  double p99, max;  // ms; max < 0: no limit on the slowest frame
};
constexpr Budget kBudgets[] = {{540, 960, 6.0, 12.0}, {1080, 1920, 16.0, -1.0}};

// What is over the budget in `f` at `size`, or "".
std::string OverBudget(const TurnFigures& f, Size size) {
  for (const Budget& b : kBudgets) {
    if (b.width != size.width || b.height != size.height) continue;
    char line[160] = "";
    if (f.total.p99 > b.p99)
      std::snprintf(line, sizeof line, "p99 %.2f ms over %.0f", f.total.p99, b.p99);
    else if (b.max >= 0 && f.total.max > b.max)
      std::snprintf(line, sizeof line, "a frame of %.2f ms over %.0f", f.total.max, b.max);
    return line;
  }
  return "";
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: fl_frame_bench [--size WxH]... [--cracker N]... [--quality high|medium|low]...\n"
      "                      [--runs K] [--threads N] [--cpu] [--reduce-flashes] [--json] "
      "[--budget]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Size> sizes;
  std::vector<int32_t> crackers;
  std::vector<DrawingQuality::Level> qualities;
  int runs = 1;
  bool json = false, budget = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      Size s{};
      if (std::sscanf(argv[++i], "%dx%d", &s.width, &s.height) != 2 || s.width < 1 || s.height < 1)
        return Usage();
      sizes.push_back(s);
    } else if (a == "--cracker" && i + 1 < argc) {
      crackers.push_back(std::atoi(argv[++i]));
    } else if (a == "--quality" && i + 1 < argc) {
      std::string q = argv[++i];
      if (q == "high")
        qualities.push_back(DrawingQuality::Level::High);
      else if (q == "medium")
        qualities.push_back(DrawingQuality::Level::Medium);
      else if (q == "low")
        qualities.push_back(DrawingQuality::Level::Low);
      else
        return Usage();
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--threads" && i + 1 < argc) {
      g_threads = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--cpu") {
      g_cpu = true;
    } else if (a == "--reduce-flashes") {
      g_reduceFlashes = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--budget") {
      budget = true;
    } else {
      return Usage();
    }
  }
  fl::Log::SetQuiet(true);
  if (sizes.empty()) sizes = {{540, 960}, {1080, 1920}};
  if (qualities.empty())
    qualities = {DrawingQuality::Level::High, DrawingQuality::Level::Medium,
                 DrawingQuality::Level::Low};
  if (crackers.empty()) {
    fl::Engine engine(GameOptions());
    for (const CatalogueEntry& e : Catalogue(engine).Entries())
      if (e.playable) crackers.push_back(e.number);
  }

  bool allFinished = true;
  std::vector<std::string> over;
  for (Size size : sizes)
    for (DrawingQuality::Level quality : qualities) {
      const char* level = DrawingQuality::Name(quality);
      if (!json)
        std::printf(
            "\n%dx%d, %s quality, drawn on the CPU on %d thread(s), ms of %s per frame (update "
            "+ draw)\n"
            "cracker kind                   frames   p50    p95    p99    max | draw p99 "
            "upd p99 |  cpu | slowest (report) particles calls raster | first\n",
            size.width, size.height, level, Threads(),
            g_cpu ? "main-thread CPU time" : "elapsed time");
      for (int32_t cracker : crackers) {
        std::vector<TurnFigures> all;
        for (int r = 0; r < runs; ++r) all.push_back(PlayTurn(cracker, size, quality));
        TurnFigures f = MedianOf(all);
        allFinished = allFinished && f.finished;
        if (std::string why = OverBudget(f, size);
            quality == DrawingQuality::Level::High && !why.empty())
          over.push_back("cracker " + std::to_string(cracker) + " at " +
                         std::to_string(size.width) + "x" + std::to_string(size.height) + ": " +
                         why);
        if (json) {
          nlohmann::json line = {
              {"size", std::to_string(size.width) + "x" + std::to_string(size.height)},
              {"quality", level},
              {"cracker", cracker},
              {"kind", f.kind},
              {"finished", f.finished},
              {"frames", f.frames},
              {"total", Json(f.total)},
              {"update", Json(f.update)},
              {"draw", Json(f.draw)},
              {"slowestFrame", f.slowest},
              {"reportFrame", f.report},
              {"peakParticles", f.peakParticles},
              {"peakDrawCalls", f.peakDrawCalls},
              {"mostRasterizedInAFrame", f.mostRasterized},
              {"firstPictureMs", std::round(f.firstPicture * 1000.0) / 1000.0},
              {"cpuPerFrameMs", std::round(f.cpuPerFrame * 1000.0) / 1000.0},
              {"threads", Threads()},
              {"clock", g_cpu ? "main-thread CPU" : "elapsed"},
              {"runs", runs}};
          std::printf("%s\n", line.dump().c_str());
        } else {
          std::printf(
              "%7d %-22s %6lld %6.2f %6.2f %6.2f %6.2f | %8.2f %7.2f | %4.1f | %7lld (%6lld) %9d "
              "%5d %6d | %6.1f%s\n",
              cracker, f.kind.c_str(), static_cast<long long>(f.frames), f.total.p50, f.total.p95,
              f.total.p99, f.total.max, f.draw.p99, f.update.p99, f.cpuPerFrame,
              static_cast<long long>(f.slowest), static_cast<long long>(f.report), f.peakParticles,
              f.peakDrawCalls, f.mostRasterized, f.firstPicture,
              f.finished ? "" : "  (turn did not finish)");
        }
        std::fflush(stdout);
      }
    }
  if (!json) {
    std::printf(over.empty() ? "\nevery turn within the frame budget\n"
                             : "\nover the frame budget at high quality:\n");
    for (const std::string& line : over) std::printf("  %s\n", line.c_str());
  }
  return allFinished && !(budget && !over.empty()) ? 0 : 1;
}
