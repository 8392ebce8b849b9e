/*
 * Turns one parsed JSON recipe into a checked Recipe for one take, or into one error with the file
 * and field path. ParseRecipe makes a Parser, whose readers walk the JSON from the top down, each
 * handing its path to the next, and return false up the whole chain at the first fault. Clip-wide
 * values are read before the layers, because ranges, default times and seeds in a layer depend on
 * them. Once all layers are in, a take above 0 is varied in place, and only then is the rendering
 * work added up against its limit.
 */
#include "platform/audio/SynthRecipe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <sstream>

#include "platform/audio/SynthSignal.h"

namespace fl::synth {
namespace {

using nlohmann::json;

// ---------------------------------------------------------------------------------------------
// Reading a recipe. Each reader stops at the first fault and leaves one message.

std::string Join(const std::string& path, std::string_view key) {
  // Top-level fields come with an empty path and get no leading dot, so errors read "duration" and
  // not ".duration".
  if (path.empty()) return std::string(key);
  return path + "." + std::string(key);
}

// Indices are zero-based, as in the array: the third layer is "layers[2]".
std::string Index(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

// %g drops trailing zeros, so a limit of 60.0 reads "60" in a message, but it keeps only six
// significant digits: 4294967295 reads "4.29497e+09".
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// What a recipe may make the start render, in seconds of single voices at 44.1 kHz: the music
// loop, the biggest of the shipped set, needs about 540.
constexpr double kMaxVoiceSeconds = 3000.0;
// The longest clip, in seconds (the music loop has 32).
constexpr double kMaxDuration = 60.0;

// Both ends are allowed values unless loOpen is set. It is set where zero would make no sense,
// such as a duration or a frequency.
struct Range {
  double lo;
  double hi;
  bool loOpen = false;  // lo itself not allowed
};

// Holds the state of a single parse. The first error sticks and is never cleared, so each recipe
// and each take needs a new Parser. Readers return true for "fine or absent" and false for "error
// recorded", which lets them be chained with && and ||.
class Parser {
 public:
  explicit Parser(std::string_view file) : file_(file) {}
  const DocError& Error() const { return error_; }

  // Always returns false, so a reader can report and leave in one statement. Only the first
  // message is kept: a later failure on the way out cannot replace the one nearest the cause.
  bool Fail(const std::string& path, const std::string& message) {
    if (error_.message.empty()) error_ = {file_, "", path, message};
    return false;
  }

  // Turns a misspelt optional field into an error instead of a silently used default. A new field
  // must therefore be added to the list passed here as well as read, or recipes using it are
  // refused.
  bool Object(const json& j, const std::string& path,
              std::initializer_list<std::string_view> allowed) {
    if (!j.is_object()) return Fail(path, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        return Fail(Join(path, it.key()), "unknown field");
    }
    return true;
  }

  // Works on the double from the JSON, before it is narrowed to float, so the limits are compared
  // with what the recipe says.
  bool CheckRange(const std::string& path, double v, Range r) {
    const bool low = r.loOpen ? v <= r.lo : v < r.lo;
    if (low || v > r.hi) {
      if (r.loOpen && r.hi >= 1e9) return Fail(path, "must be greater than " + Num(r.lo));
      return Fail(path, std::string("must be ") + (r.loOpen ? "greater than " : "from ") +
                            Num(r.lo) + (r.loOpen ? " and at most " : " to ") + Num(r.hi));
    }
    return true;
  }

  // Absent optional fields leave `out` untouched.
  bool Number(const json& obj, const std::string& path, const char* key, float& out, Range r,
              bool required = false) {
    const auto it = obj.find(key);
    const std::string p = Join(path, key);
    // An absent optional field counts as success and leaves `out` as it was, so the default is
    // whatever the caller had stored there.
    if (it == obj.end()) return required ? Fail(p, "missing (required)") : true;
    if (!it->is_number()) return Fail(p, "expected a number");
    const double v = it->get<double>();
    if (!CheckRange(p, v, r)) return false;
    out = static_cast<float>(v);
    return true;
  }

  bool Integer(const json& obj, const std::string& path, const char* key, int64_t& out, Range r) {
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    const std::string p = Join(path, key);
    // JSON numbers written with a fraction or exponent are stored as floating point, so 2.0 is
    // refused here although its value is whole.
    if (!it->is_number_integer()) return Fail(p, "expected an integer");
    const int64_t v = it->get<int64_t>();
    if (!CheckRange(p, static_cast<double>(v), r)) return false;
    out = v;
    return true;
  }

  // Gives the position of the matching name in `names`. Callers cast that position to an enum or
  // compare it with a number, so the order of the names is part of the contract: moving one
  // silently changes its meaning.
  bool Choice(const json& obj, const std::string& path, const char* key, const char* what,
              std::initializer_list<const char*> names, int& out, bool required = false) {
    const auto it = obj.find(key);
    const std::string p = Join(path, key);
    if (it == obj.end()) return required ? Fail(p, "missing (required)") : true;
    if (!it->is_string()) return Fail(p, "expected a string");
    const std::string v = it->get<std::string>();
    int i = 0;
    std::string list;
    for (const char* n : names) {
      if (v == n) {
        out = i;
        return true;
      }
      // The list grows while names fail to match, so by the time the loop runs out it holds all of
      // them for the message.
      list += (i ? ", " : "") + std::string(n);
      ++i;
    }
    return Fail(p, "unknown " + std::string(what) + " \"" + v + "\" (expected " + list + ")");
  }

  // Checks the type only; the text itself is not kept.
  bool Text(const json& obj, const std::string& path, const char* key) {
    const auto it = obj.find(key);
    if (it != obj.end() && !it->is_string()) return Fail(Join(path, key), "expected a string");
    return true;
  }

  // number | {from, to, time?, delay?, curve?} | {points: [[t, v], ...], curve?}
  bool ReadSweep(const json& obj, const std::string& path, const char* key, Sweep& out, Range r,
                 bool expByDefault, bool required = false) {
    const auto it = obj.find(key);
    const std::string p = Join(path, key);
    if (it == obj.end()) return required ? Fail(p, "missing (required)") : true;
    const json& j = *it;
    if (j.is_number()) {
      const double v = j.get<double>();
      if (!CheckRange(p, v, r)) return false;
      out = Sweep::Constant(static_cast<float>(v));
      return true;
    }
    if (!j.is_object()) return Fail(p, "expected a number or a sweep {from, to, time}");
    // Built in a local and moved to `out` at the very end, so a faulty sweep leaves the caller's
    // default intact.
    Sweep s;
    int curve = expByDefault ? 1 : 0;
    // Read before the allowed fields are checked because both object forms share it. The caller's
    // default curve stays in place when the field is absent.
    if (!Choice(j, p, "curve", "curve", {"lin", "exp"}, curve)) return false;
    s.exp = curve == 1;
    std::vector<double> values;
    // The presence of "points" alone decides the form. Mixing it with "from" or "to" then fails as
    // an unknown field.
    if (j.contains("points")) {
      if (!Object(j, p, {"points", "curve"})) return false;
      const json& pts = j["points"];
      const std::string pp = Join(p, "points");
      if (!pts.is_array() || pts.empty()) return Fail(pp, "expected an array of [time, value]");
      for (size_t i = 0; i < pts.size(); ++i) {
        const std::string ip = Index(pp, i);
        const json& pt = pts[i];
        if (!pt.is_array() || pt.size() != 2 || !pt[0].is_number() || !pt[1].is_number())
          return Fail(ip, "expected [time, value]");
        const double t = pt[0].get<double>();
        if (t < 0.0 || (!s.times.empty() && t < s.times.back()))
          return Fail(ip, "times must start at 0 or later and must not decrease");
        if (!CheckRange(ip, pt[1].get<double>(), r)) return false;
        s.times.push_back(static_cast<float>(t));
        values.push_back(pt[1].get<double>());
      }
    } else {
      if (!Object(j, p, {"from", "to", "time", "delay", "curve"})) return false;
      float from = 0.0f;
      float to = 0.0f;
      // A time in the recipe must be above 0, so a negative value can stand for "not given".
      float time = -1.0f;
      float delay = 0.0f;
      if (!Number(j, p, "from", from, r, true) || !Number(j, p, "to", to, r, true) ||
          !Number(j, p, "time", time, {0.0, 600.0, true}) ||
          !Number(j, p, "delay", delay, {0.0, 600.0}))
        return false;
      // Without a time the two keys sit at 0 and 1 as fractions of the voice. A delay in seconds
      // has no place on that scale, hence the error.
      if (time < 0.0f) {
        if (j.contains("delay")) return Fail(Join(p, "delay"), "needs a time");
        s.relative = true;
        s.times = {0.0f, 1.0f};
      } else {
        // These keys are in seconds: delay 0.1 with time 0.4 puts `from` at 0.1 and `to` at 0.5.
        s.times = {delay, delay + time};
      }
      values = {from, to};
    }
    // Exp sweeps are stored as base-2 logarithms, so 440 becomes about 8.78 and 880 about 9.78,
    // and a straight line between them moves by equal ratios in equal times. Zero has no logarithm
    // and is refused, even where the range itself allows it. Code that changes the values later
    // must respect this, as Scale does.
    for (double v : values) {
      if (s.exp && v <= 0.0) return Fail(p, "an exp curve needs values greater than 0");
      s.values.push_back(static_cast<float>(s.exp ? Log2d(v) : v));
    }
    out = std::move(s);
    return true;
  }

  // Once the object is there, rate and depth are both required. The unit of depth is the caller's,
  // which also sets its limit: 24 semitones for vibrato, 8 octaves for a filter, 1 as a full
  // tremolo.
  bool ReadLfo(const json& obj, const std::string& path, const char* key, Lfo& out,
               double maxDepth) {
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    const std::string p = Join(path, key);
    if (!Object(*it, p, {"rate", "depth", "shape"})) return false;
    int shape = 0;
    if (!Number(*it, p, "rate", out.rate, {0.0, 500.0, true}, true) ||
        !Number(*it, p, "depth", out.depth, {0.0, maxDepth}, true) ||
        !Choice(*it, p, "shape", "shape", {"sine", "random"}, shape))
      return false;
    out.random = shape == 1;
    return true;
  }

  bool ReadSource(const json& j, const std::string& p, SourceSpec& s, float nyquist) {
    int type = 0;
    // Tested before the type is looked up, so that a number or a list in this place is reported as
    // such and not as a missing type.
    if (!j.is_object()) return Fail(p, "expected an object");
    if (!Choice(j, p, "type", "source type",
                {"sine", "triangle", "saw", "square", "noise", "crackle", "fm"}, type, true))
      return false;
    // Relies on the name list above being in the order of SourceType; a new type has to go into
    // the same place in both.
    s.type = static_cast<SourceType>(type);
    // Frequencies may go up to half the sample rate, 22050 Hz at 44.1 kHz. A lower sampleRate thus
    // also narrows what a recipe may ask for.
    const Range freq{0.0, nyquist, true};
    switch (s.type) {
      case SourceType::Sine:
      case SourceType::Triangle:
      case SourceType::Saw:
      case SourceType::Square: {
        if (!Object(j, p, {"type", "freq", "duty", "phase", "unison", "partials", "vibrato"}))
          return false;
        if (!ReadSweep(j, p, "freq", s.freq, freq, true, true)) return false;
        // The field list is shared by the four oscillator types and lets duty through, so the
        // types that have none are sorted out here.
        if (j.contains("duty") && s.type != SourceType::Square)
          return Fail(Join(p, "duty"), "only a square source has a duty cycle");
        if (!Number(j, p, "duty", s.duty, {0.01, 0.99}) ||
            !Number(j, p, "phase", s.phase, {0.0, 1.0}) ||
            !ReadLfo(j, p, "vibrato", s.vibrato, 24.0))
          return false;
        if (j.contains("unison")) {
          const std::string up = Join(p, "unison");
          const json& u = j["unison"];
          int64_t voices = 1;
          if (!Object(u, up, {"voices", "detune"}) ||
              !Integer(u, up, "voices", voices, {1.0, 16.0}) ||
              !Number(u, up, "detune", s.detune, {0.0, 1200.0}))
            return false;
          s.unison = static_cast<int>(voices);
        }
        if (j.contains("partials")) {
          const std::string pp = Join(p, "partials");
          const json& parts = j["partials"];
          if (!parts.is_array() || parts.empty())
            return Fail(pp, "expected an array of [ratio, gain, decay?]");
          for (size_t i = 0; i < parts.size(); ++i) {
            const json& e = parts[i];
            const std::string ip = Index(pp, i);
            if (!e.is_array() || e.size() < 2 || e.size() > 3)
              return Fail(ip, "expected [ratio, gain, decay?]");
            // All entries are tested before any is fetched, since get<double>() throws on a value
            // of another type and nothing here catches it.
            for (const json& v : e)
              if (!v.is_number()) return Fail(ip, "expected [ratio, gain, decay?] of numbers");
            Partial part;
            const double ratio = e[0].get<double>();
            const double gain = e[1].get<double>();
            const double decay = e.size() == 3 ? e[2].get<double>() : 0.0;
            // A missing decay was set to 0 above, which passes its check, so index 2 is named in
            // an error only when the recipe has a third entry.
            if (!CheckRange(Index(ip, 0), ratio, {0.0, 64.0, true}) ||
                !CheckRange(Index(ip, 1), gain, {-80.0, 24.0}) ||
                !CheckRange(Index(ip, 2), decay, {0.0, 60.0}))
              return false;
            part.ratio = static_cast<float>(ratio);
            // Kept as a linear factor: 0 dB becomes 1 and -6 dB about 0.5.
            part.gain = static_cast<float>(DbToGain(gain));
            part.decay = static_cast<float>(decay);
            s.partials.push_back(part);
          }
        }
        return true;
      }
      case SourceType::Noise: {
        if (!Object(j, p, {"type", "color"})) return false;
        int color = 0;
        if (!Choice(j, p, "color", "noise color", {"white", "pink", "brown"}, color)) return false;
        s.color = static_cast<NoiseColor>(color);
        return true;
      }
      // The density defaults to a linear curve and may be 0, so a crackle can fall silent. Its
      // upper limit is a quarter of the sample rate, 11025 pops a second at 44.1 kHz.
      case SourceType::Crackle:
        return Object(j, p, {"type", "density", "pop", "spread"}) &&
               ReadSweep(j, p, "density", s.density, {0.0, nyquist / 2.0}, false, true) &&
               Number(j, p, "pop", s.pop, {0.0002, 0.2}) &&
               Number(j, p, "spread", s.spread, {0.25, 8.0});
      case SourceType::Fm:
        return Object(j, p, {"type", "freq", "ratio", "index", "vibrato"}) &&
               ReadSweep(j, p, "freq", s.freq, freq, true, true) &&
               Number(j, p, "ratio", s.ratio, {0.0, 32.0, true}) &&
               ReadSweep(j, p, "index", s.index, {0.0, 100.0}, false, true) &&
               ReadLfo(j, p, "vibrato", s.vibrato, 24.0);
    }
    return true;
  }

  bool ReadEnvelope(const json& j, const std::string& p, Envelope& e) {
    const Range time{0.0, 600.0};
    const Range bend{-30.0, 30.0};
    // The chain stops at the first bad field. The comma expression at its end calls Prepare only
    // after every field has passed, and supplies the true that the chain needs as its result.
    return Object(j, p,
                  {"attack", "hold", "decay", "sustain", "release", "curve", "attackCurve"}) &&
           Number(j, p, "attack", e.attack, time) && Number(j, p, "hold", e.hold, time) &&
           Number(j, p, "decay", e.decay, time) && Number(j, p, "sustain", e.sustain, {0, 1}) &&
           Number(j, p, "release", e.release, time) && Number(j, p, "curve", e.curve, bend) &&
           Number(j, p, "attackCurve", e.attackCurve, bend) && (e.Prepare(), true);
  }

  // Looks a vowel up by name and fills three formants: centres and bandwidths in Hz as in the
  // table, levels converted from dB to linear gain. The outputs are untouched when the name is
  // unknown.
  bool ReadVowel(const std::string& p, const std::string& name, float f[3], float bw[3],
                 float g[3]) {
    // Textbook vowel formants (centre, bandwidth, level in dB), softened a little so that a
    // buzz through them stays bright enough to read on a phone speaker.
    struct V {
      const char* name;
      float f[3], bw[3], g[3];
    };
    static const V kVowels[] = {
        {"a", {800, 1150, 2900}, {80, 90, 120}, {0, -4, -16}},
        {"e", {400, 1700, 2600}, {70, 80, 100}, {0, -8, -12}},
        {"i", {290, 2100, 2900}, {50, 90, 100}, {0, -10, -16}},
        {"o", {450, 800, 2830}, {70, 80, 100}, {0, -6, -20}},
        {"u", {325, 700, 2530}, {50, 60, 120}, {0, -12, -24}},
        {"ae", {660, 1700, 2400}, {80, 90, 110}, {0, -5, -12}},
    };
    for (const V& v : kVowels) {
      if (name == v.name) {
        for (int k = 0; k < 3; ++k) {
          f[k] = v.f[k];
          bw[k] = v.bw[k];
          g[k] = static_cast<float>(DbToGain(v.g[k]));
        }
        return true;
      }
    }
    return Fail(p, "unknown vowel \"" + name + "\" (expected a, e, i, o, u, ae)");
  }

  bool ReadFilter(const json& j, const std::string& p, FilterSpec& f, float nyquist) {
    int type = 0;
    if (!j.is_object()) return Fail(p, "expected an object");
    if (!Choice(j, p, "type", "filter type",
                {"lowpass", "highpass", "bandpass", "notch", "formant"}, type, true))
      return false;
    f.type = static_cast<FilterType>(type);
    if (f.type != FilterType::Formant) {
      // The range check lets 3 through, so the order is compared with 2 and 4 once more below.
      int64_t order = 2;
      if (!Object(j, p, {"type", "cutoff", "q", "order", "lfo"}) ||
          !ReadSweep(j, p, "cutoff", f.cutoff, {0.0, nyquist, true}, true, true) ||
          !Number(j, p, "q", f.q, {0.1, 50.0}) || !Integer(j, p, "order", order, {2, 4}) ||
          !ReadLfo(j, p, "lfo", f.lfo, 8.0))
        return false;
      if (order != 2 && order != 4) return Fail(Join(p, "order"), "must be 2 or 4");
      f.order = static_cast<int>(order);
      return true;
    }
    if (!Object(j, p, {"type", "vowel", "formants", "shift", "morph"}) ||
        !ReadSweep(j, p, "shift", f.shift, {0.05, 20.0}, true))
      return false;
    float morph = -1.0f;
    if (!Number(j, p, "morph", morph, {0.0, 600.0, true})) return false;
    const bool hasVowel = j.contains("vowel");
    // Equal flags mean both fields or neither, so one comparison covers both mistakes.
    if (hasVowel == j.contains("formants"))
      return Fail(p, "needs exactly one of vowel or formants");
    if (hasVowel) {
      const json& v = j["vowel"];
      const std::string vp = Join(p, "vowel");
      std::vector<std::string> names;
      if (v.is_string()) {
        names.push_back(v.get<std::string>());
      } else if (v.is_array() && !v.empty()) {
        for (size_t i = 0; i < v.size(); ++i) {
          if (!v[i].is_string()) return Fail(Index(vp, i), "expected a vowel name");
          names.push_back(v[i].get<std::string>());
        }
      } else {
        return Fail(vp, "expected a vowel name or an array of them");
      }
      // One set of three formants serves the whole vowel list: each vowel adds one key to each of
      // their sweeps. Frequencies are marked exp and must be stored as logarithms, while q and
      // gain are stored as they are. Without a morph time all three sweeps run over the voice
      // instead of in seconds.
      for (int k = 0; k < 3; ++k) {
        Formant fm;
        fm.freq.exp = true;
        fm.freq.relative = morph < 0.0f;
        fm.q.relative = fm.gain.relative = fm.freq.relative;
        f.formants.push_back(fm);
      }
      for (size_t i = 0; i < names.size(); ++i) {
        float fr[3], bw[3], g[3];
        if (!ReadVowel(v.is_string() ? vp : Index(vp, i), names[i], fr, bw, g)) return false;
        // Keys are spread evenly over the morph. Three vowels with morph 0.6 land at 0, 0.3 and
        // 0.6 s; without morph at 0, 0.5 and 1 of the voice. A single vowel is handled apart
        // because the division would be by zero.
        const float at = names.size() == 1 ? 0.0f
                                           : static_cast<float>(i) / (names.size() - 1) *
                                                 (morph < 0.0f ? 1.0f : morph);
        for (int k = 0; k < 3; ++k) {
          Formant& fm = f.formants[k];
          fm.freq.times.push_back(at);
          fm.freq.values.push_back(static_cast<float>(Log2d(fr[k])));
          fm.q.times.push_back(at);
          // Quality is centre over bandwidth: the first formant of "a" gets 800 / 80 = 10.
          fm.q.values.push_back(fr[k] / bw[k]);
          fm.gain.times.push_back(at);
          fm.gain.values.push_back(g[k]);
        }
      }
      return true;
    }
    if (j.contains("morph")) return Fail(Join(p, "morph"), "only a vowel list morphs");
    const json& list = j["formants"];
    const std::string lp = Join(p, "formants");
    if (!list.is_array() || list.empty()) return Fail(lp, "expected an array of [freq, q, gain]");
    if (list.size() > 8) return Fail(lp, "at most 8 formants");
    for (size_t i = 0; i < list.size(); ++i) {
      const json& e = list[i];
      const std::string ip = Index(lp, i);
      if (!e.is_array() || e.size() != 3 || !e[0].is_number() || !e[1].is_number() ||
          !e[2].is_number())
        return Fail(ip, "expected [freq, q, gain]");
      if (!CheckRange(Index(ip, 0), e[0].get<double>(), {0.0, nyquist, true}) ||
          !CheckRange(Index(ip, 1), e[1].get<double>(), {0.1, 100.0}) ||
          !CheckRange(Index(ip, 2), e[2].get<double>(), {-80.0, 24.0}))
        return false;
      Formant fm;
      fm.freq = Sweep::Constant(e[0].get<float>());
      fm.q = Sweep::Constant(e[1].get<float>());
      fm.gain = Sweep::Constant(static_cast<float>(DbToGain(e[2].get<double>())));
      f.formants.push_back(std::move(fm));
    }
    return true;
  }

  // Turns the note string into triggers, one for each note of a chord. With step 0.25 and gate
  // 0.9, "A4 C5+E5 - . x" gives A4 at 0 held 0.225 s, C5 and E5 at 0.25 held 0.45 s, a rest at
  // 0.75 and x at 1.0.
  bool ReadNotes(const json& j, const std::string& p, std::vector<Trigger>& out) {
    float step = 0.0f;
    float gate = 0.9f;
    if (!Object(j, p, {"step", "seq", "gate"}) ||
        !Number(j, p, "step", step, {0.0, 60.0, true}, true) ||
        !Number(j, p, "gate", gate, {0.01, 8.0}))
      return false;
    const auto it = j.find("seq");
    const std::string sp = Join(p, "seq");
    if (it == j.end()) return Fail(sp, "missing (required)");
    if (!it->is_string()) return Fail(sp, "expected a string");
    std::istringstream in(it->get<std::string>());
    std::string token;
    int stepIndex = 0;
    // Everything from here to the end of `out` is the latest note or chord. When it equals
    // out.size() there is nothing to hold, which is the case at the start and after a rest.
    size_t heldFrom = out.size();  // notes the next "-" extends
    while (in >> token) {
      // A bar line takes no step and leaves heldFrom alone, so "A4 | -" holds the note across the
      // bar.
      if (token == "|") continue;
      if (token == "-") {
        if (heldFrom == out.size()) return Fail(sp, "\"-\" with no note to hold");
        for (size_t i = heldFrom; i < out.size(); ++i) out[i].gate += step * gate;
        ++stepIndex;
        continue;
      }
      heldFrom = out.size();
      if (token != ".") {
        std::string rest = token;
        while (!rest.empty()) {
          // Peels off one note at a time up to the next "+". Without one, substr takes the whole
          // remainder and the loop ends.
          const size_t plus = rest.find('+');
          const std::string note = rest.substr(0, plus);
          rest = plus == std::string::npos ? "" : rest.substr(plus + 1);
          float ratio = 1.0f;
          if (!NoteRatio(note, ratio))
            return Fail(sp, "bad note \"" + note + "\" (expected e.g. A4, C#5, Eb3, x)");
          Trigger t;
          // Computed from the step number, not by adding up steps, so rounding does not build up
          // over a long tune.
          t.time = stepIndex * step;
          t.ratio = ratio;
          t.gate = step * gate;
          out.push_back(t);
        }
      }
      ++stepIndex;
    }
    if (stepIndex == 0) return Fail(sp, "has no steps");
    return true;
  }

  // Converts a note name to a frequency ratio relative to A4. C#5 is 12 * (5 + 1) + 1 = 73, four
  // semitones above A4's 69, so the ratio is 2^(4/12), about 1.26.
  static bool NoteRatio(const std::string& note, float& ratio) {
    if (note == "x") {
      ratio = 1.0f;
      return true;
    }
    // Semitones above C, because octave numbers change at C and not at A. A flat may go below
    // zero: Cb4 gives 60 - 1 = 59, the same as B3.
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return false;
    int semis = kSemis[note[0] - 'A'];
    size_t i = 1;
    if (note[i] == '#') {
      ++semis;
      ++i;
    } else if (note[i] == 'b') {
      --semis;
      ++i;
    }
    // Exactly one digit must remain, which limits octaves to 0..9. The length is compared first,
    // so a name such as "C#" fails before its missing digit is looked at.
    if (i + 1 != note.size() || note[i] < '0' || note[i] > '9') return false;
    const int midi = 12 * (note[i] - '0' + 1) + semis;
    ratio = static_cast<float>(Exp2d((midi - 69) / 12.0));
    return true;
  }

  bool ReadScatter(const json& j, const std::string& p, float duration, uint64_t layerSeed,
                   std::vector<Trigger>& out) {
    int64_t count = 0;
    // Seeds in a recipe start at 0, so -1 means that none was given and the layer's own seed is
    // used.
    int64_t seed = -1;
    float from = 0.0f;
    float to = duration;
    float bias = 1.0f;
    float pitch = 0.0f;
    float gain = 0.0f;
    if (!Object(j, p, {"count", "from", "to", "bias", "pitch", "gain", "seed"}) ||
        !Integer(j, p, "count", count, {1.0, 5000.0}) ||
        !Number(j, p, "from", from, {0.0, 600.0}) || !Number(j, p, "to", to, {0.0, 600.0}) ||
        !Number(j, p, "bias", bias, {0.05, 20.0}) || !Number(j, p, "pitch", pitch, {0, 48}) ||
        !Number(j, p, "gain", gain, {0.0, 80.0}) ||
        !Integer(j, p, "seed", seed, {0.0, 4294967295.0}))
      return false;
    if (!j.contains("count")) return Fail(Join(p, "count"), "missing (required)");
    if (to < from) return Fail(Join(p, "to"), "must not be before from");
    // A shared explicit seed lets several layers scatter the same moments (partials of one
    // clink rendered as separate layers stay together).
    Rng rng(seed >= 0 ? Hash(static_cast<uint64_t>(seed) + take_ * 0x7A4E, 0x5CA7) : layerSeed);
    // Each event draws exactly three random numbers in this order, even when pitch or gain is 0.
    // Layers sharing a seed therefore keep the same moments whatever their pitch and gain ranges,
    // and raising the count adds events without moving the earlier ones. The triggers come out
    // unsorted in time.
    for (int64_t i = 0; i < count; ++i) {
      Trigger t;
      const float u = rng.Uniform();
      // This is u to the power of bias: with bias 2, a draw of 0.5 becomes 0.25, nearer the start.
      // A draw of 0 is covered too, as Log2d returns -1000 for it and the result is practically 0.
      const float shaped = bias == 1.0f ? u : Exp2(bias * static_cast<float>(Log2d(u)));
      t.time = from + (to - from) * shaped;
      // Even in semitones and not in Hz: pitch 12 gives ratios from 0.5 to just under 2.
      t.ratio = Exp2(pitch / 12.0f * rng.Bipolar());
      t.gain = static_cast<float>(DbToGain(-gain * rng.Uniform()));
      out.push_back(t);
    }
    return true;
  }

  bool ReadFilters(const json& obj, const std::string& path, const char* key,
                   std::vector<FilterSpec>& out, float nyquist) {
    const auto it = obj.find(key);
    if (it == obj.end()) return true;
    const std::string fp = Join(path, key);
    // A single object is read as a list of one but keeps a path without an index, to match what
    // the recipe shows. An empty array is accepted and means no filter.
    if (!it->is_array()) {
      out.emplace_back();
      return ReadFilter(*it, fp, out.back(), nyquist);
    }
    for (size_t i = 0; i < it->size(); ++i) {
      out.emplace_back();
      if (!ReadFilter((*it)[i], Index(fp, i), out.back(), nyquist)) return false;
    }
    return true;
  }

  // The limits matter to ApplyDelay: feedback stays below 1 so that the echoes die away instead of
  // building up. Giving the object at all switches the effect on, and then its time is required.
  bool ReadDelay(const json& obj, const std::string& path, DelaySpec& s, float nyquist) {
    const auto it = obj.find("delay");
    if (it == obj.end()) return true;
    const std::string p = Join(path, "delay");
    s.on = true;
    return Object(*it, p, {"time", "feedback", "wet", "damp"}) &&
           Number(*it, p, "time", s.time, {0.001, 4.0}, true) &&
           Number(*it, p, "feedback", s.feedback, {0.0, 0.95}) &&
           Number(*it, p, "wet", s.wet, {0.0, 4.0}) &&
           Number(*it, p, "damp", s.damp, {20.0, nyquist});
  }

  // A decay above zero is needed because ApplyReverb divides by it. A lowCut of 0 is allowed and
  // leaves the lows in the tail.
  bool ReadReverb(const json& obj, const std::string& path, ReverbSpec& s, float nyquist) {
    const auto it = obj.find("reverb");
    if (it == obj.end()) return true;
    const std::string p = Join(path, "reverb");
    s.on = true;
    return Object(*it, p, {"decay", "size", "damp", "wet", "predelay", "lowCut"}) &&
           Number(*it, p, "lowCut", s.lowCut, {0.0, nyquist}) &&
           Number(*it, p, "decay", s.decay, {0.05, 30.0}, true) &&
           Number(*it, p, "size", s.size, {0.1, 3.0}) &&
           Number(*it, p, "damp", s.damp, {20.0, nyquist}) &&
           Number(*it, p, "wet", s.wet, {0.0, 4.0}) &&
           Number(*it, p, "predelay", s.predelay, {0.0, 0.5});
  }

  // Needs the sample rate, duration and seed already set in `r`, since limits, the scatter's
  // default end and the layer's seed come from them. `layer` must be new, because filters and
  // triggers are appended to it.
  bool ReadLayer(const json& j, const std::string& p, const Recipe& r, size_t index, Layer& layer) {
    const float nyquist = r.sampleRate * 0.5f;
    if (!Object(j, p,
                {"about", "source", "envelope", "filter", "busFilter", "drive", "gain", "start",
                 "length", "tremolo", "delay", "reverb", "at", "scatter", "notes"}))
      return false;
    if (!Text(j, p, "about")) return false;
    if (!j.contains("source")) return Fail(Join(p, "source"), "missing (required)");
    if (!ReadSource(j["source"], Join(p, "source"), layer.source, nyquist)) return false;
    if (j.contains("envelope") && !ReadEnvelope(j["envelope"], Join(p, "envelope"), layer.envelope))
      return false;
    if (!ReadFilters(j, p, "filter", layer.filters, nyquist) ||
        !ReadFilters(j, p, "busFilter", layer.busFilters, nyquist))
      return false;
    float gainDb = 0.0f;
    if (!Number(j, p, "drive", layer.drive, {1.0, 100.0}) ||
        !Number(j, p, "gain", gainDb, {-90.0, 40.0}) ||
        !Number(j, p, "start", layer.start, {0.0, r.duration}) ||
        !Number(j, p, "length", layer.length, {0.0, 600.0, true}) ||
        !ReadLfo(j, p, "tremolo", layer.tremolo, 1.0))
      return false;
    layer.gain = static_cast<float>(DbToGain(gainDb));
    if (!ReadDelay(j, p, layer.delay, nyquist) || !ReadReverb(j, p, layer.reverb, nyquist))
      return false;
    // Each contains() counts as 0 or 1, so a sum above 1 means that two ways of triggering
    // compete.
    const int kinds = j.contains("at") + j.contains("scatter") + j.contains("notes");
    if (kinds > 1) return Fail(p, "use only one of at, scatter and notes");
    // The seed depends on the layer's position, so inserting or moving a layer changes the scatter
    // of those whose index shifts, unless they give a seed of their own.
    const uint64_t layerSeed = Hash(r.seed, 0x1A7E + index);
    if (j.contains("at")) {
      const json& at = j["at"];
      const std::string ap = Join(p, "at");
      if (!at.is_array() || at.empty()) return Fail(ap, "expected an array of times");
      for (size_t i = 0; i < at.size(); ++i) {
        if (!at[i].is_number()) return Fail(Index(ap, i), "expected a number");
        if (!CheckRange(Index(ap, i), at[i].get<double>(), {0.0, 600.0})) return false;
        Trigger t;
        // Trigger times count from the layer's start, not from the start of the clip: start 0.5
        // with a time of 0.2 sounds at 0.7 s.
        t.time = at[i].get<float>();
        layer.triggers.push_back(t);
      }
    } else if (j.contains("scatter")) {
      if (!ReadScatter(j["scatter"], Join(p, "scatter"), r.duration, layerSeed, layer.triggers))
        return false;
    } else if (j.contains("notes")) {
      if (!ReadNotes(j["notes"], Join(p, "notes"), layer.triggers)) return false;
    } else {
      // A layer without a retrigger still needs one trigger, as voices are counted per trigger.
      layer.triggers.push_back(Trigger{});
    }
    return true;
  }

  bool ReadRecipe(const json& j, Recipe& r, int take) {
    if (!Object(j, "",
                {"about", "duration", "seed", "sampleRate", "loop", "master", "layers", "takes",
                 "vary"}))
      return false;
    // Set before any layer is read, because ReadScatter mixes it into shared seeds.
    take_ = static_cast<uint64_t>(take);
    int64_t seed = 1;
    int64_t rate = 44100;
    // A game's sounds: effects of a few seconds, a music loop of half a minute, played at
    // 44.1 kHz.
    if (!Text(j, "", "about") ||
        !Number(j, "", "duration", r.duration, {0.0, kMaxDuration, true}, true) ||
        !Integer(j, "", "seed", seed, {0.0, 4294967295.0}) ||
        !Integer(j, "", "sampleRate", rate, {8000.0, 48000.0}))
      return false;
    // The first take uses the seed exactly as written, so adding takes to a recipe leaves its
    // first rendering's seed alone.
    r.seed = take == 0 ? static_cast<uint64_t>(seed) : Hash(static_cast<uint64_t>(seed), take);
    r.sampleRate = static_cast<int>(rate);
    if (!ReadTakes(j, r) || !ReadVary(j, r)) return false;
    if (j.contains("loop")) {
      const json& l = j["loop"];
      int mode = 0;
      if (!Object(l, "loop", {"mode", "time"}) ||
          !Choice(l, "loop", "mode", "loop mode", {"crossfade", "wrap"}, mode, true) ||
          !Number(l, "loop", "time", r.loopTime, {0.0, r.duration, true}, true))
        return false;
      r.loop = mode == 0 ? LoopMode::Crossfade : LoopMode::Wrap;
    }
    if (j.contains("master")) {
      const json& m = j["master"];
      if (!Object(m, "master",
                  {"gain", "loudness", "peak", "lowCut", "fade", "release", "delay", "reverb"}) ||
          !Number(m, "master", "loudness", r.loudness, {-70.0, 0.0}) ||
          !ReadDelay(m, "master", r.delay, r.sampleRate * 0.5f) ||
          !ReadReverb(m, "master", r.reverb, r.sampleRate * 0.5f) ||
          !Number(m, "master", "gain", r.masterGain, {-40.0, 40.0}) ||
          !Number(m, "master", "peak", r.peak, {-60.0, 0.0}) ||
          !Number(m, "master", "lowCut", r.lowCut, {0.0, 1000.0}) ||
          !Number(m, "master", "fade", r.fade, {0.0, 10.0}) ||
          !Number(m, "master", "release", r.release, {0.001, 5.0}))
        return false;
      // Remembered as a flag because the loudness value alone does not tell whether the recipe
      // gave it. Gain and loudness both decide the final level, so only one may be present.
      r.byLoudness = m.contains("loudness");
      if (r.byLoudness && m.contains("gain"))
        return Fail("master.gain", "give either gain or loudness, not both");
    }
    const auto it = j.find("layers");
    if (it == j.end()) return Fail("layers", "missing (required)");
    if (!it->is_array() || it->empty()) return Fail("layers", "expected a non-empty array");
    for (size_t i = 0; i < it->size(); ++i) {
      r.layers.emplace_back();
      if (!ReadLayer((*it)[i], Index("layers", i), r, i, r.layers.back())) return false;
    }
    // Must come after all layers are read, since it changes them in place, and before the work is
    // counted, so that a take with longer decays is measured at its real length.
    if (take > 0) Vary(r, take);
    // Every bound above holds, and together they still allow hours of rendering (thousands
    // of sustained voices in unison): the whole of it is bounded too, as the start waits.
    const double work = VoiceSeconds(r) * r.takes;
    if (work > kMaxVoiceSeconds)
      return Fail("layers", "its voices add up to " + Num(work) + " s of sound to render (with " +
                                "every take, unison voice and partial), more than the " +
                                Num(kMaxVoiceSeconds) + " s a recipe may have");
    return true;
  }

  // The seconds of single voices rendering the recipe takes once: what the start waits for.
  static double VoiceSeconds(const Recipe& r) {
    const double overhang = r.loop == LoopMode::None ? 0.0 : std::min(r.loopTime, r.duration);
    const double total = r.duration + overhang;
    // However short, a voice is rendered a block at a time.
    const double oneBlock = static_cast<double>(kBlock) / r.sampleRate;
    double seconds = 0.0;
    for (const Layer& layer : r.layers) {
      const SourceSpec& s = layer.source;
      // Each unison voice renders every partial, so those multiply, while the filters run once on
      // the finished voice and are added. Three unison voices with four partials and one filter
      // cost 3 * 4 + 1 = 13, so a 2 s voice counts as 26 s. An empty partials list still means one
      // oscillator.
      const double perVoice = static_cast<double>(s.unison) *
                                  static_cast<double>(std::max<size_t>(1, s.partials.size())) +
                              static_cast<double>(layer.filters.size());
      for (const Trigger& t : layer.triggers) {
        // As the renderer decides how long the voice sounds.
        const double left = total - layer.start - t.time;
        if (left <= 0.0) continue;
        const Envelope& env = layer.envelope;
        // In order of preference: the trigger's own gate, as notes set it, then the layer's
        // length, then the rest of the clip for a sustaining envelope, or else the envelope's
        // natural end.
        const double gate = t.gate >= 0.0f        ? t.gate
                            : layer.length > 0.0f ? layer.length
                            : env.sustain > 0.0f  ? left
                                                  : env.NaturalEnd();
        // The release counts only when the gate closes on a voice still sounding. With no sustain,
        // a natural end of 0.5 and a release of 0.05, a gate of 0.1 ends at 0.15 s but a gate of 1
        // ends at 0.5 s.
        const double end =
            gate < env.NaturalEnd() || env.sustain > 0.0f ? gate + env.release : env.NaturalEnd();
        seconds += std::max(std::min(end, left), oneBlock) * perVoice;
      }
      // The layer's own filters and effects run over the whole clip.
      seconds +=
          total * (static_cast<double>(layer.busFilters.size()) + layer.delay.on + layer.reverb.on);
    }
    // Scaled to 44.1 kHz so that the limit stands for a number of samples: the same recipe at
    // 22050 Hz counts half.
    return seconds * r.sampleRate / 44100.0;
  }

  bool ReadTakes(const json& j, Recipe& r) {
    const auto it = j.find("takes");
    if (it == j.end()) return true;
    int64_t count = 1;
    if (!Object(*it, "takes", {"count", "spread", "decay", "tone", "balance"}) ||
        !Integer(*it, "takes", "count", count, {1.0, 8.0}) ||
        !Number(*it, "takes", "spread", r.takeSpread, {0.0, 12.0}) ||
        !Number(*it, "takes", "decay", r.takeDecay, {0.0, 0.9}) ||
        !Number(*it, "takes", "tone", r.takeTone, {0.0, 12.0}) ||
        !Number(*it, "takes", "balance", r.takeBalance, {0.0, 12.0}))
      return false;
    // Integer accepts an absent field, so the required count is checked separately.
    if (!it->contains("count")) return Fail("takes.count", "missing (required)");
    r.takes = static_cast<int>(count);
    return true;
  }

  // These values are only stored; the layers and the work limit do not depend on them.
  bool ReadVary(const json& j, Recipe& r) {
    const auto it = j.find("vary");
    if (it == j.end()) return true;
    return Object(*it, "vary", {"pitch", "gain"}) &&
           Number(*it, "vary", "pitch", r.playPitch, {0.0, 2.0}) &&
           Number(*it, "vary", "gain", r.playGain, {0.0, 6.0});
  }

  // Where take `take` of `count` sits in -1..1: the first in the middle, the others
  // alternately above and below it, evenly out to the ends.
  static float TakeOffset(int take, int count) {
    // With five takes, steps is 2 and takes 0 to 4 sit at 0, 0.5, -0.5, 1 and -1. A single take
    // has no steps, and the test below keeps it at 0 instead of dividing by zero.
    const int steps = count / 2;
    const int k = (take + 1) / 2;
    const float x = steps > 0 ? static_cast<float>(k) / static_cast<float>(steps) : 0.0f;
    return take % 2 == 1 ? x : -x;
  }

  static void Scale(Sweep& s, float ratio) {
    // Exp sweeps hold logarithms, so multiplying the frequency means adding: an octave up adds 1
    // to each value.
    for (float& v : s.values) v = s.exp ? v + static_cast<float>(Log2d(ratio)) : v * ratio;
  }

  // Take `take` (> 0) of the recipe: moved along each of its dimensions by a different
  // offset, so that no two takes are only the same sound a little higher or lower. Pitch,
  // length and colour each walk the takes in their own order.
  static void Vary(Recipe& r, int take) {
    // `take` must lie in 1..n-1, which also keeps n - 1 above zero for the modulo below. With five
    // takes, take 1 gets +0.5 of the spread, -0.5 of the tone and -1 of the decay. Spread and tone
    // both move the cutoffs, so there the two add up.
    const int n = r.takes;
    if (r.takeSpread > 0.0f) Transpose(r, TakeOffset(take, n) * r.takeSpread, true);
    if (r.takeTone > 0.0f) Transpose(r, TakeOffset((take % (n - 1)) + 1, n) * r.takeTone, false);
    // ReadTakes limits the decay to 0.9, so the ratio stays at 0.1 or above and no length turns
    // negative.
    if (r.takeDecay > 0.0f) Stretch(r, 1.0f + TakeOffset(n - take, n) * r.takeDecay);
    if (r.takeBalance > 0.0f) {
      // Neighbouring layers (a crack and its body, a body and its thump) move apart.
      for (size_t i = 0; i < r.layers.size(); ++i) {
        // Each layer borrows the offset of a different take. With four takes, take 1 and a balance
        // of 3 dB, the first four layers move by +1.5, -1.5, +3 and 0 dB.
        const int k = static_cast<int>((static_cast<size_t>(take) + i) % static_cast<size_t>(n));
        r.layers[i].gain *= static_cast<float>(DbToGain(r.takeBalance * TakeOffset(k, n)));
      }
    }
  }

  // Every envelope's decay and release, every gate and every tail `ratio` times as long;
  // attacks and holds stay as they are, so a crack stays as sharp and as short.
  static void Stretch(Recipe& r, float ratio) {
    // The floor is the shortest decay ReadReverb accepts: 0.3 s at a ratio of 0.1 would be 0.03
    // and becomes 0.05.
    auto tail = [&](ReverbSpec& rv) { rv.decay = std::max(0.05f, rv.decay * ratio); };
    for (Layer& layer : r.layers) {
      Envelope& e = layer.envelope;
      e.decay *= ratio;
      e.release *= ratio;
      // Only a positive length is one the recipe gave; an unset one is left alone so that it still
      // reads as unset.
      if (layer.length > 0.0f) layer.length *= ratio;
      tail(layer.reverb);
    }
    tail(r.reverb);
  }

  // A bigger or smaller version of the same sound: every cutoff and formant moved, and with
  // `pitches` every pitch too.
  static void Transpose(Recipe& r, float semitones, bool pitches) {
    const float ratio = static_cast<float>(Exp2d(semitones / 12.0));
    auto filters = [&](std::vector<FilterSpec>& list) {
      for (FilterSpec& f : list) {
        // ReadFilter fills either the cutoff or the formants, so scaling both needs no look at the
        // filter type.
        Scale(f.cutoff, ratio);
        for (Formant& fm : f.formants) Scale(fm.freq, ratio);
      }
    };
    for (Layer& layer : r.layers) {
      // Noise and crackle have no pitch, and ReadSource fills no freq for them. Their filters
      // still move below, which is how such layers follow the take.
      if (pitches && layer.source.type != SourceType::Noise &&
          layer.source.type != SourceType::Crackle)
        Scale(layer.source.freq, ratio);
      filters(layer.filters);
      filters(layer.busFilters);
    }
  }

 private:
  std::string file_;
  DocError error_;
  uint64_t take_ = 0;
};

}  // namespace

// `out` should be a new Recipe: absent fields keep what is already there, and layers are appended.
// On failure it is left partly filled and must not be rendered; on success `error` is cleared, so
// an old message does not linger. Each take is parsed from the JSON afresh, as variation changes
// the recipe in place.
bool ParseRecipe(const json& j, std::string_view fileForErrors, Recipe& out, DocError& error,
                 int take) {
  Parser parser(fileForErrors);
  if (!parser.ReadRecipe(j, out, take)) {
    error = parser.Error();
    return false;
  }
  error = {};
  return true;
}

}  // namespace fl::synth
