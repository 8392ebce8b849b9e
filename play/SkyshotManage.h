#pragma once
// The single sky shot (a rocket): when its fuse has burnt it smokes, 1.5 s later it rises
// into the sky while the backdrop moves, and at the top it bursts with a ground bang; the
// sky-burst sound follows 2 s later and the report, counting one sky shot, after
// `clrWait` seconds. The fuse loop sounds on through the rise and stops at the burst.

#include "platform/audio/AudioClip.h"
#include "platform/core/ComponentType.h"
#include "play/SkyRise.h"

class SkyshotManage : public SkyRise {
  FL_COMPONENT(SkyshotManage)
 public:
  fl::Ref<fl::Object> body;       // the cracker's picture, hidden at the burst
  fl::Ref<fl::Object> explosion;  // the burst, hidden until then
  // The rocket's own shell, heard 2 s after the burst, in place of the sound manager's
  // shared takes when set.
  fl::AudioClip skyClip;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void startBgAnim();
  void ExplodeHere();
  void skyshotSound();
  void clearWait();
};
