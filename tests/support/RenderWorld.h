#pragma once
// A test world that draws: pictures written into its asset folder, images placed on the
// canvas, and offscreen renders (the real software renderer) whose pixels tests read.

#include <memory>
#include <string>

#include "platform/core/Camera.h"
#include "platform/device/Screenshot.h"
#include "platform/render/Image.h"
#include "tests/support/TestWorld.h"

namespace fltest {

// An SVG document of the given size around `body`.
inline std::string Svg(int width, int height, const std::string& body) {
  std::string w = std::to_string(width), h = std::to_string(height);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h + "\">" + body + "</svg>";
}

class RenderWorld : public TestWorld {
 protected:
  // <assets>/sprites/<name>.svg
  void WriteSvg(const std::string& name, const std::string& svg) {
    WriteText("sprites/" + name + ".svg", svg);
  }

  // An image on a new root object, pivot at its centre, at `pos` (canvas units from the
  // centre, y up).
  fl::Image* AddImage(const std::string& name, fl::Vec2 pos, fl::Vec2 size, fl::Color color,
                      const std::string& sprite = "", fl::Object* parent = nullptr) {
    fl::Object* o = engine->CreateObject(name, parent);
    o->transform.anchoredPosition = pos;
    o->transform.size = size;
    auto* image = o->AddComponent<fl::Image>();
    image->color = color;
    if (!sprite.empty()) image->sprite = fl::Sprite::Load(*engine, sprite);
    return image;
  }

  std::unique_ptr<fl::Screenshot> Shoot(int width, int height) {
    auto shot = std::make_unique<fl::Screenshot>(width, height);
    EXPECT_TRUE(shot->Ok()) << shot->Error();
    shot->Render(*engine);
    return shot;
  }

  // The pixel showing canvas point `world` in a shot.
  static fl::Rgba AtWorld(const fl::Screenshot& shot, fl::Vec2 world) {
    fl::Camera camera;
    camera.SetScreenSize(shot.Width(), shot.Height());
    fl::Vec2 p = camera.WorldToScreen(world);
    return shot.At(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  static bool Near(fl::Rgba c, int r, int g, int b, int tolerance = 8) {
    auto close = [&](int a, int e) { return a >= e - tolerance && a <= e + tolerance; };
    return close(c.r, r) && close(c.g, g) && close(c.b, b);
  }
};

}  // namespace fltest

// Pixels print as (r, g, b, a) in failure messages.
namespace fl {
inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace fl
