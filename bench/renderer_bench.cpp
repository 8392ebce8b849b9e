// Cost of drawing: a frame of the game's own sprites over a backdrop, updated and drawn by
// the software renderer offscreen (what screenshots and a machine without a GPU pay).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/Platform.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/device/Renderer.h"
#include "platform/device/Screenshot.h"
#include "platform/documents/Describe.h"
#include "platform/render/DrawList.h"
#include "platform/render/Image.h"

namespace {

// Moves its object round a small circle, so every frame draws at new places.
class Drift : public fl::Component {
  FL_COMPONENT(Drift)
 public:
  fl::Vec2 centre{};
  float phase = 0.0f;
  bool turn = false;
  void Update() override {
    phase += 0.05f;
    GetTransform().anchoredPosition = centre + fl::Vec2{std::cos(phase), std::sin(phase)} * 20.0f;
    if (turn) GetTransform().rotation = phase * 30.0f;
  }
};
FL_COMPONENT_TYPE(Drift) {}

constexpr const char* kSprites[] = {"crackers/coin",     "crackers/note",   "particles/star4",
                                    "particles/glow",    "crackers/spark",  "ui/rupee_badge",
                                    "particles/smoke",   "particles/flame", "crackers/star_lit",
                                    "lighters/hand_hint"};

// 200 sprites by default; range(1) of them turn (drawn as triangles, not rectangle copies).
void BuildScene(fl::Engine& engine, int count, int turning) {
  fl::Object* bg = engine.CreateObject("Background");
  bg->transform.size = fl::kCanvasSize;
  bg->AddComponent<fl::Image>()->sprite = fl::Sprite::Load(engine, "backgrounds/bg1");
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    fl::Object* o = engine.CreateObject("Sprite" + std::to_string(i));
    auto* image = o->AddComponent<fl::Image>();
    image->sprite = fl::Sprite::Load(engine, kSprites[i % std::size(kSprites)]);
    image->SetNativeSize();
    auto* drift = o->AddComponent<Drift>();
    drift->centre = {(next() - 0.5f) * 1000.0f, (next() - 0.5f) * 1800.0f};
    drift->turn = i < turning;
  }
}

void BM_SoftwareFrame(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::EngineOptions options = fl::PlatformOptions();
  options.assetRoot = FL_SOURCE_ASSET_DIR;
  fl::Engine engine(options);
  const int count = static_cast<int>(state.range(0)), turning = static_cast<int>(state.range(1));
  const int width = static_cast<int>(state.range(2)), height = width * 16 / 9;
  BuildScene(engine, count, turning);
  fl::Screenshot shot(width, height);
  engine.Frame(1.0f / 60.0f);
  shot.Render(engine);  // rasterise every picture once, outside the timing
  for (auto _ : state) {
    engine.Frame(1.0f / 60.0f);
    shot.Render(engine);
  }
  const fl::RenderStats& stats = shot.GetRenderer().Stats();
  state.counters["drawCalls"] = stats.drawCalls;
  state.counters["textures"] = stats.textures;
  state.counters["rasterized"] = stats.rasterized;
  state.SetLabel(std::to_string(count) + " sprites, " + std::to_string(turning) + " turning, " +
                 std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_SoftwareFrame)
    ->Args({200, 0, 1080})
    ->Args({200, 50, 1080})
    ->Args({200, 0, 540})
    ->Unit(benchmark::kMillisecond);

// Walking the tree into a draw list, without any pixels.
void BM_CollectDrawList(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::EngineOptions options = fl::PlatformOptions();
  options.assetRoot = FL_SOURCE_ASSET_DIR;
  fl::Engine engine(options);
  BuildScene(engine, static_cast<int>(state.range(0)), 0);
  fl::DrawList list;
  for (auto _ : state) {
    fl::Renderer::Collect(engine, list);
    benchmark::DoNotOptimize(list.Vertices().data());
  }
  state.SetLabel(std::to_string(list.Commands().size()) + " commands");
}
BENCHMARK(BM_CollectDrawList)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Rasterising the full-screen backdrop once: what a new window size costs.
void BM_RasterizeBackdrop(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::EngineOptions options = fl::PlatformOptions();
  options.assetRoot = FL_SOURCE_ASSET_DIR;
  fl::Engine engine(options);
  fl::Sprite bg = fl::Sprite::Load(engine, "backgrounds/bg1");
  const int width = static_cast<int>(state.range(0));
  for (auto _ : state) {
    fl::Pixels s = bg.Asset()->Rasterize(width, width * 16 / 9);
    benchmark::DoNotOptimize(s.rgba.data());
  }
}
BENCHMARK(BM_RasterizeBackdrop)->Arg(540)->Arg(1080)->Unit(benchmark::kMillisecond);

}  // namespace
