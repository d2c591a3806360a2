#pragma once
// The settings row that signs the player out. It is inert while a sign-out runs, so two quick taps start
// one. Main thread only.

#include "Engine/Component.h"
#include "Engine/Object.h"

namespace Brindle {
class Button;
}

namespace Velmora::Sdk {

class SettingsLogoutButton final : public Kiln::Component {
 public:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnClick();

  Kiln::ObjectPtr<Brindle::Button> button;
  int listenerId = 0;
};

}  // namespace Velmora::Sdk
