#pragma once
// The desktop emulator's built-in screens, drawn in the window: the platform's sign-in, its terms of service
// and its purchase confirmation, each a card over a dimmed screen that waits for the person at the desktop.
// They show what the emulator is asking (HostSdkEmulator::CurrentPrompt) and pass the answer back. A headless
// run shows them too, for its script to tap; with the profile's automatic modes nothing is ever asked.
//
// The screens sit above the loading screen and the host's error panel (they belong to the platform, which
// draws over the game) and below toasts. Main thread only.

#include <memory>
#include <string>

#include "Engine/Component.h"
#include "Sdk/Emulator/HostSdkEmulator.h"

namespace Velmora {

class EmulatorScreens final : public Kiln::Component {
 public:
  static constexpr const char* ObjectName = "[Emulator Screens]";
  static constexpr int SortingOrder = 32200;

  // The screens' component, created on a persistent hidden object when missing.
  static EmulatorScreens* Install();
  // Removes the screens (tests, shutdown).
  static void Uninstall();

  // The prompt on screen now (None when nothing is shown).
  Sdk::EmulatorPromptKind ShownKind() const { return shown.kind; }
  // Answers the prompt on screen as its primary (true) or secondary (false) button would.
  void Answer(bool accept);

  void Update() override;

 private:
  void Show(const Sdk::EmulatorPrompt& prompt);
  void Clear();

  Sdk::EmulatorPrompt shown;
  Kiln::GameObject* content = nullptr;
};

}  // namespace Velmora
