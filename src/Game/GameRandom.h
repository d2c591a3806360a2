#pragma once
// The game's one random source: the level draw, the plank swing and any later chance in play. Whoever starts a
// run hands it a seed (`velmora --seed N`, a test, a benchmark); the same seed and the same input then give the
// same game. Without a seed it is seeded from the operating system at its first use. Main thread only.

#include <cstdint>

namespace Velmora {

class GameRandom {
 public:
  // Restarts the sequence from seed.
  static void Seed(uint64_t seed);
  // A whole number drawn uniformly from 0 to count - 1; count must be at least 1.
  static int Below(int count);
  // True or false with even odds.
  static bool CoinFlip();
};

}  // namespace Velmora
