#pragma once
// A flower-pot fountain: after its fuse it sprays for `Duration` seconds, then its smoke
// fades; the report comes 0.6 + Duration + 4.5 s after the fuse has burnt.

#include "platform/audio/AudioClip.h"
#include "platform/core/ComponentType.h"
#include "play/FuseCracker.h"

class FlowerPot : public FuseCracker {
  FL_COMPONENT(FlowerPot)
 public:
  fl::Ref<fl::Object> explosion;  // the fountain's particles
  fl::Ref<fl::Object> smoke;
  float Duration = 5.0f;
  fl::AudioClip sprayClip;  // its own hiss; empty: the shared one of its kind

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void ExplodeHere();
  void disableFlowerPot();
  void stopSmoke();
  void clearWait();
};
