/*
 * Moves a handle with the finger and turns its place into a stored volume. A press notes the gap
 * between handle and finger, each drag event reapplies that gap and stores the clamped position,
 * and Update turns the position into fill and volume. OnEnable restores the stored position first,
 * so Update carries on from it.
 */
#include "menus/HandleManage.h"

#include <algorithm>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/PointerEvent.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"

FL_COMPONENT_TYPE(HandleManage) {
  type.Field("fillImg", &HandleManage::fillImg);
}

void HandleManage::StoreVolume(float fill) {
  if (fl::Image* image = fillImg.Get()) image->SetFillAmount(fill);
  fl::Prefs().SetFloat(Owner().Name() + "Value", fill);
}

void HandleManage::OnEnable() {
  float position = fl::Prefs().GetFloat(Owner().Name(), 0.0f);
  GetTransform().anchoredPosition = {position, 0.0f};
  StoreVolume(position * 100.0f / kRun / 100.0f);
}

void HandleManage::Update() {
  StoreVolume(GetTransform().anchoredPosition.x / kRun);
}

void HandleManage::OnPointerDown(const fl::PointerEvent& e) {
  fl::Camera& camera = GetEngine().MainCamera();
  fl::Vec2 world = GetTransform().WorldPosition();
  screenPoint = camera.WorldToScreenPoint(fl::Vec3(world));
  fl::Vec3 finger = camera.ScreenToWorldPoint({e.position.x, e.position.y, screenPoint.z});
  offset = fl::Vec3(world) - finger;
}

void HandleManage::OnDrag(const fl::PointerEvent& e) {
  fl::Camera& camera = GetEngine().MainCamera();
  fl::Vec3 finger = camera.ScreenToWorldPoint({e.position.x, e.position.y, screenPoint.z});
  fl::Transform& t = GetTransform();
  t.SetWorldPosition((finger + offset).XY());
  // Clamping after the world move keeps the handle in its groove and on its line: a result of 430
  // becomes 400, volume 1.
  float x = std::clamp(t.anchoredPosition.x, 0.0f, kRun);
  t.anchoredPosition = {x, 0.0f};
  fl::Prefs().SetFloat(Owner().Name(), x);
}
