/*
 * Turns the JSON description of a particle system into an EmitterSettings, either from a document
 * value or from a preset file, and works out the default spread of an emitter shape. Each object
 * is read through a table that pairs a key with a callback writing one field, so a key that is
 * absent leaves its field at whatever value was there before. Presets rely on this: the preset is
 * read first and the object's own keys are laid over it, and a preset file may itself name another
 * preset, which makes the loading recursive. Values are checked as they are read, and problems
 * gather in an error list while reading goes on. Both entry points work on a separate
 * EmitterSettings and move it into the caller's only when no error was reported.
 */
#include "platform/particles/Emitter.h"

#include <filesystem>
#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/documents/FieldCodec.h"
#include "platform/documents/FieldContext.h"

namespace fl {

// A negative angle means "not given" and selects the default of the shape; zero is a real value, a
// spread with no width. So angle -1 on a cone gives 25, while angle 0 on the same cone gives 0.
float EmitterShape::SpreadDegrees() const {
  if (angle >= 0.0f) return angle;
  switch (type) {
    case EmitterShapeType::Point:
      return 180.0f;
    case EmitterShapeType::Circle:
      return 0.0f;  // radial: the spread is around the outward line
    case EmitterShapeType::Cone:
      return 25.0f;
    case EmitterShapeType::Box:
    case EmitterShapeType::Edge:
      return 0.0f;
  }
  // Reached only when `type` holds a value outside the enumerators.
  return 0.0f;
}

namespace {

using json = nlohmann::json;

// Pools beyond this are a typing mistake, not an effect.
constexpr int32_t kMaxPool = 200000;
// Presets may start from presets; a loop between files must not recurse forever.
constexpr int kMaxPresetDepth = 8;
// Number of preset files being read right now, one inside the other. It is shared by every load
// and has no lock, so presets have to be loaded from one thread at a time.
int g_presetDepth = 0;

// An initializer_list does not own its elements, but the array behind a namespace-scope constant
// lives as long as that constant. That is why the tables below can be passed by value.
template <class E>
using NameTable = std::initializer_list<std::pair<const char*, E>>;

// Matches exactly and case-sensitively: "glow" is found, "Glow" is not. The list of names grows
// during the search and is used only when nothing matched, in which case `out` keeps its value.
template <class E>
void ReadName(const json& v, NameTable<E> names, E& out, FieldContext& ctx) {
  std::string list;
  for (const auto& [name, value] : names) {
    if (v.is_string() && v.get<std::string>() == name) {
      out = value;
      return;
    }
    list += (list.empty() ? "" : ", ") + std::string(name);
  }
  ctx.Fail(std::string("expected one of ") + list +
           (v.is_string() ? ", got '" + v.get<std::string>() + "'"
                          : std::string(", got ") + JsonTypeName(v)));
}

const NameTable<EmitterShapeType> kShapes = {{"point", EmitterShapeType::Point},
                                             {"circle", EmitterShapeType::Circle},
                                             {"cone", EmitterShapeType::Cone},
                                             {"box", EmitterShapeType::Box},
                                             {"edge", EmitterShapeType::Edge}};
const NameTable<ParticleTexture> kTextures = {{"glow", ParticleTexture::Glow},
                                              {"streak", ParticleTexture::Streak},
                                              {"star", ParticleTexture::Star},
                                              {"smoke", ParticleTexture::Smoke}};
const NameTable<BlendMode> kBlends = {{"alpha", BlendMode::Alpha},
                                      {"additive", BlendMode::Additive}};
const NameTable<SimulationSpace> kSpaces = {{"world", SimulationSpace::World},
                                            {"local", SimulationSpace::Local}};

void ReadNumber(const json& v, float& out, FieldContext& ctx, bool nonNegative) {
  if (!v.is_number()) return ctx.Fail(std::string("expected a number, got ") + JsonTypeName(v));
  float value = v.get<float>();
  // A number such as 1e39 is valid JSON but beyond the range of a float, and becomes infinity in
  // the conversion. It is stopped here, before it can reach the settings.
  if (!std::isfinite(value)) return ctx.Fail("expected a finite number");
  if (nonNegative && value < 0.0f) return ctx.Fail("must not be negative");
  out = value;
}

// The codec reports into a separate list so that this function can tell whether it failed. Without
// that, a value of the wrong type would also be measured against `minimum` using the old number,
// and could draw a second, misleading complaint.
void ReadCount(const json& v, int32_t& out, FieldContext& ctx, int32_t minimum) {
  int32_t value = out;
  DocErrors errors;
  FieldContext probe = ctx.Apart(errors);
  FieldCodec<int32_t>::Read(v, value, probe);
  if (!errors.empty()) return ctx.Report(errors);
  if (value < minimum)
    return ctx.Fail(minimum == 0 ? "must not be negative"
                                 : "must be at least " + std::to_string(minimum));
  out = value;
}

// A single number becomes a range with equal ends: 300 gives {300, 300}. In an array equal ends
// are accepted too, and [5, 2] is refused rather than swapped.
void ReadRange(const json& v, FloatRange& out, FieldContext& ctx, bool nonNegative) {
  if (v.is_number()) {
    // If the number is refused, `x` still holds the old minimum and both ends are set to it. The
    // reported error makes the entry points discard these settings, so the collapsed range is not
    // handed out.
    float x = out.min;
    ReadNumber(v, x, ctx, nonNegative);
    out = {x, x};
    return;
  }
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    return ctx.Fail(std::string("expected a number or [min, max], got ") + JsonTypeName(v));
  float lo = v[0].get<float>(), hi = v[1].get<float>();
  if (!std::isfinite(lo) || !std::isfinite(hi)) return ctx.Fail("expected finite numbers");
  if (lo > hi) return ctx.Fail("min is greater than max");
  if (nonNegative && lo < 0.0f) return ctx.Fail("must not be negative");
  out = {lo, hi};
}

void ReadColorRange(const json& v, ColorRange& out, FieldContext& ctx) {
  // [colour, colour] is a range; [r, g, b(, a)] of numbers is one colour.
  if (v.is_array() && v.size() == 2 && (v[0].is_string() || v[0].is_array())) {
    FieldContext first = ctx.Element(0), second = ctx.Element(1);
    FieldCodec<Color>::Read(v[0], out.a, first);
    FieldCodec<Color>::Read(v[1], out.b, second);
    return;
  }
  // One colour fills both ends, so picking between them gives that same colour.
  Color c = out.a;
  FieldCodec<Color>::Read(v, c, ctx);
  out = {c, c};
}

// Keys [t, value] with t in 0..1 ascending; `value` reads the second element.
template <class Key>
void ReadKeys(const json& v, std::vector<Key>& out, FieldContext& ctx,
              const std::function<void(const json&, Key&, FieldContext&)>& value) {
  // An empty list is valid and clears the keys, which is how an object can drop a gradient or
  // curve that its preset set.
  if (!v.is_array())
    return ctx.Fail(std::string("expected a list of [t, value], got ") + JsonTypeName(v));
  std::vector<Key> keys;
  for (size_t i = 0; i < v.size(); ++i) {
    FieldContext at = ctx.Element(i);
    const json& k = v[i];
    if (!k.is_array() || k.size() != 2 || !k[0].is_number()) {
      at.Fail("expected [t, value]");
      continue;
    }
    Key key;
    key.t = k[0].get<float>();
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(key.t >= 0.0f && key.t <= 1.0f)) at.Fail("t must be between 0 and 1");
    // Equal times pass, so two keys at 0.5 can describe a sudden step. Each key is compared with
    // the last one stored, even if that one was itself refused: for 0, 0.7, 0.3, 0.5 only 0.3 is
    // reported, because 0.5 is then compared with 0.3.
    if (!keys.empty() && key.t < keys.back().t) at.Fail("keys must be in ascending t");
    value(k[1], key, at);
    keys.push_back(key);
  }
  out = std::move(keys);
}

// The callbacks hold references to the settings being filled, so a table of readers must not
// outlive the call that builds it.
struct Reader {
  const char* name;
  std::function<void(const json&, FieldContext&)> read;
};

// Reads the keys of an object through `readers`; anything else is an unknown field.
void ReadObject(const json& v, const std::vector<Reader>& readers, FieldContext& ctx,
                const char* what) {
  if (!v.is_object()) return ctx.Fail(std::string("expected ") + what + ", got " + JsonTypeName(v));
  // nlohmann::json keeps object keys sorted by default, so callbacks run in alphabetical order,
  // whatever the order in the document or in `readers`. No callback may depend on another having
  // run before it.
  for (auto& [key, value] : v.items()) {
    if (key == "_comment") continue;
    FieldContext at = ctx.Member(key);
    const Reader* found = nullptr;
    for (const Reader& r : readers)
      if (key == r.name) found = &r;
    if (!found) {
      std::string known;
      for (const Reader& r : readers) known += (known.empty() ? "" : ", ") + std::string(r.name);
      at.Fail("unknown field (known: " + known + ")");
      continue;
    }
    found->read(value, at);
  }
}

void ReadShape(const json& v, EmitterShape& s, FieldContext& ctx) {
  // The short form changes only the type. A radius or angle taken from a preset stays: "circle"
  // laid over a cone with angle 70 gives a circle with angle 70.
  if (v.is_string()) return ReadName(v, kShapes, s.type, ctx);
  std::vector<Reader> readers = {
      {"type", [&](const json& x, FieldContext& c) { ReadName(x, kShapes, s.type, c); }},
      {"radius", [&](const json& x, FieldContext& c) { ReadNumber(x, s.radius, c, true); }},
      {"angle",
       [&](const json& x, FieldContext& c) {
         // Negative input is refused, so a document gets the shape's own spread by leaving the key
         // out, not by writing -1. Once a preset has set an angle, an object built on it can
         // replace that angle but not return to the default.
         ReadNumber(x, s.angle, c, true);
         if (s.angle > 180.0f) c.Fail("must be at most 180");
       }},
      {"direction", [&](const json& x, FieldContext& c) { ReadNumber(x, s.direction, c, false); }},
      {"size",
       [&](const json& x, FieldContext& c) {
         FieldCodec<Vec2>::Read(x, s.size, c);
         if (s.size.x < 0 || s.size.y < 0) c.Fail("must not be negative");
       }},
      {"length", [&](const json& x, FieldContext& c) { ReadNumber(x, s.length, c, true); }},
      {"rim", [&](const json& x, FieldContext& c) { FieldCodec<bool>::Read(x, s.rim, c); }},
  };
  ReadObject(v, readers, ctx, "a shape name or an object");
}

void ReadGlitter(const json& v, GlitterSettings& g, FieldContext& ctx) {
  std::vector<Reader> readers = {
      {"rate", [&](const json& x, FieldContext& c) { ReadNumber(x, g.rate, c, true); }},
      {"lifetime",
       [&](const json& x, FieldContext& c) {
         ReadRange(x, g.lifetime, c, true);
         // Only the upper end has to be positive: [0, 0.5] is accepted, while 0 and [0, 0] are
         // refused.
         if (g.lifetime.max <= 0.0f) c.Fail("must be more than 0");
       }},
      {"size", [&](const json& x, FieldContext& c) { ReadRange(x, g.size, c, true); }},
      {"speed", [&](const json& x, FieldContext& c) { ReadRange(x, g.speed, c, true); }},
      {"inherit", [&](const json& x, FieldContext& c) { ReadNumber(x, g.inherit, c, false); }},
      {"gravity", [&](const json& x, FieldContext& c) { ReadNumber(x, g.gravity, c, false); }},
      {"color", [&](const json& x, FieldContext& c) { FieldCodec<Color>::Read(x, g.color, c); }},
      {"flicker",
       [&](const json& x, FieldContext& c) {
         ReadNumber(x, g.flicker, c, true);
         if (g.flicker > 1.0f) c.Fail("must be between 0 and 1");
       }},
      {"texture", [&](const json& x, FieldContext& c) { ReadName(x, kTextures, g.texture, c); }},
      {"maxParticles",
       [&](const json& x, FieldContext& c) {
         ReadCount(x, g.maxParticles, c, 0);
         if (g.maxParticles > kMaxPool) c.Fail("at most " + std::to_string(kMaxPool));
       }},
  };
  ReadObject(v, readers, ctx, "an object");
}

void ReadHalo(const json& v, HaloSettings& h, FieldContext& ctx) {
  std::vector<Reader> readers = {
      {"size", [&](const json& x, FieldContext& c) { ReadNumber(x, h.size, c, true); }},
      {"alpha", [&](const json& x, FieldContext& c) { ReadNumber(x, h.alpha, c, true); }},
  };
  ReadObject(v, readers, ctx, "an object");
}

void ReadBurst(const json& v, ParticleBurst& b, FieldContext& ctx) {
  std::vector<Reader> readers = {
      {"time", [&](const json& x, FieldContext& c) { ReadNumber(x, b.time, c, true); }},
      {"count", [&](const json& x, FieldContext& c) { ReadCount(x, b.count, c, 0); }},
      {"cycles", [&](const json& x, FieldContext& c) { ReadCount(x, b.cycles, c, 1); }},
      {"interval", [&](const json& x, FieldContext& c) { ReadNumber(x, b.interval, c, true); }},
  };
  ReadObject(v, readers, ctx, "an object with time and count");
}

// Declared ahead because the calls form a circle: ReadSettingsObject, ReadPresetInto,
// LoadEmitterPreset and back to ReadSettingsObject.
bool ReadSettingsObject(const json& v, EmitterSettings& s, FieldContext& ctx);

// Fills `s` from a preset named in a document. The preset's errors are held back in their own list
// so that the complaint at the place that names the preset comes first, followed by the reasons
// from the preset file. If loading fails, `s` is unchanged.
void ReadPresetInto(const std::string& name, EmitterSettings& s, FieldContext& ctx) {
  Engine* engine = ctx.GetEngine();
  if (!engine) return ctx.Fail("preset '" + name + "': no engine to load it from");
  DocErrors errors;
  if (!LoadEmitterPreset(*engine, name, s, errors)) {
    ctx.Fail("preset '" + name + "' cannot be used");
    ctx.Report(errors);
  }
}

// Lays the keys of `v` over what `s` already holds. Failures show only in the errors reported
// through `ctx`; the return value is true even then, so callers look at their error list instead.
bool ReadSettingsObject(const json& v, EmitterSettings& s, FieldContext& ctx) {
  // The preset has to come before the other keys, since loading it replaces the whole of `s`. Left
  // to the sorted pass in ReadObject, it would run after "bursts" or "color" and wipe out those
  // overrides.
  if (v.is_object() && v.contains("preset")) {
    FieldContext at = ctx.Member("preset");
    if (!v["preset"].is_string())
      at.Fail("expected the name of a preset");
    else
      ReadPresetInto(v["preset"].get<std::string>(), s, at);
  }
  // These helpers return a callback bound to one field. The field is captured by reference and so
  // refers into `s` itself; `nonNegative` is a parameter of the helper and must be copied, because
  // it is gone when the callback runs.
  auto number = [](float& f, bool nonNegative) {
    return [&f, nonNegative](const json& x, FieldContext& c) { ReadNumber(x, f, c, nonNegative); };
  };
  auto range = [](FloatRange& r, bool nonNegative) {
    return [&r, nonNegative](const json& x, FieldContext& c) { ReadRange(x, r, c, nonNegative); };
  };
  auto flag = [](bool& b) {
    return [&b](const json& x, FieldContext& c) { FieldCodec<bool>::Read(x, b, c); };
  };
  std::vector<Reader> readers = {
      {"preset", [](const json&, FieldContext&) {}},  // read first, above
      {"duration",
       [&](const json& x, FieldContext& c) {
         ReadNumber(x, s.duration, c, true);
         // ReadNumber lets 0 through as not negative, so the zero case is refused here.
         if (s.duration <= 0.0f) c.Fail("must be more than 0");
       }},
      {"looping", flag(s.looping)},
      {"prewarm", flag(s.prewarm)},
      {"playOnAwake", flag(s.playOnAwake)},
      {"startDelay", number(s.startDelay, true)},
      {"rate", number(s.rate, true)},
      {"bursts",
       [&](const json& x, FieldContext& c) {
         if (!x.is_array()) return c.Fail(std::string("expected a list, got ") + JsonTypeName(x));
         // The list replaces the bursts of a preset instead of adding to them, and each entry
         // starts from the ParticleBurst defaults, not from the preset's burst at the same index.
         s.bursts.assign(x.size(), ParticleBurst{});
         for (size_t i = 0; i < x.size(); ++i) {
           FieldContext at = c.Element(i);
           ReadBurst(x[i], s.bursts[i], at);
         }
       }},
      {"maxParticles",
       [&](const json& x, FieldContext& c) {
         ReadCount(x, s.maxParticles, c, 0);
         if (s.maxParticles > kMaxPool) c.Fail("at most " + std::to_string(kMaxPool));
       }},
      {"lifetime",
       [&](const json& x, FieldContext& c) {
         ReadRange(x, s.lifetime, c, true);
         if (s.lifetime.max <= 0.0f) c.Fail("must be more than 0");
       }},
      {"speed", range(s.speed, false)},
      {"size", range(s.size, true)},
      {"rotation", range(s.rotation, false)},
      {"angularVelocity", range(s.angularVelocity, false)},
      {"color", [&](const json& x, FieldContext& c) { ReadColorRange(x, s.color, c); }},
      {"shape", [&](const json& x, FieldContext& c) { ReadShape(x, s.shape, c); }},
      {"space", [&](const json& x, FieldContext& c) { ReadName(x, kSpaces, s.space, c); }},
      {"gravity",
       [&](const json& x, FieldContext& c) {
         // A plain number is a vertical pull: -1400 gives {0, -1400}. Anything else is read as a
         // vector.
         if (x.is_number()) {
           float g = 0.0f;
           ReadNumber(x, g, c, false);
           s.gravity = {0.0f, g};
         } else {
           FieldCodec<Vec2>::Read(x, s.gravity, c);
         }
       }},
      {"drag", number(s.drag, true)},
      {"colorOverLifetime",
       [&](const json& x, FieldContext& c) {
         ReadKeys<GradientKey>(x, s.colorOverLifetime, c,
                               [](const json& val, GradientKey& k, FieldContext& at) {
                                 FieldCodec<Color>::Read(val, k.color, at);
                               });
       }},
      {"sizeOverLifetime",
       [&](const json& x, FieldContext& c) {
         ReadKeys<CurveKey>(x, s.sizeOverLifetime, c,
                            [](const json& val, CurveKey& k, FieldContext& at) {
                              ReadNumber(val, k.value, at, true);
                            });
       }},
      {"texture", [&](const json& x, FieldContext& c) { ReadName(x, kTextures, s.texture, c); }},
      {"sprite", [&](const json& x, FieldContext& c) { FieldCodec<Sprite>::Read(x, s.sprite, c); }},
      {"blend", [&](const json& x, FieldContext& c) { ReadName(x, kBlends, s.blend, c); }},
      {"stretch", number(s.stretch, true)},
      {"flicker",
       [&](const json& x, FieldContext& c) {
         ReadNumber(x, s.flicker, c, true);
         if (s.flicker > 1.0f) c.Fail("must be between 0 and 1");
       }},
      {"halo", [&](const json& x, FieldContext& c) { ReadHalo(x, s.halo, c); }},
      {"glitter", [&](const json& x, FieldContext& c) { ReadGlitter(x, s.glitter, c); }},
      {"seed",
       [&](const json& x, FieldContext& c) {
         // Read as 64 bits because the upper half of the uint32_t range does not fit a signed
         // 32-bit number. Integers above the int64_t range turn negative in the conversion and
         // fall to the "less than 0" test. A number written with a fraction, such as 5.0, is not
         // an integer to the JSON library and is refused.
         if (!x.is_number_integer() || x.get<int64_t>() < 0 || x.get<int64_t>() > 0xFFFFFFFFll)
           return c.Fail("expected a whole number from 0 to 4294967295");
         s.seed = static_cast<uint32_t>(x.get<int64_t>());
       }},
  };
  ReadObject(v, readers, ctx, "a preset name or an object of emitter settings");
  return true;
}

}  // namespace

bool ReadEmitterSettings(const json& value, EmitterSettings& out, FieldContext& ctx) {
  // Starts from the defaults, not from `out`: on success `out` is replaced as a whole, and fields
  // the document does not mention lose their earlier values.
  EmitterSettings settings;
  DocErrors errors;
  // Collected apart so that a broken value leaves `out` as it was.
  FieldContext local = ctx.Apart(errors);
  if (value.is_string())
    ReadPresetInto(value.get<std::string>(), settings, local);
  else
    ReadSettingsObject(value, settings, local);
  ctx.Report(errors);
  if (!errors.empty()) return false;
  out = std::move(settings);
  return true;
}

bool LoadEmitterPreset(Engine& engine, const std::string& name, EmitterSettings& out,
                       DocErrors& errors) {
  // The name becomes part of a file path below, so it is checked before any path is built from it.
  if (!Resources::IsSafePath(name)) {
    errors.push_back({"", "", "", "'" + name + "' is not a valid preset name"});
    return false;
  }
  Resources& res = engine.GetResources();
  std::string file = res.FilePath("particles/" + name + ".json");
  std::error_code ec;  // a name too long to be a file is a preset that is not there
  if (!std::filesystem::exists(file, ec)) {
    errors.push_back({file, "", "", "no such preset"});
    return false;
  }
  // The caller's list may already hold errors, so success is judged by whether it grew, not by
  // whether it is empty.
  size_t before = errors.size();
  std::shared_ptr<const Document> doc = res.LoadFile(file, errors);
  if (!doc) return false;
  // The outermost load sees 0 and the eighth nested file sees 7, so the ninth is refused. A preset
  // that names itself is therefore read eight times before the loop is reported, and a chain of
  // more than eight different files is refused in the same way.
  if (g_presetDepth >= kMaxPresetDepth) {
    errors.push_back({file, "", "preset", "presets start from each other in a loop"});
    return false;
  }
  // The increase and the decrease below must stay paired. A return placed between them would leave
  // the counter too high and use up depth for every later load.
  ++g_presetDepth;
  // Works on a copy of the caller's values, so keys the file lacks keep them and a failed load
  // leaves `out` alone. If A holds rate 5 and starts from B with rate 20 and drag 1, B is applied
  // first and A after it, giving rate 5 and drag 1.
  EmitterSettings settings = out;
  // A fresh context carrying this file's name makes complaints point at the preset file and not at
  // the document that uses it. The engine is passed along so that a preset named inside this file
  // can be loaded too.
  FieldContext ctx({file, "", "", ""}, errors, {}, &engine);
  // The root goes straight to the object reader, so a preset file has to hold an object; a bare
  // preset name is accepted only in a document value.
  ReadSettingsObject(doc->Root(), settings, ctx);
  --g_presetDepth;
  if (errors.size() != before) return false;
  out = std::move(settings);
  return true;
}

}  // namespace fl
