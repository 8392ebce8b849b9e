#pragma once
// Makes everything under an object fade with the object's own picture ("FadeGroup" in
// documents): every graphic below it is drawn with its alpha multiplied by the alpha of
// the image on the group's object. A carousel fades a page by its image; the card's
// picture, labels and buttons fade with it. The object's own graphics are not touched.

#include "platform/core/ComponentType.h"

namespace fl {

class Object;

class FadeGroup : public Component {
  FL_COMPONENT(FadeGroup)
 public:
  // The product of the fades of every group above `object` (1 when there is none).
  static float AlphaAbove(const Object& object);
};

}  // namespace fl
