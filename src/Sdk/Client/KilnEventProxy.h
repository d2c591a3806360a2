#pragma once
// Receives SDK events on SDK threads and queues their delivery to the facade's handlers on the main thread,
// in the order they arrived. Holds nothing.

#include "Sdk/Client/NativeHostSdk.h"

namespace OrvaneSDK {

class KilnEventProxy final : public IKilnEventListener {
 public:
  // Queues OrvaneSdkKiln's Emit(event, payloadJson) for the next drain and returns at once. Any thread.
  void onKilnEvent(const std::string& event, const std::string& payloadJson) override;
};

}  // namespace OrvaneSDK
