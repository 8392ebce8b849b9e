#pragma once
// The cylinder chain: a string of small crackers hung from a stand. Once lit, the
// cracker's own trigger area climbs `offSpeed` units a frame up the string: every fuse
// piece it passes ("SubString") goes, every cylinder it reaches ("SubCracker") starts to
// fizz and bursts 3.5 s later, and the report follows 6 s after cylinder number
// `totalCylinder` has been reached. The string itself is the fuse gauge, burning up by
// `decValue` a frame. Nothing is counted.

#include <cstdint>

#include "platform/core/ComponentType.h"
#include "platform/core/Sequence.h"
#include "play/FuseCracker.h"

class SoundManager;

class MultiCylinderCracker : public FuseCracker {
  FL_COMPONENT(MultiCylinderCracker)
 public:
  fl::Ref<SoundManager> sManager;
  float yOffset = 0.0f;       // the trigger area's climb so far
  int32_t totalCylinder = 2;  // cylinders reached when the report is scheduled
  float offSpeed = 0.01f;     // climb per frame, in the trigger's own units
  float decValue = 0.005f;    // fuse gauge step per frame
  int32_t cnt = 0;            // cylinders reached so far

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void ExplodeHere();
  void clearWait();
  fl::Sequence subExplode(fl::Ref<fl::Object> sub);

 private:
  // Whether the climb has passed every cylinder without reaching enough of them.
  bool ClimbedPastTheTop() const;
  float top_ = 0.0f;  // the highest cylinder's top, in the trigger's offset units
  bool complained_ = false;
  bool gaveUp_ = false;
};
