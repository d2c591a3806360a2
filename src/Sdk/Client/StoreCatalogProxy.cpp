/*
 * Matches a native catalog answer to the request it belongs to and hands the result to the main
 * thread, with the facade's pending list deciding which answer counts.
 */
#include "Sdk/Client/StoreCatalogProxy.h"

#include <utility>

#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkKiln.h"

namespace OrvaneSDK {

StoreCatalogProxy::StoreCatalogProxy(std::string requestId, Completed completed)
    : requestId(std::move(requestId)), completed(std::move(completed)) {}

void StoreCatalogProxy::onStoreCatalogResult(const std::string& answeredId, const std::string& resultJson) {
  if (answeredId != requestId) return;
  // A repeated answer finds the proxy gone: the completion runs once per request.
  if (!OrvaneSdkKiln::RemoveStoreCatalogProxy(this)) return;
  DeliverLater(resultJson.empty() ? std::string("{}") : resultJson);
}

void StoreCatalogProxy::DeliverLater(const std::string& resultJson) const {
  if (!completed) return;
  // The lambda copies the callback and the text instead of capturing this, so the queued call does
  // not depend on the proxy's lifetime.
  KilnMainThreadDispatcher::Enqueue([callback = completed, resultJson] { callback(resultJson); });
}

}  // namespace OrvaneSDK
