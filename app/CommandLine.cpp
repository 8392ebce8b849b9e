/*
 * Turns the argument list into a CommandLine value, or into nullopt with a one-line reason. Parse
 * walks the list once from left to right; an option that takes a value pulls in the next argument
 * and moves the shared index past it. Number texts go through ParseNumber, and each option then
 * checks its own range. The rules that tie --in-window to other options wait until the loop is
 * over, so they hold in whatever order the options come. A repeated option with a value keeps the
 * last one given.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace {

// True only when the whole text is one number: "12x" stops at the x, so ptr is not the end and the
// text is refused, as are an empty text and a leading space or plus sign. `out` may already hold
// 12 by then, so a caller must drop it on false.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

// The ranges and defaults are typed out by hand here, so a change in Parse, such as the 1 to 78
// limit on crackers, needs the same change in this text.
std::string CommandLine::Usage() {
  return "usage: fuselight [options]\n"
         "  --headless          run without a window or sound, at a fixed frame time\n"
         "  --frames N          stop after N frames (headless default 600)\n"
         "  --dt S              seconds per headless frame (default 0.016666)\n"
         "  --data-dir DIR      keep the player's data in DIR\n"
         "  --scene NAME        start in scene NAME\n"
         "  --seed N            seed the random numbers (headless default 1, else the clock)\n"
         "  --screenshot FILE   after the frames (default 1) write the picture to FILE (PNG)\n"
         "  --size WxH          window size (default 540x960) or, headless, screenshot size\n"
         "                      (default 1080x1920)\n"
         "  --cracker N         start the play area on cracker N (1-78)\n"
         "  --autoplay N        headless: play one turn on cracker N and print a JSON report\n"
         "                      (its data stays in memory unless --data-dir is given)\n"
         "  --script FILE       headless: play the steps in FILE, one JSON line per step\n"
         "                      (its data is thrown away unless --data-dir is given)\n"
         "  --in-window         with --autoplay: show the turn in a window, in real time\n"
         "  --stats             at exit print one JSON line: frame times (update, draw,\n"
         "                      present), the slowest frame, peak particles, draw calls\n"
         "                      and resident memory\n"
         "  --renderer R        software or gpu (default: gpu unless the only one is a CPU\n"
         "                      rasteriser)\n"
         "  --verbose           print verbose log lines\n"
         "  --help              show this text\n";
}

std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args,
                                              std::string& error) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Captures the loop index by reference: ++i both fetches the value and keeps the loop from
    // reading it as an option. The next argument is taken whatever it looks like, so "--scene
    // --stats" names a scene "--stats".
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      cl.headless = true;
    } else if (a == "--stats") {
      cl.stats = true;
    } else if (a == "--in-window") {
      cl.inWindow = true;
    } else if (a == "--renderer") {
      if (!value(v)) return std::nullopt;
      if (v != "software" && v != "gpu") {
        error = "--renderer needs software or gpu, not '" + v + "'";
        return std::nullopt;
      }
      cl.renderer = v == "gpu" ? RendererChoice::Gpu : RendererChoice::Software;
    } else if (a == "--verbose") {
      cl.verbose = true;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later in the list still ends in an error.
      cl.help = true;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      // Negative counts are refused because -1 stands for "not given"; 0 is allowed.
      if (!ParseNumber(v, cl.frames) || cl.frames < 0) {
        error = "--frames needs a whole number of frames, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--dt") {
      if (!value(v)) return std::nullopt;
      // from_chars accepts "inf" and "nan" for a float, and a NaN would slip through both
      // comparisons, hence isfinite. Exactly 1 is allowed, 0 is not.
      if (!ParseNumber(v, cl.dt) || !std::isfinite(cl.dt) || cl.dt <= 0.0f || cl.dt > 1.0f) {
        error = "--dt needs seconds between 0 and 1, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      // The seed is unsigned, so "-1" does not parse. An explicit 0 is the same as giving no seed.
      if (!ParseNumber(v, cl.seed)) {
        error = "--seed needs a whole number, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--screenshot") {
      if (!value(cl.screenshot)) return std::nullopt;
      if (cl.screenshot.empty()) {
        error = "--screenshot needs the name of a PNG file";
        return std::nullopt;
      }
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      size_t x = v.find('x');
      // "540x960" splits at index 3 into "540" and "960". The chain stops at the first failure,
      // and "540x960x2" fails because "960x2" is not wholly a number.
      bool ok = x != std::string::npos && ParseNumber(v.substr(0, x), cl.width) &&
                ParseNumber(v.substr(x + 1), cl.height) && cl.width >= 1 && cl.height >= 1 &&
                cl.width <= 16384 && cl.height <= 16384;
      if (!ok) {
        error = "--size needs WIDTHxHEIGHT in pixels, like 540x960, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--cracker" || a == "--autoplay") {
      if (!value(v)) return std::nullopt;
      int32_t n = 0;
      // One check serves both options. Starting at 1 leaves 0 free to mean "not given", which the
      // --in-window test below relies on.
      if (!ParseNumber(v, n) || n < 1 || n > 78) {
        error = a + " needs a cracker number from 1 to 78, not '" + v + "'";
        return std::nullopt;
      }
      (a == "--cracker" ? cl.cracker : cl.autoplay) = n;
      if (a == "--autoplay") cl.headless = true;
    } else if (a == "--script") {
      if (!value(cl.script)) return std::nullopt;
      if (cl.script.empty()) {
        error = "--script needs the name of a script file";
        return std::nullopt;
      }
      cl.headless = true;
    } else if (a == "--data-dir") {
      // An empty value passes and means the same as leaving the option out.
      if (!value(cl.dataDir)) return std::nullopt;
    } else if (a == "--scene") {
      if (!value(cl.scene)) return std::nullopt;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  if (cl.inWindow && !cl.autoplay) {
    error = "--in-window goes with --autoplay";
    return std::nullopt;
  }
  // Undoes the headless flag that --autoplay set, and also one set by --headless or --script.
  if (cl.inWindow) cl.headless = false;
  return cl;
}
