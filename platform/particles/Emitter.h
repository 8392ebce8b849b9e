#pragma once
// What a particle system emits and how its particles move and look: a plain settings
// struct with the defaults documents start from. A document gives it as the
// ParticleSystem's "emitter" field: either the name of a preset file
// (<assets>/particles/<name>.json) or an object whose keys are the fields below; an
// object may start from a preset ("preset": "ground_burst") and override some keys.
//
//   { "duration": 1.0, "looping": false, "rate": 0,
//     "bursts": [ { "time": 0, "count": 120 } ],
//     "lifetime": [0.6, 1.2], "speed": [300, 900], "size": [10, 18],
//     "shape": { "type": "cone", "angle": 70, "direction": 90 },
//     "gravity": -1400, "drag": 1.5,
//     "color": "#FFE8B0", "colorOverLifetime": [[0, "#FFFFFFFF"], [0.3, "#FFB040FF"],
//                                                [1, "#FF300000"]],
//     "sizeOverLifetime": [[0, 1], [1, 0.3]],
//     "texture": "streak", "blend": "additive", "stretch": 0.04,
//     "halo": { "size": 5, "alpha": 0.15 },
//     "glitter": { "rate": 30, "lifetime": [0.2, 0.5], "size": [4, 8] } }
//
// A number range is a number or [min, max]. Colours are "#RRGGBB", "#RRGGBBAA" or
// [r, g, b, a]. Gradients and curves are lists of [t, value] keys with t from 0 (birth)
// to 1 (death), in ascending order. Every complaint names the file, object and field.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/documents/DocError.h"
#include "platform/render/DrawList.h"
#include "platform/render/Sprite.h"

namespace fl {

class Engine;
class FieldContext;

enum class EmitterShapeType { Point, Circle, Cone, Box, Edge };
enum class ParticleTexture { Glow, Streak, Star, Smoke };
enum class SimulationSpace { World, Local };

struct FloatRange {
  float min = 0.0f;
  float max = 0.0f;
};

struct ColorRange {  // a particle's start colour is picked between the two
  Color a = Color::White();
  Color b = Color::White();
};

struct GradientKey {
  float t = 0.0f;
  Color color = Color::White();
};

struct CurveKey {
  float t = 0.0f;
  float value = 1.0f;
};

struct ParticleBurst {
  float time = 0.0f;      // seconds after the start of each loop
  int32_t count = 0;      // particles per cycle
  int32_t cycles = 1;     // how many times it fires
  float interval = 0.0f;  // seconds between cycles
};

// Where new particles appear and which way they fly. Offsets and directions are in the
// emitter's own space (they turn and scale with its object); angles in degrees,
// counter-clockwise, 90 = up.
struct EmitterShape {
  EmitterShapeType type = EmitterShapeType::Cone;
  float radius = 0.0f;        // circle: disc radius; cone: half-width of its base
  float angle = -1.0f;        // spread either side of `direction`; < 0: the shape's own
                              // default (point 180, circle radial, cone 25, box/edge 0)
  float direction = 90.0f;    // centre of the spread
  Vec2 size{100.0f, 100.0f};  // box: width and height
  float length = 100.0f;      // edge: a segment along the emitter's x axis
  bool rim = false;           // circle: on the circle line instead of inside the disc

  float SpreadDegrees() const;
};

// Secondary sparkles shed by live particles: small, short-lived and nearly still.
struct GlitterSettings {
  float rate = 0.0f;  // sparkles per second per live particle; 0: none
  FloatRange lifetime{0.2f, 0.45f};
  FloatRange size{3.0f, 7.0f};
  FloatRange speed{0.0f, 40.0f};  // random direction
  float inherit = 0.1f;           // share of the parent particle's velocity
  float gravity = 0.0f;           // canvas units/s², y up
  Color color = Color::White();   // multiplied by the parent's colour at that moment
  float flicker = 0.6f;           // 0..1: how much the brightness jumps frame to frame
  ParticleTexture texture = ParticleTexture::Star;
  int32_t maxParticles = 2000;
};

// A soft glow drawn under every particle, centred on it: the light a spark throws on the
// air around it. Where sparks crowd, the halos add up to a bright haze.
struct HaloSettings {
  float size = 0.0f;   // times the particle's size; 0: no halo
  float alpha = 0.2f;  // times the particle's alpha
};

struct EmitterSettings {
  // Timing
  float duration = 5.0f;    // seconds of one emission cycle
  bool looping = true;      // starts the cycle again at its end
  bool prewarm = false;     // a looping system starts as if it had run one cycle
  bool playOnAwake = true;  // plays whenever its object is shown
  float startDelay = 0.0f;  // seconds from Play to the first emission
  float rate = 10.0f;       // particles per second, spread evenly
  std::vector<ParticleBurst> bursts;
  int32_t maxParticles = 1000;  // the pool; emission beyond it is dropped

  // Birth
  FloatRange lifetime{1.0f, 1.0f};         // seconds
  FloatRange speed{100.0f, 100.0f};        // canvas units per second
  FloatRange size{20.0f, 20.0f};           // canvas units
  FloatRange rotation{0.0f, 0.0f};         // degrees
  FloatRange angularVelocity{0.0f, 0.0f};  // degrees per second
  ColorRange color;
  EmitterShape shape;
  SimulationSpace space = SimulationSpace::World;  // world: particles stay where they were
                                                   // emitted when the emitter moves

  // Motion
  Vec2 gravity{0.0f, 0.0f};  // canvas units/s²; y up, so a fall is negative (local space:
                             // along the emitter's own axes)
  float drag = 0.0f;         // per second: speed shrinks by exp(-drag * t)

  // Look
  std::vector<GradientKey> colorOverLifetime;  // empty: the start colour unchanged
  std::vector<CurveKey> sizeOverLifetime;      // empty: the start size unchanged
  ParticleTexture texture = ParticleTexture::Glow;
  Sprite sprite;  // a picture by name instead ("particles/flame"), in its own proportions
  BlendMode blend = BlendMode::Additive;  // additive for light, alpha for smoke
  float stretch = 0.0f;  // seconds of travel a particle is drawn long (0: a rotated square)
  float flicker = 0.0f;  // 0..1: random brightness loss per particle per frame
  HaloSettings halo;
  GlitterSettings glitter;

  uint32_t seed = 0;  // 0: derived from the engine's seed and the object
};

// Reads settings from a document value (a preset name or an object), reporting through
// `ctx`. Presets are looked up in the current engine's asset folder.
bool ReadEmitterSettings(const nlohmann::json& value, EmitterSettings& out, FieldContext& ctx);

// Loads <assets>/particles/<name>.json into `out`; false with every problem in `errors`.
bool LoadEmitterPreset(Engine& engine, const std::string& name, EmitterSettings& out,
                       DocErrors& errors);

template <class T>
struct FieldCodec;

template <>
struct FieldCodec<EmitterSettings> {
  static void Read(const nlohmann::json& v, EmitterSettings& out, FieldContext& ctx) {
    ReadEmitterSettings(v, out, ctx);
  }
};

}  // namespace fl
