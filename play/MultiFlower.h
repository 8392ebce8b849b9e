#pragma once
// The flower wheel: the flower that carries several strings (fuses, `MultiStringRound`).
// It stands still until the first lit string has burnt, then turns a tenth of a degree a
// frame faster every frame (at most 200) until a string tells it to slow down, and slows
// by the same step to a stop. The strings keep its count and remember the last one lit.
// While its jets turn it their whirr sounds, as loud as the spin is fast, dying out as it
// starts to slow.

#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class MultiFlower : public fl::Component {
  FL_COMPONENT(MultiFlower)
 public:
  float speed = 1.0f;           // degrees per frame
  int32_t stringCount = 0;      // strings lit so far
  fl::Ref<fl::Object> lastObj;  // the string lit most recently
  bool isFinished = false;      // slowing down
  bool canRotate = false;       // turning; no string can be lit any more
  fl::AudioClip fuseClip;       // its strings' own fuse loop; empty: the shared one
  fl::AudioClip whirlClip;      // its own whirr while it turns; empty: the shared wheel loop

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Whirl(bool on);
  bool whirling_ = false;
  bool whirled_ = false;  // the whirr has run; a flower turns once
  float dying_ = 1.0f;    // what is left of the whirr once the flower slows
};
