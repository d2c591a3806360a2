// The sample's stored key lists at 16 k to 1 M keys: reading the processed-transaction list (what every grant
// does first) and one grant on top of it (read, append, write, save). Both must grow linearly with the list.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Engine/App.h"
#include "Engine/Log.h"
#include "Engine/PlayerPrefs.h"
#include "Sdk/Client/Samples/SampleSnapshotProvider.h"

namespace {

using OrvaneSDK::Samples::SampleSnapshotProvider;

// A headless app over a fresh data directory whose preference store holds count stored keys.
class KeyListFixture {
 public:
  explicit KeyListFixture(int64_t count) {
    Kiln::Log::SetConsoleEnabled(false);
    char pattern[] = "/tmp/velmora-bench-keys-XXXXXX";
    dataDir = ::mkdtemp(pattern);
    Kiln::AppOptions options;
    options.dataDirectory = dataDir;
    app = std::make_unique<Kiln::App>(options);
    std::string joined;
    for (int64_t i = 0; i < count; ++i) {
      if (i > 0) joined += ';';
      joined += "emu-txn-" + std::to_string(1000000000 + i);
    }
    Kiln::PlayerPrefs::SetString("orsdk_sample.processedTransactions", joined);
  }
  ~KeyListFixture() {
    app.reset();
    Kiln::PlayerPrefs::ResetStatic();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
  }

 private:
  std::string dataDir;
  std::unique_ptr<Kiln::App> app;
};

void BM_SampleReadKeyList(benchmark::State& state) {
  KeyListFixture fixture(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(SampleSnapshotProvider::ProcessedTransactions());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SampleReadKeyList)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SampleGrantOnTopOfKeyList(benchmark::State& state) {
  KeyListFixture fixture(state.range(0));
  SampleSnapshotProvider provider;
  int64_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(provider.ApplyDirectReward("new-" + std::to_string(next++), "{\"gold\":1}"));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SampleGrantOnTopOfKeyList)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

VELMORA_BENCHMARK_MAIN()
