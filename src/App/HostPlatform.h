#pragma once
// What the desktop app supplies around the host SDK stand-in, as a phone's platform would: the emulator's
// built-in screens (in a window and headless alike), and the application restart the SDK may ask for. A restart asked on the
// emulator's thread is carried out on the main thread in the next frame as an in-process reboot of the host
// session (the first scene loads again and the host boots anew). Headless, frames keep real-time pace while
// the host holds the game, so the same number of frames reaches the same phase of the boot. Main thread
// only, except the restart request itself.

namespace Velmora {

class HostPlatform {
 public:
  // Installs the restart handler and the built-in screens. They show only when the profile asks for a person
  // (the shipped profile answers everything itself); headless, a script taps them as a person would in the
  // window. windowed: whether frames come from a window (headless frames keep pace while the host holds).
  static void Install(bool windowed);
  // Removes both (shutdown, tests).
  static void Uninstall();
  // Switches the headless real-time pacing while the host holds the game (on after a headless Install).
  // Measurements of the boot itself switch it off.
  static void SetHeldPacing(bool value);
};

}  // namespace Velmora
