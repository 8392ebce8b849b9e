#pragma once
// The handle of a volume slider in the settings panel. Its object's name is its
// preference key: the handle's position (0..400 along the groove) is stored under the
// name, the volume it gives (position / 400) under the name + "Value", which is what the
// sound manager reads. The settings panel has two: "SoundPref" and "MusicPref".

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

namespace fl {
class Image;
}

class HandleManage : public fl::Component {
  FL_COMPONENT(HandleManage)
 public:
  static constexpr float kRun = 400.0f;  // canvas units from silent to full

  fl::Ref<fl::Image> fillImg;  // the groove's fill, showing the volume
  fl::Vec3 screenPoint{};      // the handle on the screen when it was pressed
  fl::Vec3 offset{};           // handle minus finger, in the world, at the press

  void OnEnable() override;
  void Update() override;
  bool ReceivesPointer() const override { return true; }
  void OnPointerDown(const fl::PointerEvent& e) override;
  void OnDrag(const fl::PointerEvent& e) override;

 private:
  // The stored position, brought onto the groove (0..400; NaN is 0) with a warning if it
  // was off it.
  float StoredPosition() const;
  void StoreVolume(float fill);
};
