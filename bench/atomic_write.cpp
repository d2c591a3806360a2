// HostAtomicFile::TryWrite beside a plain durable write of the same bytes (create, write, fsync, close) in
// the same directory, so both hit the same disk. Sizes: 4 KB, 64 KB, 512 KB. The targets table prints TryWrite's
// time as a multiple of the plain write's at each size.
//
// The directory is VELMORA_BENCH_DIR when set, else a fresh one under the system's temporary folder.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include "Engine/Log.h"
#include "Base/HostAtomicFile.h"

namespace {

namespace fs = std::filesystem;
using Velmora::Sdk::Bytes;
using Velmora::Sdk::HostAtomicFile;

const std::string& BenchDir() {
  static const std::string dir = [] {
    if (const char* env = std::getenv("VELMORA_BENCH_DIR"); env != nullptr && *env != '\0') {
      fs::create_directories(env);
      return std::string(env);
    }
    std::string pattern = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return dir;
}

Bytes Payload(size_t size) {
  Bytes bytes(size);
  uint32_t x = 0x12345678;
  for (uint8_t& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

// One plain durable write: a new file (the previous one is removed first), all bytes, fsync, close.
bool PlainDurableWrite(const std::string& path, const Bytes& payload) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < payload.size()) {
    const ssize_t n = ::write(fd, payload.data() + written, payload.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == payload.size() && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The disk is shared and its latency drifts, so every iteration times both writes back to back: the ratio
// compares them under the same conditions. The benchmark's own time is TryWrite's.
void BM_TryWriteBesidePlainWrite(benchmark::State& state) {
  const Bytes payload = Payload(static_cast<size_t>(state.range(0)));
  const std::string atomicPath = BenchDir() + "/atomic-" + std::to_string(state.range(0)) + ".bin";
  const std::string plainPath = BenchDir() + "/plain-" + std::to_string(state.range(0)) + ".bin";
  std::string error;
  double atomicSeconds = 0;
  double plainSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!PlainDurableWrite(plainPath, payload)) {
      state.SkipWithError("plain durable write failed");
      break;
    }
    plainSeconds += SecondsSince(start);
    start = std::chrono::steady_clock::now();
    if (!HostAtomicFile::TryWrite(atomicPath, &payload, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    const double elapsed = SecondsSince(start);
    atomicSeconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  const double n = static_cast<double>(state.iterations());
  if (n > 0 && plainSeconds > 0) {
    state.counters["plain_us"] = plainSeconds / n * 1e6;
    state.counters["trywrite_us"] = atomicSeconds / n * 1e6;
    state.counters["ratio"] = atomicSeconds / plainSeconds;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_TryWriteBesidePlainWrite)->Arg(4 << 10)->Arg(64 << 10)->Arg(512 << 10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  Kiln::Log::SetConsoleEnabled(false);
  const int status = VelmoraBench::RunBenchmarks(argc, argv);
  if (std::getenv("VELMORA_BENCH_DIR") == nullptr) {
    std::error_code ec;
    fs::remove_all(BenchDir(), ec);
  }
  return status;
}
