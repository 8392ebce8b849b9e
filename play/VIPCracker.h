#pragma once
// A premium cracker with its own burst sounds: clip 0 rings when its star is lit, one
// of the others at the burst.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/ComponentType.h"
#include "play/FuseCracker.h"

class VIPCracker : public FuseCracker {
  FL_COMPONENT(VIPCracker)
 public:
  fl::Ref<fl::Object> explosion;
  fl::Ref<fl::Object> effectPartcle;
  std::vector<fl::AudioClip> clips;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void ExplodeHere();
  void clearWait();
};
