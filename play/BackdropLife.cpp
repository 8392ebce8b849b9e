#include "play/BackdropLife.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"

FL_COMPONENT_TYPE(BackdropLife) {}

void BackdropLife::Start() {
  auto* image = Owner().GetComponent<fl::Image>();
  if (!image || !image->sprite) return;
  const std::string& name = image->sprite.Name();
  std::string path = "Backdrops/" + name.substr(name.find_last_of('/') + 1);
  if (GetEngine().GetResources().Exists(path))
    GetEngine().InstantiateResource(path, &Owner(), /*keepWorld=*/false);
}
