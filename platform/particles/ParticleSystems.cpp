#include "platform/particles/ParticleSystems.h"

#include <algorithm>

#include "platform/particles/ParticleSystem.h"

namespace fl {

void ParticleSystems::AfterUpdate(Engine& engine) {
  double now = engine.GetTime().time;
  // Stepping calls no game code, so the list cannot change under this loop.
  for (ParticleSystem* s : systems_) s->Step(now);
}

void ParticleSystems::Add(ParticleSystem* system) {
  if (std::find(systems_.begin(), systems_.end(), system) == systems_.end())
    systems_.push_back(system);
}

void ParticleSystems::Remove(ParticleSystem* system) {
  // Erase, not swap: the stepping order stays the joining order.
  auto it = std::find(systems_.begin(), systems_.end(), system);
  if (it != systems_.end()) systems_.erase(it);
}

size_t ParticleSystems::LiveParticles() const {
  size_t n = 0;
  for (const ParticleSystem* s : systems_)
    n += static_cast<size_t>(s->ParticleCount() + s->GlitterCount());
  return n;
}

}  // namespace fl
