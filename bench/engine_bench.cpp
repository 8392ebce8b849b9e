// Cost of the frame loop itself: a frame with many live objects and nothing to do.

#include <benchmark/benchmark.h>

#include "platform/Platform.h"
#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"

namespace {

class Idle : public fl::Component {
  FL_COMPONENT(Idle)
 public:
  int ticks = 0;
  void Update() override { ++ticks; }
};
FL_COMPONENT_TYPE(Idle) {}

void BM_EmptyFrame(benchmark::State& state) {
  fl::Log::SetQuiet(true);
  fl::Engine engine(fl::PlatformOptions());
  const int count = static_cast<int>(state.range(0));
  // A realistic shape: a few screens of nested panels rather than one flat list.
  fl::Object* parent = nullptr;
  for (int i = 0; i < count; ++i) {
    if (i % 10 == 0) parent = engine.CreateObject("Panel" + std::to_string(i));
    fl::Object* o = engine.CreateObject("Item" + std::to_string(i), parent);
    o->AddComponent<Idle>();
  }
  engine.Frame(1.0f / 60.0f);
  for (auto _ : state) engine.Frame(1.0f / 60.0f);
  state.SetLabel(std::to_string(count) + " objects");
}
BENCHMARK(BM_EmptyFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
