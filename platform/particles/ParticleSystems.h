#pragma once
// The frame system that moves every shown particle system once per frame, at the end of
// the frame step (after all Updates, so emitters have been placed), with game time.
// Systems join when their component is enabled on an active object and leave when it
// is disabled or removed; they are stepped in the order they joined.

#include <cstddef>
#include <vector>

#include "platform/core/Engine.h"

namespace fl {

class ParticleSystem;

class ParticleSystems : public FrameSystem {
 public:
  void AfterUpdate(Engine& engine) override;

  void Add(ParticleSystem* system);
  void Remove(ParticleSystem* system);
  const std::vector<ParticleSystem*>& Systems() const { return systems_; }
  // Live particles over all systems, glitter included.
  size_t LiveParticles() const;

 private:
  std::vector<ParticleSystem*> systems_;
};

}  // namespace fl
