/*
 * Compares the picture's name with the last one handled in each frame and swaps the child layer
 * when they differ.
 */
#include "play/BackdropLife.h"

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/Image.h"

FL_COMPONENT_TYPE(BackdropLife) {}

namespace {

std::string Picture(const fl::Object& o) {
  auto* image = o.GetComponent<fl::Image>();
  return image && image->sprite ? image->sprite.Name() : std::string();
}

}  // namespace

void BackdropLife::Start() {
  Follow(Picture(Owner()));
}

void BackdropLife::Update() {
  std::string picture = Picture(Owner());
  if (picture != shown_) Follow(picture);
}

void BackdropLife::Follow(const std::string& picture) {
  // Noted before the search, so a picture without a layer is not looked up again every frame.
  shown_ = picture;
  if (fl::Object* old = layer_.Get()) GetEngine().Destroy(old);
  layer_.Reset();
  if (picture.empty()) return;
  // With no slash, npos + 1 wraps to 0 and the whole name is kept.
  std::string path = "Backdrops/" + picture.substr(picture.find_last_of('/') + 1);
  if (GetEngine().GetResources().Exists(path))
    layer_ = GetEngine().InstantiateResource(path, &Owner(), /*keepWorld=*/false);
}
