#pragma once
// A picture on an object's rectangle: its sprite stretched over Transform RectMin..RectMax,
// tinted by `color` (alpha too). Without a sprite it is a flat rectangle of `color`.
//
// A filled image shows only part of itself, `FillAmount()` from 0 (nothing) to 1 (all):
//   Horizontal  cut from the left edge (fillOrigin Right: from the right edge);
//   Vertical    cut from the bottom edge (fillOrigin Top: from the top edge);
//   Radial360   a sweep about the centre starting at the fillOrigin side (Bottom unless
//               set), clockwise unless fillClockwise is false.
// The visible part keeps its place and its part of the picture; nothing is squeezed.
//
// In documents, { "type": "Image", "sprite": "crackers/fuse", "color": "#FFFFFF",
// "imageType": "Filled", "fillMethod": "Vertical", "fillAmount": 1 }: the image type is
// "imageType" because "type" names the component. Fill amounts outside 0..1 are clamped.

#include <utility>

#include "platform/core/ComponentType.h"
#include "platform/render/Graphic.h"
#include "platform/render/Sprite.h"

namespace fl {

template <class E>
struct EnumNames;

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
// Horizontal fills take Left/Right (anything else is Left), vertical fills Bottom/Top
// (anything else is Bottom), radial fills start on any of the four sides.
enum class FillOrigin { Bottom, Left, Top, Right };

class Image : public Graphic {
  FL_COMPONENT(Image)
 public:
  Sprite sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Bottom;
  bool fillClockwise = true;
  bool preserveAspect = false;  // fit the sprite inside the rect, centred, at its own aspect
  bool additive = false;        // light: adds to what is under it instead of covering it

  // Always within 0..1: larger values give 1, smaller ones and NaN give 0.
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);

  // Resizes the object's rectangle to the sprite's own size (nothing without a sprite).
  void SetNativeSize();

  void Draw(DrawList& list) override;

 private:
  float fillAmount_ = 1.0f;
};

template <>
struct EnumNames<ImageType> {
  static constexpr std::pair<const char*, ImageType> names[] = {{"Simple", ImageType::Simple},
                                                                {"Filled", ImageType::Filled}};
};
template <>
struct EnumNames<FillMethod> {
  static constexpr std::pair<const char*, FillMethod> names[] = {
      {"Horizontal", FillMethod::Horizontal},
      {"Vertical", FillMethod::Vertical},
      {"Radial360", FillMethod::Radial360}};
};
template <>
struct EnumNames<FillOrigin> {
  static constexpr std::pair<const char*, FillOrigin> names[] = {{"Bottom", FillOrigin::Bottom},
                                                                 {"Left", FillOrigin::Left},
                                                                 {"Top", FillOrigin::Top},
                                                                 {"Right", FillOrigin::Right}};
};

}  // namespace fl
