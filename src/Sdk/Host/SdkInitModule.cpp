#include "Sdk/Host/SdkInitModule.h"

#include <memory>

#include "Engine/Log.h"
#include "Framework/Initializer.h"
#include "Sdk/Host/HostProgressSave.h"
#include "Sdk/Host/SdkHost.h"

namespace Velmora::Sdk {

void SdkInitModule::CreateComponent(Brindle::Initializer&) {
  if (Brindle::Initializer* initializer = Brindle::Initializer::Instance()) {
    initializer->SetManualActivation(true);
  } else {
    Kiln::Log::Error("[Velmora][SDK] Initializer instance is missing; SDK boot may be blocked.");
  }
  // Checkpoints the game commits from now on also ask for a cloud save while the session is ready.
  ProgressCheckpoint::SetCommitter(std::make_shared<HostProgressCheckpoint>());
  SdkHost::EnsureCreated(true)->BeginBoot();
}

}  // namespace Velmora::Sdk
