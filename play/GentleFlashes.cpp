#include "play/GentleFlashes.h"

#include <algorithm>

#include "platform/animation/Animator.h"
#include "platform/particles/ParticleSystem.h"
#include "state/ReduceFlashes.h"

namespace {

// A glow this big that lives this briefly, a few at a time, is a flash, not a spark.
constexpr float kFlashSize = 150.0f;      // canvas units across
constexpr float kFlashLifetime = 1.0f;    // seconds at most
constexpr int32_t kFlashParticles = 16;   // at most
constexpr float kFlashBrightness = 0.3f;  // of the authored alpha
constexpr float kFlashStretch = 2.0f;     // times the authored lifetime
constexpr float kFlashRise = 0.2f;        // share of the (stretched) life spent coming on
constexpr float kMostFlicker = 0.3f;      // a blink deeper than this reads as a strobe

bool IsFlash(const fl::EmitterSettings& e) {
  return e.blend == fl::BlendMode::Additive && e.size.max >= kFlashSize &&
         e.lifetime.max <= kFlashLifetime && e.maxParticles <= kFlashParticles;
}

}  // namespace

fl::EmitterSettings GentleFlashes::Soften(const fl::EmitterSettings& settings, bool& changed) {
  fl::EmitterSettings out = settings;
  changed = false;
  if (IsFlash(settings)) {
    changed = true;
    out.lifetime = {settings.lifetime.min * kFlashStretch, settings.lifetime.max * kFlashStretch};
    std::vector<fl::GradientKey> keys = settings.colorOverLifetime;
    if (keys.empty()) keys = {{0.0f, fl::Color::White()}, {1.0f, fl::Color::White()}};
    out.colorOverLifetime.clear();
    // It comes on from nothing instead of at full strength in its first frame.
    fl::Color first = keys.front().color;
    first.a = 0.0f;
    out.colorOverLifetime.push_back({0.0f, first});
    for (const fl::GradientKey& k : keys) {
      fl::Color c = k.color;
      c.a *= kFlashBrightness;
      out.colorOverLifetime.push_back({kFlashRise + (1.0f - kFlashRise) * k.t, c});
    }
  }
  if (out.flicker > kMostFlicker) out.flicker = kMostFlicker, changed = true;
  if (out.glitter.rate > 0.0f && out.glitter.flicker > kMostFlicker)
    out.glitter.flicker = kMostFlicker, changed = true;
  return out;
}

bool GentleFlashes::HasTwin(fl::Engine& engine, const std::string& controller) {
  auto it = twins_.find(controller);
  if (it == twins_.end())
    it =
        twins_
            .emplace(controller, engine.GetResources().Exists("Animators/" + controller + "Gentle"))
            .first;
  return it->second;
}

// Runs after the frame, before its picture: whatever was shown during it is softened before
// it is drawn. An effect shown this frame whose particles were already emitted starts again
// softened, a frame late, rather than showing its full flash once.
void GentleFlashes::AfterFrame(fl::Engine& engine) {
  if (!ReduceFlashes::On(engine.Prefs())) return;
  std::erase_if(seen_, [](const auto& entry) { return entry.second.expired(); });
  engine.ForEachObject(
      [&](fl::Object& object) {
        if (auto* animator = object.GetComponent<fl::Animator>()) {
          const std::string& name = animator->ControllerName();
          if (!name.empty() && HasTwin(engine, name)) {
            animator->SetController(name + "Gentle");
            // Its first pose now: the picture's own colour is full strength until then.
            animator->Tick(0.0f);
          }
        }
        auto* particles = object.GetComponent<fl::ParticleSystem>();
        if (!particles) return;
        auto [entry, fresh] = seen_.try_emplace(particles, particles->Life().Watch());
        if (!fresh) return;
        bool changed = false;
        fl::EmitterSettings softened = Soften(particles->emitter, changed);
        if (!changed) return;
        const bool emitting = particles->IsEmitting();
        particles->SetEmitter(softened);
        if (emitting) particles->Play();
      },
      /*activeOnly=*/true);
}
