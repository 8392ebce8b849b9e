/*
 * Animates a shower of coins from a single clock. OnEnable resets the clock and fixes both end
 * points; Update works out from the time how many coins have landed and makes the target jump;
 * Draw places each coin still in the air from the same time. No coin has a state of its own, so
 * its path comes from its index through Scatter.
 */
#include "play/CoinFlight.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "platform/render/DrawList.h"

FL_COMPONENT_TYPE(CoinFlight) {
  type.Field("coin", &CoinFlight::coin)
      .Field("glow", &CoinFlight::glow)
      .Field("from", &CoinFlight::from)
      .Field("to", &CoinFlight::to)
      .Field("count", &CoinFlight::count)
      .Field("spacing", &CoinFlight::spacing)
      .Field("flight", &CoinFlight::flight)
      .Field("size", &CoinFlight::size);
}

namespace {

// A fixed scatter per coin, so every run throws the same coins the same way.
float Scatter(int32_t i, int32_t salt) {
  // The unsigned products wrap on overflow by design. Each use passes its own salt, so that a
  // coin's position, arc and spin do not move in step.
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffff) / 65535.0f * 2.0f - 1.0f;  // -1..1
}

}  // namespace

void CoinFlight::OnEnable() {
  time_ = 0.0f;
  landed_ = 0;
  punch_ = 0.0f;
  started_ = true;
  origin_ = from ? from->transform.WorldPosition() : GetTransform().WorldPosition();
  target_ = to ? to->transform.WorldPosition() : GetTransform().WorldPosition();
  // The size the target returns to after each jump.
  if (to) restScale_ = to->transform.localScale;
}

fl::Vec2 CoinFlight::LeapPoint(int32_t i) const {
  return origin_ + fl::Vec2{150.0f * Scatter(i, 1), 70.0f * Scatter(i, 2)};
}

void CoinFlight::Update() {
  if (!started_) return;
  time_ += GetEngine().GetTime().deltaTime;
  // Coin i lands at flight + i * spacing. With the defaults, at 0.37 s the quotient is 2.1, cut to
  // 2, so 3 coins are down; the last of 14 lands at 0.522 s.
  int32_t arrived = std::clamp(static_cast<int32_t>((time_ - flight) / spacing) + 1, 0, count);
  // The cast cuts towards zero, so just before the first landing it would already count one: at
  // 0.33 s, -0.7 becomes 0, plus 1.
  if (time_ < flight) arrived = 0;
  if (arrived > landed_) punch_ = 1.0f;
  landed_ = arrived;
  // The jump dies away in about 1/7 s, and a new landing sets it back to full.
  punch_ = std::max(0.0f, punch_ - GetEngine().GetTime().deltaTime * 7.0f);
  if (fl::Object* target = to.Get()) {
    float s = 1.0f + 0.16f * punch_ * punch_;
    target->transform.localScale = {restScale_.x * s, restScale_.y * s, restScale_.z};
  }
}

void CoinFlight::Draw(fl::DrawList& list) {
  if (!Flying()) return;
  auto texture = coin.Texture();
  auto halo = glow.Texture();
  for (int32_t i = landed_; i < count; ++i) {
    float u = (time_ - spacing * static_cast<float>(i)) / flight;
    if (u <= 0.0f || u >= 1.0f) continue;
    // Quick out of the yard, slowing at the top of the arc, then a fall into the amount.
    float e = u * u * (3.0f - 2.0f * u);
    fl::Vec2 p0 = LeapPoint(i);
    fl::Vec2 p1 =
        (p0 + target_) * 0.5f + fl::Vec2{440.0f * Scatter(i, 3), 200.0f + 120.0f * Scatter(i, 5)};
    // Blending twice and then once more gives a quadratic Bezier curve from p0 to target_, drawn
    // towards p1 without stopping there. At e = 0.5 it is a quarter p0, half p1 and a quarter
    // target_.
    fl::Vec2 a = p0 + (p1 - p0) * e, b = p1 + (target_ - p1) * e;
    fl::Vec2 at = a + (b - a) * e;
    float half = 0.5f * size * (1.0f - 0.45f * e);
    float turn = 540.0f * u * Scatter(i, 4);
    float alpha = std::min(1.0f, u * 8.0f);
    if (halo) {
      float h = 2.2f * half;
      list.AddQuad(halo, fl::Affine::Trs(at, 0.0f, {1.0f, 1.0f}), {-h, -h}, {h, h},
                   {1.0f, 0.78f, 0.3f, 0.55f * alpha}, fl::BlendMode::Additive);
    }
    // A coin turning over as it flies: its face narrows and widens.
    float face = 0.55f + 0.45f * std::fabs(std::cos(9.0f * u + static_cast<float>(i)));
    list.AddQuad(texture, fl::Affine::Trs(at, turn, {1.0f, face}), {-half, -half}, {half, half},
                 {1.0f, 1.0f, 1.0f, alpha});
  }
}
