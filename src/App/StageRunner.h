#pragma once
// `velmora --stage FILE`: builds the stages of one level file on the board and lets a person (or a script)
// play them: taps select and move screws, freed planks swing and fall into the catch zone, a cleared stage
// makes way for the next one, and the last one starts the level over.

#include <cstdint>
#include <string>

#include "App/AppRuntime.h"

namespace Velmora {

class StageRunner {
 public:
  // Plays level number levelNumber (1-based) of levelFile for maxFrames frames (-1: until quit). Returns the
  // process exit code: 0, or 1 with a one-line reason on stderr when the settings, the skin or the level file
  // cannot be read or the file has no such level.
  static int Run(const std::string& levelFile, int levelNumber, const RuntimeOptions& options, int64_t maxFrames);
};

}  // namespace Velmora
