/*
 * Queues a copy of each event for OrvaneSdkKiln::Emit, since the strings it receives may not
 * outlive the call.
 */
#include "Sdk/Client/KilnEventProxy.h"

#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkKiln.h"

namespace OrvaneSDK {

void KilnEventProxy::onKilnEvent(const std::string& event, const std::string& payloadJson) {
  KilnMainThreadDispatcher::Enqueue([event, payloadJson] { OrvaneSdkKiln::Emit(event, payloadJson); });
}

}  // namespace OrvaneSDK
