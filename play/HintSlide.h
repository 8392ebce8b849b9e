#pragma once
// The tutorial hint's slide, aimed at what is really on the stage: the ghost lighter and
// the finger travel `progress` (0..1, animated by the hint's clip) of the way that brings
// this lighter's flame onto the cracker's fuse, so the gesture shown is the one that works
// whatever the lighter's shape or the fuse's place. The ring marks where the flame must
// go and the dotted trail lies along the finger's way. Children: Trail, Ring, Ghost, Hand.

#include "platform/base/Math.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class HintSlide : public fl::Component {
  FL_COMPONENT(HintSlide)
 public:
  float progress = 0.0f;
  fl::Vec2 fingertip{-15.0f, 71.0f};  // the hand picture's hot spot, from its centre

  void Start() override;
  void Update() override;

  // How far the lighter must travel, in the hint's own units; zero with nothing to light.
  fl::Vec2 Way() const { return way_; }

 private:
  fl::Vec2 way_{};
  fl::Vec2 ghostRest_{}, handRest_{};
};
