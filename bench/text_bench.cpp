// What labels cost: the per-frame price of a label whose text is set every frame but does
// not change (the wallet labels), laying a changed label out, and drawing its pixels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "platform/Platform.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/render/DrawList.h"
#include "platform/render/Text.h"

namespace {

fl::Text* Label(fl::Engine& engine, float fontSize, bool shadow = true) {
  fl::Object* o = engine.CreateObject("Label");
  o->transform.size = {700, 200};
  auto* t = o->AddComponent<fl::Text>();
  t->fontSize = fontSize;
  t->alignment = fl::TextAnchor::MiddleCenter;
  t->shadow = shadow;
  return t;
}

// Three wallet labels are set and drawn every frame with the same text.
void BM_UnchangedLabelPerFrame(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  fl::Text* t = Label(engine, 56);
  fl::DrawList list;
  const std::string text = "<color=#FFF500><b>₹</b></color> 123456";
  for (auto _ : state) {
    t->SetText(text);
    list.Clear();
    t->Draw(list);
    benchmark::DoNotOptimize(list.Vertices().data());
  }
}
BENCHMARK(BM_UnchangedLabelPerFrame);

// The payment label during the count: a new text every step.
void BM_ChangedLabelLayout(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  fl::Text* t = Label(engine, 96);
  int n = 0;
  for (auto _ : state) {
    t->SetText("₹ " + std::to_string(n += 4));
    benchmark::DoNotOptimize(t->Texture().get());
  }
}
BENCHMARK(BM_ChangedLabelLayout);

// Pixels of a shadowed label at `range(0)` percent of the canvas size.
void BM_RasterizeLabel(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  fl::Text* t = Label(engine, 96, state.range(1) != 0);
  t->SetText("<b>₹ 100</b>");
  auto tex = t->Texture();
  float scale = static_cast<float>(state.range(0)) / 100.0f;
  int w = static_cast<int>(std::lround(tex->NativeSize().x * scale));
  int h = static_cast<int>(std::lround(tex->NativeSize().y * scale));
  for (auto _ : state) {
    fl::Pixels s = tex->Rasterize(w, h);
    benchmark::DoNotOptimize(s.rgba.data());
  }
  state.counters["pixels"] = static_cast<double>(w) * h;
}
BENCHMARK(BM_RasterizeLabel)
    ->ArgsProduct({{50, 100, 200}, {0, 1}})
    ->ArgNames({"percent", "shadow"});

}  // namespace
