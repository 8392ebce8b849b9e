#pragma once
// The sparkler: a spark that runs slowly down the coated wire with its sparks, in one
// colour (the spark's own effect), or in bands of two or three colours that take over
// from each other as the coating burns down. 1.5 s after the spark has arrived the sparks
// and the fuse sound stop, and the report follows 1 s later. Nothing is counted.

#include "platform/core/ComponentType.h"
#include "play/SlowFuse.h"

class SpartkManage : public SlowFuse {
  FL_COMPONENT(SpartkManage)
 public:
  fl::Ref<fl::Object> burnObj;    // the travelling spark, with an effect of its own
  bool multiColorSparks = false;  // three bands: aSpark, bSpark, cSpark
  bool twoColorSparke = false;    // two bands: aSpark, bSpark
  fl::Ref<fl::Object> aSpark;
  fl::Ref<fl::Object> bSpark;
  fl::Ref<fl::Object> cSpark;
  bool aLoop = false;
  bool bLoop = false;
  bool cLoop = false;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void disableParticle();
  void clearWait();

 private:
  void CheckBands();
  void Bands(float fill);
  // Plays `on` and stops the others given.
  static void Switch(fl::Object* on, fl::Object* off1, fl::Object* off2 = nullptr);
};
