// Results travel in shared holders rather than on the waiting thread's stack: when a wait runs out while the
// main thread has already started the work, the work still finishes and must not write into a returned frame.
#include "Sdk/Client/SnapshotProxy.h"

#include <string>

#include "Base/Utf16.h"
#include "Engine/Errors.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Client/OrvaneSdkSnapshotProvider.h"

namespace OrvaneSDK {
namespace {

// Empty or white space only, white space as the platform's text type knows it (a no-break or ideographic
// space counts too).
bool IsBlank(const std::string& text) { return Velmora::Sdk::Utf16::Trim(text).empty(); }

// Runs work on the main thread within the snapshot limit; raises TimeoutError(timeoutText) when it ran out.
void RunOnMainThread(KilnMainThreadDispatcher::Action work, const char* timeoutText) {
  if (!KilnMainThreadDispatcher::TryEnqueueBlocking(std::move(work), KilnMainThreadDispatcher::SnapshotTimeoutMs()))
    throw Kiln::TimeoutError(timeoutText);
}

}  // namespace

SnapshotProxy::SnapshotProxy(std::shared_ptr<OrvaneSdkSnapshotProvider> provider) : provider(std::move(provider)) {}

std::string SnapshotProxy::buildSnapshot() {
  auto result = std::make_shared<std::string>();
  RunOnMainThread([p = provider, result] { *result = p->BuildSnapshot(); },
                  "Kiln main-thread snapshot build timed out.");
  if (IsBlank(*result)) throw Kiln::InvalidOperationError("Snapshot provider returned an empty snapshot.");
  return *result;
}

std::string SnapshotProxy::migrateSnapshot(const std::string& dataJson) {
  auto result = std::make_shared<std::string>();
  RunOnMainThread([p = provider, result, dataJson] { *result = p->MigrateSnapshot(dataJson); },
                  "Kiln main-thread snapshot migration timed out.");
  if (IsBlank(*result)) throw Kiln::InvalidOperationError("Snapshot migration returned an empty snapshot.");
  return *result;
}

bool SnapshotProxy::tryApplySnapshot(const std::string& expectedLocalJson, const std::string& dataJson) {
  auto applied = std::make_shared<bool>(false);
  RunOnMainThread(
      [p = provider, applied, expectedLocalJson, dataJson] {
        if (p->BuildSnapshot() != expectedLocalJson) return;
        p->ApplySnapshot(dataJson);
        *applied = true;
      },
      "Kiln guarded snapshot apply timed out.");
  return *applied;
}

void SnapshotProxy::applySnapshot(const std::string& dataJson) {
  RunOnMainThread([p = provider, dataJson] { p->ApplySnapshot(dataJson); },
                  "Kiln main-thread snapshot apply timed out.");
}

bool SnapshotProxy::hasPersistableData(const std::string& dataJson) {
  auto result = std::make_shared<bool>(false);
  RunOnMainThread([p = provider, result, dataJson] { *result = p->HasPersistableData(dataJson); },
                  "Kiln main-thread snapshot data check timed out.");
  return *result;
}

}  // namespace OrvaneSDK
