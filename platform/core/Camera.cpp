/*
 * Converts points between window and canvas with the scale and origin left by the last resize.
 */
#include "platform/core/Camera.h"

#include <algorithm>

namespace fl {

void Camera::SetScreenSize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  // The smaller ratio fits both axes: a 1080x2400 window gives min(1, 1.25) = 1 and origin (0,
  // 240).
  scale_ = std::min(width_ / kCanvasSize.x, height_ / kCanvasSize.y);
  origin_ = {(width_ - kCanvasSize.x * scale_) * 0.5f, (height_ - kCanvasSize.y * scale_) * 0.5f};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  return {origin_.x + (world.x + kCanvasSize.x * 0.5f) * scale_,
          origin_.y + (kCanvasSize.y * 0.5f - world.y) * scale_, world.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  return {(screen.x - origin_.x) / scale_ - kCanvasSize.x * 0.5f,
          kCanvasSize.y * 0.5f - (screen.y - origin_.y) / scale_, screen.z};
}

}  // namespace fl
