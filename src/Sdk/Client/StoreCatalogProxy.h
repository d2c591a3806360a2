#pragma once
// One store catalog request handed to the native side: its id and the completion to call on the main thread.
// The facade keeps the proxy alive (in its pending list) until the matching answer arrives.

#include <functional>
#include <string>

#include "Sdk/Client/NativeHostSdk.h"

namespace OrvaneSDK {

class StoreCatalogProxy final : public IKilnStoreCatalogCallback {
 public:
  using Completed = std::function<void(const std::string& resultJson)>;

  StoreCatalogProxy(std::string requestId, Completed completed);

  // The id this proxy answers to (32 lowercase hex digits).
  const std::string& RequestId() const { return requestId; }

  // Ignores answers for other ids. The first matching answer takes the proxy off the pending list and queues
  // completed with resultJson ("{}" when empty) for the main thread; later answers for the same id are
  // ignored. Any thread.
  void onStoreCatalogResult(const std::string& requestId, const std::string& resultJson) override;

  // Queues completed with resultJson on the main thread (no-op when completed is null).
  void DeliverLater(const std::string& resultJson) const;

 private:
  const std::string requestId;
  const Completed completed;
};

}  // namespace OrvaneSDK
