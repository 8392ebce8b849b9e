#pragma once
// The settings panel's drawing-quality button: its caption names the stored level
// ("High"), and a tap moves on to the next level (high, medium, low, and round
// again), stores it and draws at it from the next frame. Lower levels are for slow phones:
// fewer sparks and halos, smaller pictures.

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"

namespace fl {
class Text;
}

class QualityButton : public fl::Component {
  FL_COMPONENT(QualityButton)
 public:
  fl::Ref<fl::Text> caption;  // shows the level: "High", "Medium" or "Low"

  void OnEnable() override;
  // Bound to the button: the next level.
  void Cycle();

 private:
  void Refresh();
};
