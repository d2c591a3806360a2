/*
 * Lets a test thread observe an emulator that calls back on its own worker thread. The recorders
 * guard their lists with a mutex and hand out copies, and the listener and the catalog callback
 * also signal a condition variable, so a test can wait for an arrival instead of sleeping. Boot
 * runs the call order shared by most tests and returns when the worker is idle. The parse helpers
 * report bad input as a test failure and then carry on.
 */
#pragma once
// Small fixtures for the emulator tests: a fresh temporary folder, a listener that records every event with
// the thread it arrived on, an in-memory snapshot provider, a catalog callback, and payload readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sdk/Client/NativeHostSdk.h"
#include "Sdk/Emulator/HostSdkEmulator.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace Velmora::Sdk::Testing {

// Declare it before the emulator that uses it: locals are destroyed in reverse order, so the
// emulator is gone before its folder is deleted. Two random numbers in the name keep parallel runs
// apart.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path = std::filesystem::temp_directory_path() / ("velmora-emulator-" + std::to_string(random()) + "-" +
                                                     std::to_string(random()));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor. A folder that cannot be removed is left behind quietly.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // Builds a path and creates nothing, so a test can also use it to name a file that is missing.
  std::string Sub(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

struct RecordedEvent {
  std::string name;
  std::string payload;
  std::thread::id thread;
};

class RecordingListener final : public OrvaneSDK::IKilnEventListener {
 public:
  // The event is stored and the lock released before onEvent runs, so the handler can call Count
  // or Events without deadlocking and already finds the event there. A waiting test may wake while
  // the handler is still running.
  void onKilnEvent(const std::string& event, const std::string& payloadJson) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      events.push_back({event, payloadJson, std::this_thread::get_id()});
    }
    changed.notify_all();
    if (onEvent) onEvent(event, payloadJson);
  }
  // Waits until at least count events of that name arrived (real time, bounded).
  bool WaitFor(const std::string& name, size_t count = 1, int timeoutMs = 5000) {
    // Events stored before the call count too, so a second wait for the same name needs a higher
    // count or a Clear first. The result is false when the time runs out.
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return CountLocked(name) >= count; });
  }
  std::vector<RecordedEvent> Events() const {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Events takes the lock and returns a copy, so this method must not hold the mutex itself: it
    // is not recursive.
    for (const RecordedEvent& e : Events()) names.push_back(e.name);
    return names;
  }
  std::vector<RecordedEvent> Named(const std::string& name) const {
    std::vector<RecordedEvent> result;
    for (const RecordedEvent& e : Events()) {
      if (e.name == name) result.push_back(e);
    }
    return result;
  }
  size_t Count(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex);
    return CountLocked(name);
  }
  // Removes what has arrived so far. Work still queued in the emulator can add events afterwards,
  // so wait for idle first when the list must start empty.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    events.clear();
  }
  // Called after recording, on the emulator's thread (set before the emulator runs).
  std::function<void(const std::string&, const std::string&)> onEvent;

 private:
  // The caller must hold the mutex. The wait predicate can use it because the condition variable
  // holds the lock while it checks.
  size_t CountLocked(const std::string& name) const {
    size_t n = 0;
    for (const RecordedEvent& e : events) n += e.name == name ? 1 : 0;
    return n;
  }
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<RecordedEvent> events;
};

// Snapshots are {"progress":N}; N > 0 is persistable progress.
class MemorySnapshotProvider final : public OrvaneSDK::IKilnSnapshotProvider {
 public:
  explicit MemorySnapshotProvider(int progress = 0) { SetProgress(progress); }
  void SetProgress(int progress) {
    std::lock_guard<std::mutex> lock(mutex);
    local = "{\"progress\":" + std::to_string(progress) + "}";
  }
  std::string Local() const {
    std::lock_guard<std::mutex> lock(mutex);
    return local;
  }
  // The comma operator records the call first and then returns the text. The two calls take the
  // lock one after the other, never nested.
  std::string buildSnapshot() override { return Record("build"), Local(); }
  std::string migrateSnapshot(const std::string& dataJson) override { return Record("migrate"), dataJson; }
  // Compares and replaces under one lock, by exact text. If the local text is {"progress":3} and
  // the caller expected {"progress":2}, nothing is written and the answer is false. Record comes
  // before the lock because it takes the same mutex.
  bool tryApplySnapshot(const std::string& expectedLocalJson, const std::string& dataJson) override {
    Record("tryApply");
    std::lock_guard<std::mutex> lock(mutex);
    if (expectedLocalJson != local) return false;
    local = dataJson;
    return true;
  }
  void applySnapshot(const std::string& dataJson) override {
    Record("apply");
    std::lock_guard<std::mutex> lock(mutex);
    local = dataJson;
  }
  // Judges the text it is given, not the local snapshot. Text that is not JSON, a missing or
  // non-integer progress, and zero all count as nothing to keep.
  bool hasPersistableData(const std::string& dataJson) override {
    Record("has");
    JsonValue value;
    std::string error;
    int32_t progress = 0;
    return MiniJson::TryParse(std::string_view(dataJson), value, error) &&
           JsonX::TryGetInt(JsonX::Get(&value, "progress"), progress) && progress > 0;
  }
  std::vector<std::string> Calls() const {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  // Holds one entry for each entry of Calls, in the same order.
  std::vector<std::thread::id> Threads() const {
    std::lock_guard<std::mutex> lock(mutex);
    return threads;
  }

 private:
  // Takes the mutex itself, so it must be called without it. It stores the name and the thread
  // together, which keeps the two lists in step.
  int Record(const char* call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
    threads.push_back(std::this_thread::get_id());
    return 0;
  }
  mutable std::mutex mutex;
  std::string local;
  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;
};

class RecordingCatalogCallback final : public OrvaneSDK::IKilnStoreCatalogCallback {
 public:
  void onStoreCatalogResult(const std::string& requestId, const std::string& resultJson) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      answers.push_back({requestId, resultJson, std::this_thread::get_id()});
    }
    changed.notify_all();
  }
  // Any answer ends the wait, whatever its request id, and an answer that came earlier ends it at
  // once.
  bool WaitForAnswer(int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !answers.empty(); });
  }
  std::vector<RecordedEvent> Answers() const {
    std::lock_guard<std::mutex> lock(mutex);
    return answers;
  }

 private:
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<RecordedEvent> answers;  // name = request id, payload = envelope
};

// Bad text adds a failure that shows the text, but the test goes on with the value as the parser
// left it.
inline JsonValue ParseJson(const std::string& text) {
  JsonValue value;
  std::string error;
  EXPECT_TRUE(MiniJson::TryParse(std::string_view(text), value, error)) << error << " in " << text;
  return value;
}

// A missing member and an empty one both give an empty string, so a test that needs to prove
// absence must ask JsonX directly. The text is copied because the pointer refers into the local
// value.
inline std::string TextMember(const std::string& payload, const char* key) {
  JsonValue value = ParseJson(payload);
  const std::string* text = JsonX::GetString(&value, key);
  return text != nullptr ? *text : std::string();
}

inline EmulatorProfile ProfileFrom(const std::string& json) {
  EmulatorProfile profile;
  std::string error;
  EXPECT_TRUE(EmulatorProfile::TryParse(json, profile, error)) << error;
  return profile;
}

// A configuration text with the members the emulator checks.
inline const std::string& ValidConfig() {
  static const std::string config =
      R"({"googleWebClientId":"client","directGameCenter":{"baseUrl":"https://gc.example.invalid","appId":"app","appSecret":"s"}})";
  return config;
}

// Attaches listener and provider, initializes, bootstraps and waits for the boot to settle.
inline void Boot(HostSdkEmulator& emulator, const std::shared_ptr<RecordingListener>& listener,
                 const std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider>& provider = nullptr) {
  // The listener goes first so that OnInitResult is not missed, and the provider is set before
  // bootstrap so that the cloud sync at boot can use it.
  emulator.attachKiln(listener);
  emulator.initialize(nullptr, ValidConfig());
  if (provider) emulator.setSnapshotProvider(provider);
  emulator.bootstrap();
  // This event comes last in a boot, so the profile must sign in and accept terms by itself; with
  // manual terms the wait times out. A failed assertion leaves only this helper, and the calling
  // test continues.
  ASSERT_TRUE(listener->WaitFor("CloudSyncStateChanged"));
  ASSERT_TRUE(emulator.WaitIdle());
}

}  // namespace Velmora::Sdk::Testing
