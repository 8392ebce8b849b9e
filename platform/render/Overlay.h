#pragma once
// A layer over the whole game (a full-screen ad, a consent form, the store's review prompt,
// a banner): a root object built from a document node that survives scene changes and
// stays drawn, and hit by the finger, above whatever scene is loaded after it. It is the
// platform's own and belongs to no scene; removing it is the maker's business.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/ComponentType.h"

namespace fl {

class Engine;
class Object;
class Text;

// Builds `node` (an object node, as in a prefab document named `file` in errors) as a root
// above everything. Null, with the errors logged, if the node is broken.
Object* MakeOverlay(Engine& engine, const nlohmann::json& node, const std::string& file);

// A node for a centred label that lets the finger through, `pos` and `size` in canvas units.
nlohmann::json OverlayLabel(const char* name, std::vector<float> pos, std::vector<float> size,
                            const std::string& text, float fontSize, const char* colour,
                            bool bold = false, const char* alignment = "MiddleCenter");

// The Text on the descendant of `root` at `path`, or null.
Text* OverlayText(Object& root, const std::string& path);

// Keeps its object the last root: a scene loaded later puts its roots after the ones that
// survive, and would cover the layer.
class KeepOnTop : public Component {
  FL_COMPONENT(KeepOnTop)
 public:
  void Update() override;

 private:
  bool raising_ = false;
};

}  // namespace fl
