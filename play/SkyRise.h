#pragma once
// What the single sky shot and the battery share: a fuse whose sparks are a particle
// effect, a smoke effect that starts when the fuse has burnt, and 1.5 s later the rise:
// the backdrop starts its animation and `parentObj` shrinks toward nothing (2 units of
// scale-vector length per second of game time) as if it were flying off into the sky.
// Authored with its origin high above the cracker, the shrinking object also climbs, and
// its whistle is heard as it goes.

#include "platform/audio/AudioClip.h"
#include "play/FuseCracker.h"

class SkyRise : public FuseCracker {
 public:
  fl::Ref<fl::Object> smoke;
  fl::Ref<fl::Object> parentObj;  // what shrinks during the rise
  bool canDecrease = false;       // the rise is running
  bool lpOnce = false;            // the rise has ended and the bursts have started
  float clrWait = 4.0f;           // seconds from the (last) burst to the completion report
  fl::AudioClip whistleClip;      // its own whistle as it rises; empty: the shared one

 protected:
  // At start: the smoke and the fuse sparks stand still; the marker's place is recorded.
  void StartRise();
  // The ignition contract, with the fuse sparks replayed on every flame contact.
  bool LightFuse(fl::Collider2D& other);
  // One burning frame; true on the frame on which the fuse has burnt, when the smoke starts
  // and "startBgAnim" is scheduled.
  bool FuseFrame();
  // The backdrop's animator goes on, the rise begins and the whistle sounds.
  void StartBackdrop(fl::Object* background);
  // One frame of the rise; true on the one frame on which it has ended.
  bool RiseFrame();
};
