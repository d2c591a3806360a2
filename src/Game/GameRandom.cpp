#include "Game/GameRandom.h"

#include <cassert>
#include <optional>
#include <random>

#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

std::optional<std::mt19937_64>& Engine() {
  static std::optional<std::mt19937_64> engine;
  return engine;
}

std::mt19937_64& Seeded() {
  std::optional<std::mt19937_64>& engine = Engine();
  if (!engine) engine.emplace(std::random_device{}());
  return *engine;
}

}  // namespace

void GameRandom::Seed(uint64_t seed) { Engine().emplace(seed); }

int GameRandom::Below(int count) {
  assert(count >= 1 && "GameRandom::Below needs a count of at least 1");
  if (count <= 1) return 0;
  return std::uniform_int_distribution<int>(0, count - 1)(Seeded());
}

bool GameRandom::CoinFlip() { return std::bernoulli_distribution(0.5)(Seeded()); }

// A seed belongs to the run that handed it in; the next run (or test) starts unseeded.
KILN_STATIC_RESET("GameRandom", Kiln::ResetScope::Process, [] { Engine().reset(); },
                  [] { return Kiln::ResetStateText(Engine().has_value()); })

}  // namespace Velmora
