#pragma once
// The alien launcher, played with its launch button instead of the lighter (which it puts
// away). A click gathers magic dust round the waiting craft; 1.5 s later a nova glows,
// and at 2 s the stage shrinks by 0.03 a frame to a tenth of its size while the backdrop
// moves, as the craft rises away. 0.4 s after that the craft is thrown upward with a
// burst and the report follows 2 s later. Nothing is counted.

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/render/Sprite.h"

namespace fl {
class Button;
}

class AllienExplode : public fl::Component {
  FL_COMPONENT(AllienExplode)
 public:
  fl::Sprite greenSprite;  // the launch button once pressed
  fl::Sprite redSprite;    // the launch button before
  fl::Ref<fl::Button> aButton;
  fl::Ref<fl::Object> selfFlotters;  // floating round the waiting craft
  fl::Ref<fl::Object> novaObj;       // the glow before the launch
  fl::Ref<fl::Object> MagicalDust;   // gathers after the press
  fl::Ref<fl::Object> explodeObj;    // the launch burst
  fl::Ref<fl::Object> shadow;
  fl::Ref<fl::Object> hand;       // points at the launch button
  fl::Ref<fl::Object> bg;         // the play area's backdrop
  bool canDecrease = false;       // the stage is shrinking
  fl::Ref<fl::Object> parentObj;  // the stage: the craft's parent
  bool loopOnce = false;          // the launch has been scheduled
  fl::AudioClip tapClip;          // the press and the launch; the sound manager's when left out
  fl::AudioClip launchClip;

  // The upward push of the launch, in newtons, on a body of the physics' usual kilogram.
  static constexpr float kLaunchForce = 8000.0f;

  void Start() override;
  void Update() override;
  void launchHere();
  void startNova();
  void stopMagicalDust();
  void explodeHere();
  void stopNova();
  void clearWait();

 private:
  void ShowButton(const fl::Sprite& sprite);
};
