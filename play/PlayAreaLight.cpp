#include "play/PlayAreaLight.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/DrawList.h"
#include "state/ReduceFlashes.h"

FL_COMPONENT_TYPE(PlayAreaLight) {
  type.Field("pool", &PlayAreaLight::pool)
      .Field("groundY", &PlayAreaLight::groundY)
      .Field("sceneWash", &PlayAreaLight::sceneWash);
}

void PlayAreaLight::Flash(const LightFlash& flash) {
  if (!(flash.duration > 0.0f) || !(flash.intensity > 0.0f)) return;
  // Each flash flickers to its own beat, so two bangs never pulse in step.
  flashes_.push_back({flash, 0.0f, 1.7f * static_cast<float>(serial_++)});
}

namespace {
constexpr float kGentleStrength = 0.3f;  // of the authored intensity
constexpr float kGentleRise = 0.2f;      // seconds to come on
constexpr float kGentleStretch = 2.0f;   // times the authored duration
constexpr float kGentleCap = 0.3f;       // the most the live flashes together may light
}  // namespace

float PlayAreaLight::Lifetime(const LightFlash& flash) const {
  return gentle_ ? flash.duration * kGentleStretch : flash.duration;
}

// Full at once, then an exponential fall to about 1 % at the end of the duration, with a
// flicker that dies with it: the burning paper and sparks keep the light unsteady. Gentle:
// a smooth swell and the same fall, slower, without the flicker.
float PlayAreaLight::Strength(const Live& live) const {
  const LightFlash& f = live.flash;
  const float life = Lifetime(f);
  if (live.age >= life) return 0.0f;
  float t = live.age / life;
  float fall = std::exp(-4.6f * t);
  if (gentle_) {
    float rise = std::min(1.0f, live.age / kGentleRise);
    return kGentleStrength * f.intensity * fall * rise * rise * (3.0f - 2.0f * rise);
  }
  float flicker = 1.0f + 0.22f * std::sin(live.age * 47.0f + live.phase) *
                             std::sin(live.age * 29.0f + 2.0f * live.phase);
  return f.intensity * fall * flicker;
}

float PlayAreaLight::Brightness() const {
  float sum = 0.0f;
  for (const Live& live : flashes_) sum += Strength(live);
  return gentle_ ? std::min(sum, kGentleCap) : sum;
}

float PlayAreaLight::Share() const {
  if (!gentle_) return 1.0f;
  float sum = 0.0f;
  for (const Live& live : flashes_) sum += Strength(live);
  return sum > kGentleCap ? kGentleCap / sum : 1.0f;
}

void PlayAreaLight::Update() {
  gentle_ = ReduceFlashes::On(GetEngine().Prefs());
  float dt = GetEngine().GetTime().deltaTime;
  for (Live& live : flashes_) live.age += dt;
  std::erase_if(flashes_, [this](const Live& l) { return l.age >= Lifetime(l.flash); });
}

void PlayAreaLight::Draw(fl::DrawList& list) {
  auto texture = pool.Texture();
  const fl::Affine world;  // flashes are placed in world units
  const float share = Share();
  for (const Live& live : flashes_) {
    float s = Strength(live) * share;
    if (!(s > 0.0f)) continue;
    const LightFlash& f = live.flash;
    auto tint = [&](float alpha) {
      return fl::Color{f.color.r, f.color.g, f.color.b, std::min(1.0f, alpha)};
    };
    // The backdrop behind the burst, lit from the bang outwards.
    fl::Vec2 sky{f.at.x, f.at.y + 0.2f * f.reach};
    fl::Vec2 half{1.15f * f.reach, 1.15f * f.reach};
    list.AddQuad(texture, world, sky - half, sky + half, tint(0.75f * s), fl::BlendMode::Additive);
    // The ground under it: a flat pool, fainter the higher the burst is above it.
    float height = std::max(0.0f, f.at.y - groundY);
    float near = std::clamp(1.0f - height / (3.0f * f.reach), 0.15f, 1.0f);
    fl::Vec2 ground{f.at.x, groundY};
    fl::Vec2 flat{1.3f * f.reach, 0.34f * f.reach};
    list.AddQuad(texture, world, ground - flat, ground + flat, tint(1.1f * s * near),
                 fl::BlendMode::Additive);
    // A little of it on everything; none when the player asked for gentle light, as a
    // whole screen lighting up at once is what hurts most.
    if (sceneWash > 0.0f && !gentle_)
      list.AddQuad(nullptr, world, -fl::kCanvasSize * 0.5f, fl::kCanvasSize * 0.5f,
                   tint(sceneWash * s), fl::BlendMode::Additive);
  }
}
