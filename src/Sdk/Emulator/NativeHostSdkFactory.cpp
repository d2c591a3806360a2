// The desktop definition of the native host SDK seam: the factory makes the emulator from the process-wide
// defaults (HostSdkEmulator::ConfigureDefaults); tests may install their own factory.

#include <atomic>

#include "Sdk/Client/NativeHostSdk.h"
#include "Sdk/Emulator/HostSdkEmulator.h"

namespace OrvaneSDK {

namespace {

std::atomic<NativeHostSdkFactory> installedFactory{nullptr};

}  // namespace

std::shared_ptr<INativeHostSdk> CreateNativeHostSdk() {
  if (NativeHostSdkFactory factory = installedFactory.load()) return factory();
  return Velmora::Sdk::HostSdkEmulator::CreateFromDefaults();
}

void SetNativeHostSdkFactory(NativeHostSdkFactory factory) { installedFactory.store(factory); }

}  // namespace OrvaneSDK
