#pragma once
// One string of the flower wheel: a fuse with its own gauge (the string's image) and its
// own trigger. Strings can be lit one after another until the first of them has burnt;
// then the flower turns and the rest stay as they are. Each burnt string sprays its
// sparks for 8.5 s while the flower turns, and the last string lit reports, 12.5 s after
// its fuse has burnt. The lighter fades once a third string is lit.

#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class MultiFlower;

class MultiStringRound : public fl::Component {
  FL_COMPONENT(MultiStringRound)
 public:
  fl::Ref<fl::Object> stringBurn;   // the burning fuse, hidden until lit
  bool canBehave = false;           // the fuse is burning
  fl::Ref<fl::Object> flowerParti;  // this string's sparks once it has burnt
  fl::Ref<fl::Object> smokeParti;
  bool loopOnce = false;  // the end of the fuse has been handled

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void disableAfter();
  void smokeDisableWait();
  void soundOffWait();
  void clearWait();

 private:
  MultiFlower* Flower();
};
