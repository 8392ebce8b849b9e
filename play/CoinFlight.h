#pragma once
// Coins that fly into the count: when its object is shown (the well-done panel, the
// doubled payment), coins leap one after another from where the cracker stood, arc up to
// the amount on the panel and drop into it, each landing making the amount jump.
//   { "type": "CoinFlight", "coin": "crackers/coin", "glow": "light/pool",
//     "from": "Canvas/CrackerParent",
//     "to": "Canvas/WellDone/Panel/Amount", "count": 14 }

#include <cstdint>

#include "platform/base/Math.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/render/Sprite.h"

class CoinFlight : public fl::Component {
  FL_COMPONENT(CoinFlight)
 public:
  fl::Sprite coin;
  fl::Sprite glow;           // drawn additively behind each coin; none: no glow
  fl::Ref<fl::Object> from;  // where the coins leap from
  fl::Ref<fl::Object> to;    // what they fly into; it jumps as each one lands
  int32_t count = 14;
  float spacing = 0.014f;  // seconds between two coins leaving
  float flight = 0.34f;    // seconds a coin is in the air
  float size = 76.0f;      // canvas units across, at the start

  void OnEnable() override;
  void Update() override;
  void Draw(fl::DrawList& list) override;

  int32_t Landed() const { return landed_; }
  bool Flying() const { return started_ && landed_ < count; }

 private:
  fl::Vec2 LeapPoint(int32_t i) const;  // where coin i leaves from
  float time_ = 0.0f;
  bool started_ = false;
  int32_t landed_ = 0;
  float punch_ = 0.0f;
  fl::Vec3 restScale_{1.0f, 1.0f, 1.0f};
  fl::Vec2 origin_{}, target_{};
};
