#pragma once
// A money thrower: a first bang throws coins (a looping clink) or bank notes (a series of
// 23 rustles), then the main burst 6.5 s later; it reports and disappears 1.5 s after that.

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/ComponentType.h"
#include "play/FuseCracker.h"

class MoneyThrower : public FuseCracker {
  FL_COMPONENT(MoneyThrower)
 public:
  fl::Ref<fl::Object> explosion;
  fl::Ref<fl::Object> effectPartcle;
  fl::Ref<fl::Object> body;
  std::vector<fl::AudioClip> clips;
  fl::AudioClip coinClip;
  bool isNote = false;
  fl::Ref<fl::Object> mainExplosion;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void ExplodeHere();
  void stopMoney();
  void mainExplosionWait();
  void clearWait();
};
