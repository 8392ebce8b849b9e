#pragma once
// The loading screen's progress bar. It fills in random steps at a limited speed and then
// opens the home screen; it measures no loading work, it only gives the game a moment to
// introduce itself.

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

namespace fl {
class Image;
}

class Loader : public fl::Component {
  FL_COMPONENT(Loader)
 public:
  fl::Ref<fl::Image> fillImg;  // the bar, on this object
  float incrFloat = 0.0f;      // where the bar is heading; may run past full
  bool loopOnce = false;       // the home screen has been asked for

  void Start() override;
  void Update() override;

  void increaser();
  void sceneLoad();
};
