#pragma once
// The options `fuselight` understands. Anything else is a usage error (exit code 2), and so
// is an option that the others leave without a say (`--frames` with `--script`).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
  bool headless = false;
  int64_t frames = -1;  // -1: until the game quits (windowed), 600 headless
  float dt = 1.0f / 60.0f;
  std::string dataDir;     // empty: none given (the per-user data folder)
  std::string scene;       // empty: the game's first scene
  uint32_t seed = 0;       // 0: none given (the clock's; headless, 1)
  std::string screenshot;  // after the frames, write the picture to this PNG file
  int width = 0;           // --size WxH; 0: a 540x960 window, a 1080x1920 screenshot
  int height = 0;
  int32_t cracker = 0;       // --cracker N: start the play area on cracker N
  int32_t autoplay = 0;      // --autoplay N: play one turn on cracker N headless, report as JSON
  bool autoplayAll = false;  // --autoplay-all: every number in turn in one run, headless
  std::string gallery;       // --gallery DIR: a picture of every cracker's show, and a sheet
  std::string script;        // --script FILE: play the session FILE describes, headless
  int32_t record = 0;        // --record N FILE: cracker N's autoplayed turn as a clip
  std::string recordFile;    // FILE.webm (VP9 and Opus) or FILE.gif (a looping picture)
  float slow = 1.0f;         // --slow F: the clip slowed 1, 2 or 4 times
  bool inWindow = false;     // --in-window: an autoplayed turn is shown in a window, in real time
  bool stats = false;        // --stats: one JSON line of frame times and peaks at exit
  enum class RendererChoice { Auto, Software, Gpu } renderer = RendererChoice::Auto;
  bool verbose = false;
  bool help = false;
  // The online services (README: Online services).
  std::string configUrl;  // --config-url URL: the remote configuration's address
  enum class Net { Auto, Offline, Online } net = Net::Auto;  // --offline, --online
  bool printConfig = false;  // --print-config: settle the configuration, print it, exit
  bool doubled = false;      // --double: with --autoplay, press Double and watch the ad
  double adsFill = -1.0;     // --ads-fill RATE; below 0: not given
  struct AdsFail {
    std::string what;  // load, show or skip
    int network = 0;   // 0 both, 1 first, 2 second
  };
  std::vector<AdsFail> adsFail;  // --ads-fail WHAT[,NETWORK], as often as given

  // Parses argv; on a bad option returns nullopt and puts a one-line reason in `error`.
  static std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& error);
  static std::string Usage();
};
