#pragma once
// The component types of the render part, for an engine's registry.

#include "platform/core/ComponentType.h"
#include "platform/render/Button.h"
#include "platform/render/FadeGroup.h"
#include "platform/render/Image.h"
#include "platform/render/ScrollView.h"
#include "platform/render/Text.h"

namespace fl {

inline void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Add<Image>();
  registry.Add<Text>();
  registry.Add<Button>();
  registry.Add<ScrollView>();
  registry.Add<FadeGroup>();
}

}  // namespace fl
