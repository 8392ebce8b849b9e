#pragma once
// The chicken: no fuse sound; when its fuse has burnt it smokes, the backdrop animates
// and the chicken shrinks away, bursting once its scale is down to 0.1, and reports 4 s
// after the burst.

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

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void startBgAnim();
  void ExplodeHere();
  void clearWait();
};
