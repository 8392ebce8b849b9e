/*
 * Records when a burst was shown and flashes the play area light from its place.
 */
#include "play/BurstLight.h"

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "state/GameSession.h"

FL_COMPONENT_TYPE(BurstLight) {
  type.Field("color", &BurstLight::color)
      .Field("intensity", &BurstLight::intensity)
      .Field("reach", &BurstLight::reach)
      .Field("duration", &BurstLight::duration);
}

void BurstLight::OnEnable() {
  // Noted before the search, so the time is kept even without a PlayAreaLight.
  Session(GetEngine()).lastBurstAt = GetEngine().GetTime().time;
  if (auto* light = GetEngine().FindObjectOfType<PlayAreaLight>())
    light->Flash({GetTransform().WorldPosition(), color, intensity, reach, duration});
}
