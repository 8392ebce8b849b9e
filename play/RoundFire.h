#pragma once
// The spinning wheel, and the circle that spins along with it. Lit once, the wheel's fuse
// burns for 2 s; then both turn, a tenth of a degree a frame faster every frame, while the
// wheel's two parts slide inward. Once the first part is at its mark the wheel shows its
// end effect and slows by 0.3 degree a frame to a stop, and the report follows. The
// circle (`isCircle`) never slows: it shrinks toward 1 / speed and stops its sparks once
// it is down to half its size. While the wheel turns its whirr sounds, as loud as the spin
// is fast, and stops when the wheel stands still.

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class RoundFire : public fl::Component {
  FL_COMPONENT(RoundFire)
 public:
  float speed = 25.0f;  // degrees per frame; 1 from the start
  bool isCircle = false;
  fl::Ref<fl::Object> scaleObj;    // the wheel's circle; the circle's own sparks' holder
  bool canBehave = false;          // turning
  bool isFinished = false;         // slowing down
  bool singleBool = false;         // the fuse loop's stop has been scheduled
  bool loopOnce = false;           // the report has been scheduled
  fl::Ref<fl::Object> stringBurn;  // the burning fuse, hidden until lit
  bool isHited = false;
  fl::AudioClip fuseClip;   // its own burning fuse; empty: the shared fuse loop
  fl::AudioClip whirlClip;  // its own whirr while it turns; empty: the shared wheel loop

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void BehaveWait();
  void soundOffWait();
  void clearWait();

 private:
  void CircleFrame();
  void WheelFrame();
  void Whirl(bool on);
  bool whirling_ = false;
};
