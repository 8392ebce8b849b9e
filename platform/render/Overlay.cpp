#include "platform/render/Overlay.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/documents/Describe.h"
#include "platform/render/Text.h"

namespace fl {

FL_COMPONENT_TYPE(KeepOnTop) {}

Object* MakeOverlay(Engine& engine, const nlohmann::json& node, const std::string& file) {
  Object* root = engine.Instantiate(MakeDocument(file, node));
  if (!root) return nullptr;
  engine.DontDestroyOnLoad(root);
  root->AddComponent<KeepOnTop>();
  return root;
}

nlohmann::json OverlayLabel(const char* name, std::vector<float> pos, std::vector<float> size,
                            const std::string& text, float fontSize, const char* colour, bool bold,
                            const char* alignment) {
  return {{"name", name},
          {"pos", pos},
          {"size", size},
          {"components",
           {{{"type", "Text"},
             {"text", text},
             {"fontSize", fontSize},
             {"bold", bold},
             {"alignment", alignment},
             {"color", colour},
             {"raycastTarget", false}}}}};
}

Text* OverlayText(Object& root, const std::string& path) {
  Object* o = root.FindPath(path);
  return o ? o->GetComponent<Text>() : nullptr;
}

void KeepOnTop::Update() {
  // Only a root that is no layer itself covers this one: two layers that each wanted to be
  // last would trade places every frame, and the finger would press the one not drawn on top.
  std::vector<Object*> roots = GetEngine().Roots();
  auto mine = std::find(roots.begin(), roots.end(), &Owner());
  const bool covered = std::any_of(mine == roots.end() ? mine : mine + 1, roots.end(),
                                   [](Object* r) { return !r->GetComponent<KeepOnTop>(); });
  if (raising_ || !covered) return;
  // Not now: the frame is walking the very list of roots this would reorder. Between frames
  // (the main-thread queue's turn) nothing walks it.
  raising_ = true;
  Ref<KeepOnTop> self(this);
  GetEngine().MainQueue().Post([self] {
    if (!self) return;
    self->raising_ = false;
    size_t last = self->GetEngine().Roots().size() - 1;
    self->Owner().SetSiblingIndex(last);
  });
}

}  // namespace fl
