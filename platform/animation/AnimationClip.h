#pragma once
// Keyframed animation: clips of property tracks, and the controller documents that tie
// clips into states with transitions. A controller lives at
// <assets>/resources/Animators/<name>.json (or inline in an Animator's "controller"):
//
//   { "defaultState": "Idle",
//     "clips": { "Kick": { "length": 0.3, "loop": false, "tracks": [
//         { "property": "position", "keys": [[0, [0, 0]], [0.1, [0, -14]], [0.3, [0, 0]]] },
//         { "path": "Wing", "property": "rotation", "keys": [[0, 0], [0.15, 30, "step"]] },
//         { "property": "Image.sprite", "keys": [[0, "gun/pulled"], [0.2, "gun/rest"]] } ] } },
//     "states": [ { "name": "Idle" },
//                 { "name": "Fire", "clip": "Kick", "next": "Idle" } ],
//     "transitions": [ { "trigger": "Shoot", "to": "Fire" },
//                      { "trigger": "UpdateBack", "from": "Open", "to": "Close" } ] }
//
// A state's "clip" names an entry of "clips" or is a clip object itself; a state without
// one holds still. "next" is taken when a non-looping clip ends. A transition without
// "from" leaves any state. "defaultState" is the first state when left out.
//
// Track properties: "position" (anchored position [x, y]), "scale" (a number or
// [x, y(, z)]), "rotation" (degrees), "alpha" (the colour alpha of the object's Graphic),
// "active" (true/false, shows or hides the object), or "<Component>.<field>" for any
// field a component type describes (a sprite swap is "Image.sprite"); such values are
// read as a document would, and numbers interpolate. A key is [time, value] or
// [time, value, "step"]: a step key holds its value until the next key; other keys
// blend linearly into the next. "path" picks a descendant by names ("Wing", "Arm/Hand").

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/documents/DocError.h"

namespace fl {

class Engine;
class FieldContext;

enum class TrackProperty { Position, Scale, Rotation, Alpha, Active, Field };

struct AnimationKey {
  float time = 0.0f;
  float value[3] = {0.0f, 0.0f, 0.0f};  // as many as the property has
  bool step = false;
  // Component field tracks: the value as written (null for the others).
  std::shared_ptr<const nlohmann::json> raw;
};

struct AnimationTrack {
  std::string path;  // from the animated object; "" is the object itself
  TrackProperty property = TrackProperty::Position;
  std::string component;  // Field tracks: component type and field name
  std::string field;
  bool numeric = false;  // Field tracks whose values are all numbers blend
  std::vector<AnimationKey> keys;

  int Dimensions() const;
  // The value at `time` into `out` (Dimensions() floats); returns the key in effect (the
  // last key at or before `time`, 0 before the first).
  size_t Sample(float time, float* out) const;
};

struct AnimationClip {
  std::string name;
  float length = 0.0f;  // seconds; the last key's time when the document leaves it out
  bool loop = false;
  std::vector<AnimationTrack> tracks;
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // null: the state holds still
  int next = -1;                              // taken when a non-looping clip ends
  float speed = 1.0f;
};

struct AnimatorTransition {
  std::string trigger;
  int from = -1;  // -1: from any state
  int to = 0;
};

class AnimatorController {
 public:
  std::string source;  // the file or document place it was read from, for log lines
  std::vector<AnimatorState> states;
  int defaultState = 0;
  std::vector<AnimatorTransition> transitions;

  // Index of the state with this name, or -1.
  int FindState(std::string_view name) const;
  bool HasTrigger(std::string_view trigger) const;

  // Reads a controller object; null with every problem reported through `ctx`.
  static std::shared_ptr<const AnimatorController> Read(const nlohmann::json& doc,
                                                        FieldContext& ctx);
  // Reads resources/Animators/<name>.json; null with the problems in `errors`.
  static std::shared_ptr<const AnimatorController> Load(Engine& engine, std::string_view name,
                                                        DocErrors& errors);
};

}  // namespace fl
