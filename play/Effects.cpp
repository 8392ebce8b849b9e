/*
 * Applies one particle or visibility command to an effect object and does nothing for a null
 * pointer. Play, Stop and Silence walk the object's whole tree through one recursive helper, while
 * the Own variants stay on the object itself.
 */
#include "play/Effects.h"

#include "platform/core/Object.h"
#include "platform/particles/ParticleSystem.h"

namespace effects {
namespace {
template <class Fn>
void EachSystem(fl::Object* o, Fn fn) {
  if (!o) return;
  for (auto* ps : o->GetComponents<fl::ParticleSystem>()) fn(*ps);
  for (size_t i = 0; i < o->ChildCount(); ++i) EachSystem(o->Child(i), fn);
}
}  // namespace

void Play(fl::Object* effect) {
  EachSystem(effect, [](fl::ParticleSystem& ps) { ps.Play(); });
}

void Stop(fl::Object* effect) {
  EachSystem(effect, [](fl::ParticleSystem& ps) { ps.Stop(); });
}

void Silence(fl::Object* effect) {
  EachSystem(effect, [](fl::ParticleSystem& ps) {
    // Emission is turned off first, so that none is running when the flying particles are cleared.
    ps.Stop();
    ps.Clear();
  });
}

void PlayOwn(fl::Object* effect) {
  if (effect)
    for (auto* ps : effect->GetComponents<fl::ParticleSystem>()) ps->Play();
}

void StopOwn(fl::Object* effect) {
  if (effect)
    for (auto* ps : effect->GetComponents<fl::ParticleSystem>()) ps->Stop();
}

void Show(fl::Object* effect, bool shown) {
  if (effect) effect->SetActive(shown);
}
}  // namespace effects
