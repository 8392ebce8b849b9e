/*
 * Turns a handle's place on its groove into a stored volume. Enabling restores the stored position
 * and its volume; a press records where the finger sits relative to the handle, and each drag uses
 * that record to move it and store the position. The volume is derived again on every update.
 */
#include "menus/HandleManage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/PointerEvent.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"

FL_COMPONENT_TYPE(HandleManage) {
  type.Field("fillImg", &HandleManage::fillImg);
}

void HandleManage::StoreVolume(float fill) {
  if (fl::Image* image = fillImg.Get()) image->SetFillAmount(fill);
  GetEngine().Prefs().SetFloat(Owner().Name() + "Value", fill);
}

float HandleManage::StoredPosition() const {
  fl::PrefStore& prefs = GetEngine().Prefs();
  const std::string& key = Owner().Name();
  float stored = prefs.GetFloat(key, 0.0f);
  // NaN is tested first because clamp would hand it back unchanged; a stored 520 becomes 400, and
  // -3 becomes 0.
  float position = std::isnan(stored) ? 0.0f : std::clamp(stored, 0.0f, kRun);
  if (position == stored) return position;
  // Anywhere else the handle would sit off its groove, perhaps off the screen, out of reach.
  // Stored back on the groove, so this is said once.
  char held[32];
  std::snprintf(held, sizeof held, "%g", static_cast<double>(stored));
  fl::Log::Warning("the slider position \"" + key + "\" held " + held +
                   ", off its groove (0 to 400); it reads as " +
                   std::to_string(static_cast<int>(position)));
  prefs.SetFloat(key, position);
  return position;
}

void HandleManage::OnEnable() {
  float position = StoredPosition();
  GetTransform().anchoredPosition = {position, 0.0f};
  // A position of 200 gives 0.5, stored here without waiting for the first update.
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
  // The move is made in world space, then read back as a groove position: a finger that would take
  // the handle to 430 leaves it at 400, and any vertical drift returns to 0.
  t.SetWorldPosition((finger + offset).XY());
  float x = std::clamp(t.anchoredPosition.x, 0.0f, kRun);
  t.anchoredPosition = {x, 0.0f};
  GetEngine().Prefs().SetFloat(Owner().Name(), x);
}
