#pragma once
// Put on the effect object a cracker's burst shows: when the object is shown, the play
// area lights up around it (PlayAreaLight) in this colour, and the burst's moment is noted for
// the automatic drawing quality (Session(engine).lastBurstAt). In a document:
//   { "type": "BurstLight", "color": "#FFC070", "intensity": 1.0, "reach": 650,
//     "duration": 0.8 }
// Outside the play area (no PlayAreaLight in the scene) it does nothing.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "play/PlayAreaLight.h"

class BurstLight : public fl::Component {
  FL_COMPONENT(BurstLight)
 public:
  fl::Color color = fl::Color::Hex(0xFFC878);
  float intensity = 1.0f;  // 1: a ground cracker's bang
  float reach = 650.0f;    // canvas units the light carries
  float duration = 0.8f;   // seconds until it has gone

  void OnEnable() override;
};
