#pragma once
// The spark-run cracker: one effect rides the spark down the body for the whole slow
// fuse. When the spark arrives the effect and the fuse sound stop at once, and the report
// follows 2.5 s later. Nothing is counted.

#include "platform/core/ComponentType.h"
#include "play/SlowFuse.h"

class Cracker30 : public SlowFuse {
  FL_COMPONENT(Cracker30)
 public:
  fl::Ref<fl::Object> SparkObj;  // the travelling spark and its effect

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(fl::Collider2D& other) override;
  void disableParticle();
  void clearWait();
};
