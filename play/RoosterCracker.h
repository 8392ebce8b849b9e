#pragma once
// The rooster: after its fuse it comes alive (its animation plays with fifteen duck
// calls) and bursts 8 s later; it reports and disappears 1.5 s after that.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/ComponentType.h"
#include "play/FuseCracker.h"

class RoosterCracker : public FuseCracker {
  FL_COMPONENT(RoosterCracker)
 public:
  fl::Ref<fl::Object> effectPartcle;
  fl::Ref<fl::Object> body;
  std::vector<fl::AudioClip> clips;
  fl::Ref<fl::Object> mainExplosion;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void ExplodeHere();
  void mainExplosionWait();
  void clearWait();
};
