#include "Sdk/Host/SdkInitModule.h"

#include "Engine/Log.h"
#include "Framework/Initializer.h"
#include "Sdk/Host/SdkHost.h"

namespace Velmora::Sdk {

void SdkInitModule::CreateComponent(Brindle::Initializer&) {
  if (Brindle::Initializer* initializer = Brindle::Initializer::Instance()) {
    initializer->SetManualActivation(true);
  } else {
    Kiln::Log::Error("[Velmora][SDK] Initializer instance is missing; SDK boot may be blocked.");
  }
  SdkHost::EnsureCreated(true)->BeginBoot();
}

}  // namespace Velmora::Sdk
