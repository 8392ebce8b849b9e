#pragma once
// The chicken: no fuse sound; when its fuse has burnt it smokes with a hiss, the backdrop
// animates and the chicken shrinks away, bursting with a poof once its scale is down to
// 0.1, and reports 4 s after the burst.

#include "platform/audio/AudioClip.h"
#include "platform/core/ComponentType.h"
#include "play/FuseCracker.h"

class ChickenControl : public FuseCracker {
  FL_COMPONENT(ChickenControl)
 public:
  fl::Ref<fl::Object> smoke;
  fl::Ref<fl::Object> body;
  fl::Ref<fl::Object> explosion;
  fl::Ref<fl::Object> parentObj;  // what shrinks
  bool canDecrease = false;
  bool lpOnce = false;
  fl::AudioClip smokeClip;  // the hiss of its smoke; empty: the shared fountain's spray
  fl::AudioClip burstClip;  // its poof; empty: a shared ground bang

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void startBgAnim();
  void ExplodeHere();
  void clearWait();
};
