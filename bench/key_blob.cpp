// Encode and decode of a processed-key set of 10,000 keys of 32 hex digits: the work a purchase grant does
// on every registration and a snapshot apply does once per set. The decode is shown beside a plain zlib
// inflate of the same blob's gzip bytes into a buffer of the right size (the peer: what unpacking alone
// costs) and beside its own first step, the Base64 decode. Target: the decode at most 1.5x the plain inflate.
// The targets table (bench/targets.tsv) prints that ratio.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "support/BenchTargets.h"

#include <random>
#include <string>
#include <vector>

#include "Base/Base64.h"
#include "Base/KeyBlob.h"
#include "Engine/Log.h"

namespace {

using Velmora::Sdk::Base64;
using Velmora::Sdk::KeyBlob;
using Velmora::Sdk::KeySet;

KeySet MakeKeys(size_t count) {
  std::mt19937_64 rng(42);
  static const char digits[] = "0123456789abcdef";
  KeySet keys;
  while (keys.size() < count) {
    std::string key(32, '0');
    for (char& c : key) c = digits[rng() % 16];
    keys.insert(std::move(key));
  }
  return keys;
}

const KeySet& Keys() {
  static const KeySet keys = MakeKeys(10000);
  return keys;
}

const std::string& Blob() {
  static const std::string blob = KeyBlob::Encode(Keys());
  return blob;
}

void BM_KeyBlobEncode(benchmark::State& state) {
  for (auto _ : state) {
    std::string blob = KeyBlob::Encode(Keys());
    benchmark::DoNotOptimize(blob);
  }
  state.counters["blob_chars"] = static_cast<double>(Blob().size());
}
BENCHMARK(BM_KeyBlobEncode)->Unit(benchmark::kMicrosecond);

void BM_KeyBlobDecode(benchmark::State& state) {
  for (auto _ : state) {
    KeySet keys = KeyBlob::Decode(Blob());
    benchmark::DoNotOptimize(keys);
  }
}
BENCHMARK(BM_KeyBlobDecode)->Unit(benchmark::kMicrosecond);

void BM_Base64Decode(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> bytes = Base64::Decode(Blob());
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMicrosecond);

// One inflate call over the whole gzip stream into an output buffer already of the content's size.
void BM_PlainInflate(benchmark::State& state) {
  const std::vector<uint8_t> gzip = Base64::Decode(Blob());
  size_t contentBytes = 0;
  for (std::string_view key : Keys()) contentBytes += key.size() + 1;
  std::vector<uint8_t> out(contentBytes);
  for (auto _ : state) {
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) state.SkipWithError("inflateInit2 failed");
    stream.next_in = const_cast<Bytef*>(gzip.data());
    stream.avail_in = static_cast<uInt>(gzip.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int code = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    if (code != Z_STREAM_END) state.SkipWithError("inflate did not finish");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainInflate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Kiln::Log::SetConsoleEnabled(false);
  return VelmoraBench::RunBenchmarks(argc, argv);
}
