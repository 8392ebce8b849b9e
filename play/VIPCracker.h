#pragma once
// A premium cracker with its own burst sounds: clip 0 rings when its star is lit, one
// of the others at the burst. The report comes `clrWait` seconds after the burst, so a
// canister whose breaks run on longer waits for its last one.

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
  float clrWait = 1.5f;  // seconds from the burst to the completion report

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void ExplodeHere();
  void clearWait();
};
