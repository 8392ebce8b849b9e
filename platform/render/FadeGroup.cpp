/*
 * Computes inherited fade by walking the parents up to the root on each call, starting above the
 * object so that its own group does not count.
 */
#include "platform/render/FadeGroup.h"

#include "platform/core/Object.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"

namespace fl {

FL_COMPONENT_TYPE(FadeGroup) {}

float FadeGroup::AlphaAbove(const Object& object) {
  float alpha = 1.0f;
  for (const Object* o = object.Parent(); o; o = o->Parent()) {
    const FadeGroup* group = o->GetComponent<FadeGroup>();
    if (!group || !group->Enabled()) continue;
    // Nested groups multiply: 0.5 inside 0.5 gives 0.25. A group without an Image changes nothing.
    if (const Image* image = o->GetComponent<Image>()) alpha *= image->color.a;
  }
  return alpha;
}

}  // namespace fl
