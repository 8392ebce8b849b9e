#pragma once
// The player's lighter: pressed and dragged by the finger (which keeps its grip point),
// gliding home when let go, fading away once a cracker has caught its flame. Its first
// child is the flame (tag "LighterTorch", a trigger collider and flame particles); its
// second child is the tutorial hint shown for the first two crackers until the first press.

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

class LighterManage : public fl::Component {
  FL_COMPONENT(LighterManage)
 public:
  fl::Vec3 screenPoint{};
  fl::Vec3 offset{};
  fl::Vec2 nativePos{};
  fl::Ref<fl::Object> tutorialObj;
  bool decreaseAlfa = false;  // set by a cracker at ignition
  float alfaFloat = 1.0f;
  bool backToPos = true;

  void OnEnable() override;
  void Update() override;
  bool ReceivesPointer() const override { return true; }
  void OnPointerDown(const fl::PointerEvent& e) override;
  void OnDrag(const fl::PointerEvent& e) override;
  void OnPointerUp(const fl::PointerEvent& e) override;

 private:
  void PlayFlame(bool play);
};
