#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/store/PrefStore.h"

namespace {

namespace fs = std::filesystem;

// A fresh store in its own temporary folder for each run, removed afterwards.
class TempStore {
 public:
  explicit TempStore(fl::PrefStoreOptions options) {
    std::string pattern = (fs::temp_directory_path() / "fl-prefs-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
    store_ = fl::PrefStore::Open(dir_.string(), options);
  }
  ~TempStore() {
    store_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fl::PrefStore& operator*() { return *store_; }

 private:
  fs::path dir_;
  std::unique_ptr<fl::PrefStore> store_;
};

// The wallet counting up in steps: every call is a real commit.
void BM_SetIntChanging(benchmark::State& state) {
  TempStore store(fl::PrefStoreOptions{.powerLossDurable = state.range(0) != 0});
  int32_t value = 0;
  for (auto _ : state) (*store).SetInt("Rupees", value += 4);
  state.SetLabel(state.range(0) ? "synchronous=FULL" : "synchronous=NORMAL");
}
BENCHMARK(BM_SetIntChanging)->Arg(0)->Arg(1);

// A purchase: the price and what it bought, in one commit.
void BM_PurchaseTransaction(benchmark::State& state) {
  TempStore store({});
  int32_t value = 1'000'000;
  for (auto _ : state) {
    fl::PrefStore::Transaction purchase(*store);
    (*store).SetInt("Rupees", value -= 300);
    (*store).SetString("LighterName6", value % 2 ? "IsAvailable" : "");
    (*store).SetString("CurrentLighter", value % 2 ? "Lighter6" : "Lighter1");
  }
}
BENCHMARK(BM_PurchaseTransaction);

void BM_SetIntUnchanged(benchmark::State& state) {
  TempStore store({});
  (*store).SetInt("vibro", 1);
  for (auto _ : state) (*store).SetInt("vibro", 1);
}
BENCHMARK(BM_SetIntUnchanged);

// The per-frame read, among a store of realistic size.
void BM_GetInt(benchmark::State& state) {
  TempStore store({});
  for (int i = 0; i < 100; ++i) (*store).SetInt("LighterReward" + std::to_string(i), i);
  (*store).SetInt("vibro", 1);
  for (auto _ : state) benchmark::DoNotOptimize((*store).GetInt("vibro"));
}
BENCHMARK(BM_GetInt);

}  // namespace
