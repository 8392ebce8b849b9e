#pragma once
// What the two slow-fuse spark crackers share: a fuse gauge (the fuse object's own image)
// that burns down by 0.001 a frame, five times slower than the others, and a spark that
// follows it vertically only, from its authored height down to the fuse's end. They have
// no burst: the show is the spark's run.

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace fl {
class Image;
}

class SlowFuse : public fl::Component {
 public:
  bool isHited = false;
  fl::Ref<fl::Image> fillImg;
  float currentValue = 0.0f;  // the spark's authored vertical anchored position
  bool loopOnce = false;      // the end has been scheduled
  fl::AudioClip fuseClip;     // the burning sound; the sound manager's fuse when left out

 protected:
  // Takes the own image as the gauge and records `spark`'s height.
  void TakeGauge(fl::Object* spark);
  // One burning frame; true on the one frame on which the spark has arrived (without a
  // spark, when the gauge is empty).
  bool BurnFrame(fl::Object* spark);
  void Report() const;
};
