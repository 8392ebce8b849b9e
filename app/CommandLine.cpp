/*
 * Turns the program's arguments into settings, or into one sentence saying why they cannot be
 * used. It works in two passes. The first walks the arguments left to right, checks each value on
 * its own and notes which options were typed. The second looks at the combination, and needs the
 * headless setting already settled, because many of its rules ask whether the run opens a window.
 * The first problem found ends the work, so a bad value is reported before a contradiction between
 * options.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>

namespace {

// Accepts `text` only if the whole of it is one number. std::from_chars takes no leading space or
// plus sign and ignores the locale, so " 5" and "+5" fail, as does an empty text. For
// floating-point types it does read "nan" and "inf", so callers have to refuse those themselves.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // Both tests count: for "60s" the conversion succeeds with 60, and only `ptr`, left at the "s",
  // shows that something follows.
  return ec == std::errc() && ptr == end;
}

constexpr float kMinDt = 0.001f;  // a thousand frames a second: an hour's step is 3.6M frames

// Why `cl` cannot run as given: an option that the others leave without a say in the run,
// which would otherwise be dropped without a word; empty when every option counts.
std::string Clash(const CommandLine& cl, const std::set<std::string_view>& given) {
  // Asks whether the option was typed, not what its setting is. An option given with its default
  // value, such as --slow 1, therefore still counts as given.
  auto has = [&](std::string_view option) { return given.count(option) > 0; };
  const bool script = has("--script"), autoplay = has("--autoplay");
  // False also when a mode such as --autoplay or --script turned headless on by itself;
  // --in-window has already turned it off again by now.
  const bool window = !cl.headless, shot = has("--screenshot");
  if (script && autoplay) return "--autoplay and --script are two ways to play; give one of them";
  const bool all = has("--autoplay-all"), gallery = has("--gallery");
  for (std::string_view other : {"--autoplay", "--script", "--cracker", "--scene", "--screenshot",
                                 "--in-window", "--gallery"}) {
    if (all && has(other))
      return "--autoplay-all plays every cracker in the play area; leave out " + std::string(other);
  }
  // --autoplay-all is not in this list because the loop above has already refused the pair. Unlike
  // that mode, this one refuses --frames and --stats too.
  for (std::string_view other : {"--autoplay", "--script", "--cracker", "--scene", "--screenshot",
                                 "--in-window", "--frames", "--stats"}) {
    if (gallery && has(other))
      return "--gallery plays every cracker and pictures it; leave out " + std::string(other);
  }
  // --size, --seed and --slow are absent from the list because they can accompany a recording. A
  // new option that makes no sense with a clip has to be added here, or it is accepted without a
  // word.
  if (has("--record")) {
    for (std::string_view other :
         {"--autoplay", "--autoplay-all", "--script", "--gallery", "--cracker", "--scene",
          "--screenshot", "--in-window", "--frames", "--dt", "--stats", "--double"}) {
      if (has(other))
        return "--record plays cracker N's turn into a clip; leave out " + std::string(other);
    }
    // Holds for .gif as well as .webm: 541x960 is refused because 541 % 2 is 1.
    if (cl.width % 2 || cl.height % 2) return "--record needs a --size of even width and height";
  }
  if (has("--slow") && !has("--record")) return "--slow goes with --record";
  if (script && shot) return "--script takes its pictures with steps ('screenshot FILE')";
  if (script && has("--frames"))
    return "--script plays as many frames as its steps take; leave out --frames";
  if (script && has("--stats")) return "--stats measures a run, a turn or a window, not a --script";
  if (autoplay && has("--cracker")) return "--autoplay N plays cracker N; leave out --cracker";
  if (autoplay && has("--scene")) return "--autoplay plays in the play area; leave out --scene";
  if (has("--in-window") && !autoplay) return "--in-window goes with --autoplay";
  // Has to ask for the typed option, since --in-window has already set cl.headless to false and
  // the contradiction no longer shows there.
  if (has("--in-window") && has("--headless"))
    return "--in-window shows the turn in a window, and --headless opens none";
  if (has("--renderer") && !window)
    return "--renderer chooses how a window draws, and this run opens none";
  // A turn shown by --autoplay with --in-window has a window and may still set --dt, hence the
  // test for autoplay beside the one for the window.
  if (has("--dt") && window && !autoplay && !shot)
    return "--dt sets the frame time of a headless run, a screenshot or a turn; a window plays "
           "in real time";
  // cl.net keeps just the later of the two, so the typed options are the one place where the
  // conflict can be seen.
  if (has("--offline") && has("--online")) return "--offline and --online contradict each other";
  if (has("--double") && !autoplay) return "--double goes with --autoplay";
  if (cl.printConfig && !cl.headless) return "--print-config goes with --headless";
  // The check above lets these through, because --autoplay and --script make the run headless by
  // themselves.
  if (cl.printConfig && (autoplay || script || shot))
    return "--print-config prints the configuration and plays nothing; leave out --autoplay, "
           "--script and --screenshot";
  if (has("--config-url") && has("--offline"))
    return "--config-url asks for the network and --offline forbids it";
  // With --autoplay 5 --size 540x960 nothing is drawn, so it is refused; adding --screenshot or
  // --in-window gives the size a use and it passes.
  if (has("--size") && !window && !shot && !script && !has("--record"))
    return "--size sets the size of a window or a picture, and this run has neither";
  return "";
}

}  // namespace

// The limits in this text (crackers 1 to 78, --dt from 0.001 to 1, the --slow factors) are written
// by hand and are not taken from the checks in Parse, so a change to one needs the same change in
// the other.
std::string CommandLine::Usage() {
  return "usage: fuselight [options]\n"
         "  --headless          run without a window or sound, at a fixed frame time\n"
         "  --frames N          stop after N frames (headless default 600)\n"
         "  --dt S              seconds per headless frame, 0.001 to 1 (default 0.016666)\n"
         "  --data-dir DIR      keep the player's data in DIR\n"
         "  --scene NAME        start in scene NAME\n"
         "  --seed N            seed the random numbers, from 1 (headless default 1, else the\n"
         "                      clock)\n"
         "  --screenshot FILE   after the frames (default 1), or the turn of --autoplay, write\n"
         "                      the picture to FILE (PNG)\n"
         "  --size WxH          window size (default 540x960) or, headless, screenshot size\n"
         "                      (default 1080x1920)\n"
         "  --cracker N         start the play area on cracker N (1-78), a script's first\n"
         "                      start too\n"
         "  --autoplay N        headless: play one turn on cracker N and print a JSON report\n"
         "                      (its data stays in memory unless --data-dir is given)\n"
         "  --autoplay-all      headless: play crackers 1 to 78 in turn in one run, one JSON\n"
         "                      line each, then 'N passed, M failed'; exit 0 when all passed\n"
         "  --gallery DIR       headless: write DIR/<number>.png, each cracker at the height\n"
         "                      of its show, and DIR/contact-sheet.png with all of them\n"
         "  --script FILE       headless: play the steps in FILE, one JSON line per step\n"
         "                      (its data is thrown away unless --data-dir is given)\n"
         "  --in-window         with --autoplay: show the turn in a window, in real time\n"
         "  --stats             at exit print one JSON line: frame times (update, draw,\n"
         "                      present), the slowest frame, peak particles, draw calls\n"
         "                      and resident memory\n"
         "  --renderer R        software or gpu (default: gpu unless the only one is a CPU\n"
         "                      rasteriser)\n"
         "  --config-url URL    fetch the remote configuration from URL (http or https)\n"
         "                      instead of the deployment's address\n"
         "  --offline           run as without internet (no configuration, no ads)\n"
         "  --online            run as with internet (headless runs are offline unless\n"
         "                      given this or --config-url)\n"
         "  --record N FILE     headless: cracker N's autoplayed turn as a clip, FILE.webm\n"
         "                      (VP9 and Opus, 30 frames a second, --size default 540x960)\n"
         "                      or FILE.gif (a small looping picture)\n"
         "  --slow F            with --record: slowed F times, 1, 2 or 4, the sound with it\n"
         "  --print-config      with --headless: settle the configuration as a start does and\n"
         "                      print it as one JSON object\n"
         "  --double            with --autoplay: press Double after the turn and watch the\n"
         "                      rewarded ad to its end\n"
         "  --ads-fill RATE     share of simulated ad loads that get an ad, 0 to 1\n"
         "  --ads-fail W[,N]    make simulated ads fail: W load, show or skip; N first or\n"
         "                      second (default both); may be given more than once\n"
         "  --verbose           print verbose log lines\n"
         "  --help              show this text\n";
}

// On failure returns nullopt with the reason in `error`. A repeated option keeps its last value,
// except --ads-fail, which collects them. A bad value met before --help still fails the line:
// "--frames x --help" gives the error, not the help.
std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args,
                                              std::string& error) {
  CommandLine cl;
  // The views point into the strings of `args`, which outlive this call's use of them; a view of a
  // temporary string would dangle.
  std::set<std::string_view> given;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    given.insert(a);
    // Takes the next argument whatever it looks like and moves `i` past it, so it is never read as
    // an option or noted as given. In "--script --stats", "--stats" becomes the file name.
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
    } else if (a == "--autoplay-all") {
      cl.autoplayAll = true;
      cl.headless = true;
    } else if (a == "--gallery") {
      if (!value(cl.gallery)) return std::nullopt;
      // A shell can pass an empty argument, which value() accepts, so names are tested for
      // emptiness separately.
      if (cl.gallery.empty()) {
        error = "--gallery needs the name of a folder";
        return std::nullopt;
      }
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
    } else if (a == "--offline") {
      cl.net = Net::Offline;
    } else if (a == "--online") {
      cl.net = Net::Online;
    } else if (a == "--print-config") {
      cl.printConfig = true;
    } else if (a == "--double") {
      cl.doubled = true;
    } else if (a == "--config-url") {
      if (!value(cl.configUrl)) return std::nullopt;
      if (!cl.configUrl.starts_with("http://") && !cl.configUrl.starts_with("https://")) {
        error = "--config-url needs an http:// or https:// address, not '" + cl.configUrl + "'";
        return std::nullopt;
      }
    } else if (a == "--ads-fill") {
      if (!value(v)) return std::nullopt;
      // The range is written as a negated "inside" test because comparisons with NaN are false:
      // "nan" fails it, while "below 0 or above 1" would let it through.
      if (!ParseNumber(v, cl.adsFill) || !(cl.adsFill >= 0.0 && cl.adsFill <= 1.0)) {
        error = "--ads-fill needs a share from 0 to 1, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--ads-fail") {
      if (!value(v)) return std::nullopt;
      AdsFail fail;
      // "show,second" splits into "show" and network 2. Without a comma, substr(0, npos) takes the
      // whole text. "load," leaves an empty network and counts the same as "load";
      // "load,first,second" is refused, since everything after the first comma has to match.
      size_t comma = v.find(',');
      fail.what = v.substr(0, comma);
      std::string network = comma == std::string::npos ? "" : v.substr(comma + 1);
      bool ok = fail.what == "load" || fail.what == "show" || fail.what == "skip";
      if (network == "first")
        fail.network = 1;
      else if (network == "second")
        fail.network = 2;
      else if (!network.empty())
        ok = false;
      if (!ok) {
        error = "--ads-fail needs load, show or skip, then optionally ,first or ,second, not '" +
                v + "'";
        return std::nullopt;
      }
      cl.adsFail.push_back(fail);
    } else if (a == "--verbose") {
      cl.verbose = true;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      if (!ParseNumber(v, cl.frames) || cl.frames < 0) {
        error = "--frames needs a whole number of frames, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--dt") {
      if (!value(v)) return std::nullopt;
      // Both range comparisons are false for NaN, so isfinite is what keeps "nan" out.
      if (!ParseNumber(v, cl.dt) || !std::isfinite(cl.dt) || cl.dt < kMinDt || cl.dt > 1.0f) {
        error = "--dt needs seconds from 0.001 to 1, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      // 0 stands for no seed at all (the clock's, or a headless run's 1).
      if (!ParseNumber(v, cl.seed) || cl.seed == 0) {
        error = "--seed needs a whole number from 1 to 4294967295, not '" + v + "'";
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
      // The npos test must come first: without an "x", npos + 1 wraps to 0 and the height would be
      // read from the whole text. "1x2x3" fails because "2x3" is not a whole number.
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
      if (!ParseNumber(v, n) || n < 1 || n > 78) {
        error = a + " needs a cracker number from 1 to 78, not '" + v + "'";
        return std::nullopt;
      }
      (a == "--cracker" ? cl.cracker : cl.autoplay) = n;
      // --cracker shares the check but leaves the choice of window alone, as it only picks what
      // the play area starts on.
      if (a == "--autoplay") cl.headless = true;
    } else if (a == "--record") {
      // The order of the two calls is the order on the command line, number then file; && also
      // stops at the first one missing.
      if (!value(v) || !value(cl.recordFile)) return std::nullopt;
      if (!ParseNumber(v, cl.record) || cl.record < 1 || cl.record > 78) {
        error = "--record needs a cracker number from 1 to 78, not '" + v + "'";
        return std::nullopt;
      }
      // The comparison is case-sensitive, so "clip.WEBM" is refused.
      if (!cl.recordFile.ends_with(".webm") && !cl.recordFile.ends_with(".gif")) {
        error = "--record writes a .webm or a .gif file, not '" + cl.recordFile + "'";
        return std::nullopt;
      }
      cl.headless = true;
    } else if (a == "--slow") {
      if (!value(v)) return std::nullopt;
      if (v != "1" && v != "2" && v != "4") {
        error = "--slow needs 1, 2 or 4, not '" + v + "'";
        return std::nullopt;
      }
      // The text is known to be a single digit here, so '4' - '0' gives 4. Allowing a factor such
      // as 10 or 1.5 would need a real conversion.
      cl.slow = static_cast<float>(v[0] - '0');
    } else if (a == "--script") {
      if (!value(cl.script)) return std::nullopt;
      if (cl.script.empty()) {
        error = "--script needs the name of a script file";
        return std::nullopt;
      }
      cl.headless = true;
    } else if (a == "--data-dir") {
      if (!value(cl.dataDir)) return std::nullopt;
      // Empty would mean the player's own folder, the one place a test run must not touch.
      if (cl.dataDir.empty()) {
        error = "--data-dir needs the name of a folder";
        return std::nullopt;
      }
    } else if (a == "--scene") {
      if (!value(cl.scene)) return std::nullopt;
      if (cl.scene.empty()) {
        error = "--scene needs the name of a scene";
        return std::nullopt;
      }
    } else {
      // Stray words land here too, and so does "--frames=60", since a value has to be an argument
      // of its own.
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  // Done after the loop so that the order of options does not matter: in "--in-window --autoplay
  // 5" the later option turns headless on again. It must also come before Clash, which reads the
  // result.
  if (cl.inWindow) cl.headless = false;
  if (cl.help) return cl;  // whatever else the line asks for, --help shows the options
  error = Clash(cl, given);
  if (!error.empty()) return std::nullopt;
  return cl;
}
