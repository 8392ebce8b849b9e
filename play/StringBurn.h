#pragma once
// The sky-shot battery: the same fuse and rise as the single sky shot, then its sub-shots
// (the children of `bodyParent`, in child order, or from the last with `antiSequence`)
// burst one after another, `delayBetweenExplosn` seconds apart, each with a static bang
// and its sky-burst sound 2 s later. Crackers 60 and 61 follow every sub-shot with four
// more bangs, a second apart. The report, counting one battery, comes `clrWait` seconds
// after the last bang: the last sub-shot, or for 60 and 61 the last sub-shot's fourth
// extra bang.

#include <cstdint>
#include <vector>

#include "platform/core/ComponentType.h"
#include "play/SkyRise.h"

class StringBurn : public SkyRise {
  FL_COMPONENT(StringBurn)
 public:
  fl::Ref<fl::Object> bodyParent;  // its children are the sub-shots
  std::vector<fl::Ref<fl::Object>> bodyObjs;
  int32_t shotCounts = 2;            // sub-shots still to burst
  fl::Ref<fl::Object> bg;            // the play area's backdrop
  int32_t countInt = 0;              // sub-shots burst so far
  bool DestroySubCracker = false;    // each sub-shot's picture goes at its burst
  float delayBetweenExplosn = 0.2f;  // seconds between sub-shots
  bool antiSequence = false;         // from the last sub-shot to the first

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void startBgAnim();
  void ExplodeHere();
  void skyshotSound();
  void skyshotSudden();
  void skyshotSuddenS();
  void skyshotSuddenU();
  void skyshotSuddenB();
  void clearWait();

 private:
  // One bang of the chain and its sky-burst sound; the next link, if any, a second later.
  void ChainBang(const char* next);
  // This battery follows every sub-shot with its chain of extra bangs.
  bool Chains() const;
};
