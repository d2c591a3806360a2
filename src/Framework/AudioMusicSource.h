#pragma once
// The scene's music player: loops one clip at the Music volume, follows volume changes (the controller sets the device's music volume), and stops when it
// is disabled or destroyed. At most one music plays at a time (the device has one music channel); the last
// source to play wins. Main thread only.

#include "Engine/Component.h"

namespace Brindle {

class AudioClip;

class AudioMusicSource final : public Kiln::Component {
 public:
  // The clip to loop (not owned; must outlive the source). Defaults to the synthesised music.
  const AudioClip* clip = nullptr;

  // Prepares the source (the game controller calls this at scene start).
  void Init();
  // Starts the music (again from the start when already playing).
  void Play();
  // Stops the music.
  void Stop();
  // True between Play and Stop.
  bool IsPlaying() const { return playing; }

  void OnDisable() override;

 private:
  bool playing = false;
};

}  // namespace Brindle
