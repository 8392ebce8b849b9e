#pragma once
// The main camera: shows the whole 1080x1920 canvas in a window of any size, scaled to
// fit and centred (letterboxed). Screen points are window pixels with y pointing down;
// the depth component passes through unchanged.

#include "platform/base/Math.h"
#include "platform/core/Transform.h"

namespace fl {

class Camera {
 public:
  void SetScreenSize(int width, int height);
  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }
  // Window pixels per canvas unit.
  float Scale() const { return scale_; }
  // Window pixel of the canvas's top-left corner.
  Vec2 CanvasOrigin() const { return origin_; }

  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec2 WorldToScreen(Vec2 world) const { return WorldToScreenPoint(Vec3(world)).XY(); }
  Vec2 ScreenToWorld(Vec2 screen) const { return ScreenToWorldPoint(Vec3(screen)).XY(); }

 private:
  int width_ = static_cast<int>(kCanvasSize.x);
  int height_ = static_cast<int>(kCanvasSize.y);
  float scale_ = 1.0f;
  Vec2 origin_{};
};

}  // namespace fl
