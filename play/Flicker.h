#pragma once
// Keeps a small light alive: the object's picture brightens and dims, and may stretch and
// sway, in an uneven rhythm of its own, as a star twinkles, a lamp's flame flickers or a
// paper lantern glows. The rhythm is a function of game time, so every run looks the same.
//   { "type": "Flicker", "speed": 1.3, "depth": 0.6, "stretch": 0, "sway": 0, "phase": 0.4 }

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class Flicker : public fl::Component {
  FL_COMPONENT(Flicker)
 public:
  float speed = 1.0f;    // beats per second, roughly
  float depth = 0.5f;    // 0..1: how far the brightness dips below the authored alpha
  float stretch = 0.0f;  // how much the height grows and shrinks (a flame licking up)
  float sway = 0.0f;     // degrees the picture leans either way
  float phase = 0.0f;    // seconds ahead of the shared clock, so neighbours differ

  void Start() override;
  void Update() override;

  // 0..1, smooth and uneven: the beat at game time `t` (seconds, phase included).
  static float Beat(float t);

 private:
  float alpha_ = 1.0f;
  fl::Vec3 scale_{1.0f, 1.0f, 1.0f};
  float rotation_ = 0.0f;
};
