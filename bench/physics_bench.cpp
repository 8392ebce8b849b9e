// Cost of the physics contacts step inside a whole frame: colliders the game moves every
// frame (teleported bodies, outlines rebuilt when they change), and falling rigid bodies.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace {

// A play area's worth of pieces in a grid, and one trigger swept across them.
void BM_SweptTrigger(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  const int count = static_cast<int>(state.range(0));
  const bool climbing = state.range(1) != 0;
  for (int i = 0; i < count; ++i) {
    fl::Object* o = engine.CreateObject("Piece" + std::to_string(i));
    o->transform.anchoredPosition = {-450.0f + 60.0f * static_cast<float>(i % 16),
                                     -800.0f + 60.0f * static_cast<float>(i / 16)};
    o->transform.size = {40, 40};
    if (i % 2) {
      o->AddComponent<fl::BoxCollider2D>();
    } else {
      o->AddComponent<fl::CircleCollider2D>();
    }
  }
  fl::Object* flame = engine.CreateObject("Flame");
  flame->transform.size = {60, 60};
  auto* area = flame->AddComponent<fl::BoxCollider2D>();
  area->isTrigger = true;
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f;
    if (climbing) {
      // The outline changes every frame, so its fixture is rebuilt every step.
      area->offset.y = static_cast<float>(static_cast<int>(t) % 1600) - 800.0f;
    } else {
      flame->transform.anchoredPosition = {
          static_cast<float>(static_cast<int>(t * 7) % 900) - 450.0f,
          static_cast<float>(static_cast<int>(t * 3) % 1600) - 800.0f};
    }
    engine.Frame(1.0f / 60.0f);
  }
  state.SetLabel(std::to_string(count) + " colliders, " +
                 (climbing ? "climbing outline" : "moving trigger"));
}
BENCHMARK(BM_SweptTrigger)
    ->Args({50, 0})
    ->Args({500, 0})
    ->Args({50, 1})
    ->Args({500, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_FallingBodies(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  const int count = static_cast<int>(state.range(0));
  std::vector<fl::Object*> bodies;
  for (int i = 0; i < count; ++i) {
    fl::Object* o = engine.CreateObject("Coin" + std::to_string(i));
    o->transform.size = {30, 30};
    o->AddComponent<fl::CircleCollider2D>()->isTrigger = true;
    o->AddComponent<fl::Rigidbody2D>();
    bodies.push_back(o);
  }
  int frame = 0;
  for (auto _ : state) {
    // Coins apart from each other, put back up now and then so they stay on the canvas.
    if (++frame % 120 == 1)
      for (size_t i = 0; i < bodies.size(); ++i) {
        bodies[i]->transform.anchoredPosition = {static_cast<float>(i % 30) * 32.0f - 470.0f,
                                                 900.0f - 40.0f * static_cast<float>(i / 30)};
        bodies[i]->GetComponent<fl::Rigidbody2D>()->SetVelocity({0, 0});
      }
    engine.Frame(1.0f / 60.0f);
  }
  state.SetLabel(std::to_string(count) + " rigid bodies");
}
BENCHMARK(BM_FallingBodies)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
