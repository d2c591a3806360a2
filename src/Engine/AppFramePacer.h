#pragma once
// Keeps a windowed frame loop at a frame-rate cap by sleeping out what is left of each frame's slot.
//
// Slots are laid end to end on the monotonic timer (slot k starts at start + k / fps), so the small
// oversleep of one frame is taken back by the next and the average rate stays at the cap. A frame that runs
// past its slot is not made up with a burst of short frames: when the loop falls more than a whole slot
// behind, the schedule starts again from now.
//
// The timer and the sleep are injected (the App passes the monotonic timer and a thread sleep; tests pass a
// fake). Seconds throughout. Main thread only.

#include <functional>

namespace Kiln {

class AppFramePacer {
 public:
  // Seconds on a monotonic timer.
  using NowFn = std::function<double()>;
  // Blocks for about the given seconds (> 0).
  using SleepFn = std::function<void(double seconds)>;

  // A pacer on the process's monotonic timer that sleeps the calling thread.
  AppFramePacer();
  AppFramePacer(NowFn now, SleepFn sleep);

  // Frames per second to keep to; 0 or less: no pacing. Restarts the schedule.
  void SetFramesPerSecond(double framesPerSecond);
  // The cap in effect (0: none).
  double FramesPerSecond() const { return framesPerSecond; }
  // Called once after each frame: sleeps until the next frame's slot begins. Returns the seconds it asked
  // to sleep (0 when unpaced, on the first frame, or when the frame used its whole slot).
  double EndFrame();

 private:
  NowFn now;
  SleepFn sleep;
  double framesPerSecond = 0.0;
  double nextSlotSeconds = -1.0;  // start of the next frame's slot; < 0: no schedule yet
};

}  // namespace Kiln
