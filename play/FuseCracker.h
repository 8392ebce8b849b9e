#pragma once
// What the crackers lit on one fuse share: a fuse gauge image and a trigger collider that
// the lighter's flame touches (for the fuse-and-burst kinds both are the fuse object's
// own, and the component sits there; the sky shots carry theirs on the cracker's root);
// a burn marker slides from its authored place to the fuse's end while the gauge runs
// down by a fixed step every frame. The kinds differ in what their show does afterwards.

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"

namespace fl {
class Collider2D;
class Image;
}  // namespace fl

class FuseCracker : public fl::Component {
 public:
  bool isHited = false;  // lit: the gauge runs while true
  fl::Ref<fl::Object> burnObj;
  fl::Ref<fl::Image> fillImg;
  float xFloat = 0.0f;  // the burn marker's authored anchored position
  float yFloat = 0.0f;
  bool loopOnce = false;  // the burnt-fuse step has run

 protected:
  // Takes the fuse object's own image as the gauge and records the marker's place.
  void TakeGauge();
  void RecordMarker();
  // The ignition contract: false for anything but the lighter's flame. The burning-fuse
  // loop starts on the first contact only (when `fuseSound`); every contact shows the
  // marker (when `showMarker`) and tells the lighter to fade.
  bool Ignite(fl::Collider2D& other, bool fuseSound, bool showMarker = true);
  // One frame of burning; true on the one frame on which the fuse has burnt.
  bool BurnFrame();
  // The cracker's root (the fuse object's parent) and its first child, the body picture.
  fl::Object* Root() const;
  fl::Object* BodyPicture() const;
  // Reports completion to the play area.
  void Report() const;
};
