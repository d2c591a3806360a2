// Cloud snapshots of a save of about 500 KB: reading the document beside MiniJson's bare parse of the same
// bytes (the document layer's own cost is the ratio), and building and applying through the host save store
// (the apply includes its synced write of the save file). Targets: each under 5 ms, the document parse at
// most 1.3x the bare parse.
// The save holds what a long-played save holds: a host state record whose processed-key blobs are large,
// and a few hundred small records. The targets table prints the document parse as a multiple of the bare parse.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Base/MiniJson.h"
#include "Base/RecordJson.h"
#include "Engine/Log.h"
#include "Save/SaveController.h"
#include "Save/Serializer.h"
#include "Sdk/Host/HostOwnership.h"
#include "Sdk/Host/HostSaveDocument.h"
#include "Sdk/Host/HostSaveStore.h"
#include "Sdk/Host/HostSdkSave.h"

namespace {

using namespace Velmora;
using namespace Velmora::Sdk;

class Lcg {
 public:
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }

 private:
  uint64_t state = 0x5a7e;
};

std::string Hex(Lcg& rng, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out(length, '0');
  for (char& c : out) c = digits[rng.Next() % 16];
  return out;
}

// The containers of a long-played save whose schema-2 text is about 500 KB.
std::vector<SnapshotContainerDto> LargeSave() {
  Lcg rng;
  std::vector<SnapshotContainerDto> containers;
  HostSdkSave state;
  std::vector<std::string> purchases, redeems;
  for (int i = 0; i < 2600; ++i) purchases.push_back("gpa." + Hex(rng, 24));
  for (int i = 0; i < 1300; ++i) redeems.push_back("redeem-" + Hex(rng, 20));
  state.ApplyLegacyKeys(purchases, redeems, 1767225600000);
  containers.push_back({SaveKeyHash(HostSdkSave::SaveKey), RecordJson::Write(state)});
  containers.push_back({SaveKeyHash("level"), "{\"MaxReachedLevelIndex\":412,\"RealLevelIndex\":97,"
                                              "\"DisplayLevelIndex\":412,\"IsPlayingRandomLevel\":true,"
                                              "\"LastPlayerLevelIndex\":96}"});
  containers.push_back({SaveKeyHash("currency:0"), "{\"amount\":48210}"});
  size_t bytes = HostSaveDocument::FromContainers(containers, 0, 0).Schema2Bytes();
  for (int i = 0; bytes < 500 * 1024; ++i) {
    std::string json = "{\"value\":true,\"note\":\"" + Hex(rng, 40) + "\",\"counts\":[" +
                       std::to_string(rng.Next() % 100) + "," + std::to_string(rng.Next() % 100) + "]}";
    containers.push_back({SaveKeyHash("CurrencyProduct_" + std::to_string(i)), json});
    bytes += json.size() + 40;
  }
  return containers;
}

const std::string& LargeSnapshot() {
  static const std::string text = HostSaveDocument::FromContainers(LargeSave(), 5400.5f, 638000000000000000).ToJson();
  return text;
}

void Record(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargeSnapshot().size()));
}

void BM_BareParse(benchmark::State& state) {
  const std::string& text = LargeSnapshot();
  for (auto _ : state) benchmark::DoNotOptimize(MiniJson::Parse(text));
  Record(state);
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_DocumentParse(benchmark::State& state) {
  const std::string& text = LargeSnapshot();
  for (auto _ : state) benchmark::DoNotOptimize(HostSaveDocument::FromJson(text));
  Record(state);
}
BENCHMARK(BM_DocumentParse)->Unit(benchmark::kMillisecond);

// A loaded save holding the large containers, in a scratch data directory, as the game has it at run time.
class LoadedSave {
 public:
  LoadedSave() {
    char pattern[] = "/tmp/velmora-bench-snapshot-XXXXXX";
    dir = ::mkdtemp(pattern);
    Serializer::SetPersistentDataPath(dir);
    HostOwnership::SetBindingPathForChecks(dir + "/" + HostOwnership::DefaultFileName);
    SaveController::UnloadStatic();
    SaveController::Init(0, true, 0);
    for (const SnapshotContainerDto& c : LargeSave()) SaveController::Current()->AddContainer(c.hash, c.json);
    HostSaveStore::State();  // the host state record is live, as after any purchase
    SaveController::SaveImmediate();
  }
  ~LoadedSave() {
    SaveController::UnloadStatic();
    HostOwnership::ResetForChecks();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

 private:
  std::string dir;
};

void BM_BuildSnapshot(benchmark::State& state) {
  LoadedSave save;
  for (auto _ : state) benchmark::DoNotOptimize(HostSaveStore::BuildSnapshot());
  Record(state);
}
BENCHMARK(BM_BuildSnapshot)->Unit(benchmark::kMillisecond);

// Each apply replaces the live records, reloads them and writes the save file (synced to the disk).
void BM_ApplySnapshot(benchmark::State& state) {
  LoadedSave save;
  const std::string& text = LargeSnapshot();
  for (auto _ : state) HostSaveStore::ApplySnapshot(text);
  Record(state);
}
BENCHMARK(BM_ApplySnapshot)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Kiln::Log::SetConsoleEnabled(false);
  std::printf("snapshot size: %zu bytes\n", LargeSnapshot().size());
  return VelmoraBench::RunBenchmarks(argc, argv);
}
