#pragma once
// A plain ground cracker (or, with isSutli, a string bomb): it bursts 0.6 s after its
// fuse has burnt and reports 1.5 s later, counting one ground burst.

#include "platform/audio/AudioClip.h"
#include "platform/core/ComponentType.h"
#include "play/FuseCracker.h"

class SoundManager;

class CrackerManage : public FuseCracker {
  FL_COMPONENT(CrackerManage)
 public:
  fl::Ref<fl::Object> explosion;
  fl::Ref<SoundManager> sManager;
  bool isSutli = false;
  fl::AudioClip burstClip;  // its own bang; empty: the shared one of its kind

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void ExplodeHere();
  void clearWait();
};
