/*
 * Holds the installed storage strategy in one mutex-guarded shared pointer and wraps the throwing
 * Save and Delete calls into a bool plus error text. The default strategy is built lazily, by the
 * first ActiveWrapper call that finds the pointer empty. Calls on the strategy itself run outside
 * this mutex.
 */
#include "Save/BaseSaveWrapper.h"

#include <exception>
#include <mutex>

#include "Engine/Errors.h"
#include "Save/DefaultSaveWrapper.h"
#include "Engine/StaticReset.h"

namespace Velmora {
namespace {

std::mutex& WrapperMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<BaseSaveWrapper>& Installed() {
  static std::shared_ptr<BaseSaveWrapper> wrapper;
  return wrapper;
}

}  // namespace

bool BaseSaveWrapper::UseThreads() { return false; }

bool BaseSaveWrapper::TrySave(const GlobalSave& store, const std::string& fileName, std::string& error) {
  error.clear();
  try {
    Save(store, fileName);
    return true;
  } catch (const std::exception& failure) {
    error = Kiln::DescribeError(failure);
    return false;
  }
}

bool BaseSaveWrapper::TryDelete(const std::string& fileName, std::string& error) {
  error.clear();
  try {
    Delete(fileName);
    return true;
  } catch (const std::exception& failure) {
    error = Kiln::DescribeError(failure);
    return false;
  }
}

BaseSaveWrapper& BaseSaveWrapper::ActiveWrapper() {
  std::lock_guard<std::mutex> lock(WrapperMutex());
  if (!Installed()) Installed() = std::make_shared<DefaultSaveWrapper>();
  // The reference carries no ownership: once SetActiveWrapper replaces the strategy, do not use it
  // again.
  return *Installed();
}

void BaseSaveWrapper::SetActiveWrapper(std::shared_ptr<BaseSaveWrapper> wrapper) {
  std::lock_guard<std::mutex> lock(WrapperMutex());
  Installed() = std::move(wrapper);
}

// The state check reads Installed() directly, because ActiveWrapper() would create a default and
// make the reset state look occupied.
KILN_STATIC_RESET("BaseSaveWrapper", Kiln::ResetScope::Process, [] { BaseSaveWrapper::SetActiveWrapper(nullptr); }, [] {
  std::lock_guard<std::mutex> lock(WrapperMutex());
  return Kiln::ResetStateText(Installed() != nullptr);
})

}  // namespace Velmora
