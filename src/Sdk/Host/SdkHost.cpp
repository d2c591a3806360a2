#include "Sdk/Host/SdkHost.h"

namespace Velmora::Sdk {

void SdkHost::UnloadStatic() {
  instance = nullptr;
  generation = 0;
  isReady = false;
}

void SdkHost::MarkBootStarted() {
  generation += 1;
  isReady = false;
}

void SdkHost::MarkReady() { isReady = true; }

void SdkHost::MarkSessionStopped() {
  isReady = false;
  generation += 1;
}

}  // namespace Velmora::Sdk
