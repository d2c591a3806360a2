// Encode and decode of a processed-key set of 10,000 keys of 32 hex digits: the work a purchase grant does
// on every registration and a snapshot apply does once per set.

#include <benchmark/benchmark.h>

#include <random>

#include "Engine/Log.h"
#include "Base/KeyBlob.h"

namespace {

Velmora::Sdk::KeySet MakeKeys(size_t count) {
  std::mt19937_64 rng(42);
  static const char digits[] = "0123456789abcdef";
  Velmora::Sdk::KeySet keys;
  while (keys.size() < count) {
    std::string key(32, '0');
    for (char& c : key) c = digits[rng() % 16];
    keys.insert(std::move(key));
  }
  return keys;
}

void BM_KeyBlobEncode(benchmark::State& state) {
  const Velmora::Sdk::KeySet keys = MakeKeys(10000);
  size_t chars = 0;
  for (auto _ : state) {
    std::string blob = Velmora::Sdk::KeyBlob::Encode(keys);
    chars = blob.size();
    benchmark::DoNotOptimize(blob);
  }
  state.counters["blob_chars"] = static_cast<double>(chars);
}
BENCHMARK(BM_KeyBlobEncode)->Unit(benchmark::kMillisecond);

void BM_KeyBlobDecode(benchmark::State& state) {
  const std::string blob = Velmora::Sdk::KeyBlob::Encode(MakeKeys(10000));
  for (auto _ : state) {
    Velmora::Sdk::KeySet keys = Velmora::Sdk::KeyBlob::Decode(blob);
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_KeyBlobDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
