#pragma once
// The game's sound effects and music, synthesised in code the first time they are asked for (a few
// milliseconds of work, no files to ship). Every clip is deterministic: the same samples on every run.

#include "Framework/AudioClip.h"

namespace Brindle {

struct AudioClips {
  AudioClip screwPick;          // a screw lifted out of its hole: short rising click
  AudioClip screwPlace;         // a screw driven into a hole: falling thunk
  AudioClip plankComplete;      // a plank caught below the board: bright two-note chime
  AudioClip moveRefused;        // a move the board does not allow: a soft, low double knock
  AudioClip levelComplete;      // a rising major arpeggio
  AudioClip levelFailed;        // a falling minor phrase
  AudioClip buttonSound;        // any UI button
  AudioClip tutorialComplete;   // a soft three-note sparkle
  AudioClip coinAppear;         // a coin of the flying-coins cloud pops out
  AudioClip coinCollect;        // a coin of the cloud reaches its target
  AudioClip music;              // the background loop (a few bars, loops seamlessly)

  // The shared set (built on first use; main thread).
  static const AudioClips& Get();
  // Builds a fresh set (tests).
  static AudioClips Build();
};

}  // namespace Brindle
