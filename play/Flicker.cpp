#include "play/Flicker.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Graphic.h"

FL_COMPONENT_TYPE(Flicker) {
  type.Field("speed", &Flicker::speed)
      .Field("depth", &Flicker::depth)
      .Field("stretch", &Flicker::stretch)
      .Field("sway", &Flicker::sway)
      .Field("phase", &Flicker::phase);
}

// Three sines whose periods share no small multiple: never quite the same twice.
float Flicker::Beat(float t) {
  constexpr float kTau = 6.28318530718f;
  // The weights 0.5, 0.3 and 0.2 add up to 1, which keeps v within -1..1 and the result within
  // 0..1.
  float v = 0.5f * std::sin(kTau * t) + 0.3f * std::sin(kTau * 2.37f * t + 1.3f) +
            0.2f * std::sin(kTau * 5.11f * t + 4.1f);
  return 0.5f + 0.5f * v;
}

void Flicker::Start() {
  if (auto* g = Owner().GetComponent<fl::Graphic>()) alpha_ = g->color.a;
  scale_ = GetTransform().localScale;
  rotation_ = GetTransform().rotation;
}

void Flicker::Update() {
  // The scene's own clock: a scene opened again flickers as it did the first time.
  float t = static_cast<float>(GetEngine().GetTime().sceneTime) * speed + phase * speed;
  float beat = Beat(t);
  if (auto* g = Owner().GetComponent<fl::Graphic>()) g->color.a = alpha_ * (1.0f - depth * beat);
  fl::Transform& tr = GetTransform();
  if (stretch != 0.0f) {
    float s = 1.0f + stretch * (Beat(t * 1.7f + 3.0f) - 0.5f);
    tr.localScale = {scale_.x / std::sqrt(s), scale_.y * s, scale_.z};
  }
  if (sway != 0.0f) tr.rotation = rotation_ + sway * (2.0f * Beat(t * 0.8f + 7.0f) - 1.0f);
}
