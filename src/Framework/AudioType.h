#pragma once
// The kinds of audio that have their own volume. Stored by value in the "audio" record; do not renumber.

namespace Brindle {

// A volume channel.
enum class AudioType : int {
  Music = 0,
  Sound = 1,
};

// Number of audio types (the size of every per-type table).
inline constexpr int AudioTypeCount = 2;

}  // namespace Brindle
