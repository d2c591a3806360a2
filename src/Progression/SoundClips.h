#pragma once
// Finds one of the framework's synthesised clips by its name ("Button", "Coin Appear", "Tutorial Complete"…),
// so authored data can name the sound it wants. Main thread only (the clips are built on first use).

#include <string>

namespace Brindle {
class AudioClip;
}

namespace Velmora {

class SoundClips {
 public:
  // The synthesised clip with that name, or nullptr for an empty or unknown name.
  static const Brindle::AudioClip* Find(const std::string& name);
};

}  // namespace Velmora
