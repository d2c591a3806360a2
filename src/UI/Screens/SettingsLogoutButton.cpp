#include "UI/Screens/SettingsLogoutButton.h"

#include "Framework/UI/Button.h"
#include "Sdk/Host/HostLogoutFlow.h"

namespace Velmora::Sdk {

void SettingsLogoutButton::Awake() {
  button = GetComponent<Brindle::Button>();
  if (button) listenerId = button->AddListener([this] { OnClick(); });
}

void SettingsLogoutButton::OnDestroy() {
  if (button && listenerId != 0) button->RemoveListener(listenerId);
  listenerId = 0;
}

void SettingsLogoutButton::OnClick() {
  if (HostLogoutFlow::IsRunning()) return;
  // The flow may reboot the game, which destroys this object; only a surviving button is touched after it.
  Kiln::ObjectPtr<Brindle::Button> self = button;
  if (self) self->SetInteractable(false);
  HostLogoutFlow::Begin();
  if (Brindle::Button* still = self.Get()) still->SetInteractable(!HostLogoutFlow::IsRunning());
}

}  // namespace Velmora::Sdk
