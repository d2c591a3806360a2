// What ending a run costs in audio: opening the game's audio device on SDL's silent driver (what headless
// runs and machines without sound output use), letting it play for a moment, then closing it, which waits
// for the audio thread. Only the close is timed. Target: well under 10 ms, so a run ends at once.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Framework/AudioDevice.h"

namespace {

void BM_CloseAudioDevice(benchmark::State& state) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (auto _ : state) {
    std::string error;
    std::unique_ptr<Brindle::IAudioDevice> device = Brindle::OpenAudioDevice(error);
    if (device->IsSilent()) {
      state.SkipWithError(("no audio device: " + error).c_str());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    device.reset();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_CloseAudioDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

VELMORA_BENCHMARK_MAIN()
