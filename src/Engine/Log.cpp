/*
 * Sends each message to standard error, if the console is on, and to every live LogCapture. One
 * process-wide mutex guards the list of captures and keeps entries in the same order in all sinks.
 * Each capture has its own mutex as well, so its entries can be read while other threads log.
 * Where both are needed, the process-wide one is taken first.
 */
#include "Engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace Kiln {
namespace {

// A static inside the function is built on first use, so logging works even from static
// initialisers in other source files.
std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

// Callers must hold SinkMutex while they use the list.
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}

// Atomic because SetConsoleEnabled changes it without taking the mutex.
std::atomic<bool> consoleEnabled{true};

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "Error";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Info: return "Info";
  }
  return "Info";
}

void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }

// The mutex is not recursive, so nothing called from here may log.
void Log::Write(LogLevel level, std::string_view message) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  if (consoleEnabled.load()) {
    // A string_view need not end in a zero byte, so its length is passed along.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
  }
  for (LogCapture* capture : Captures()) capture->Append(level, message);
}

void Log::SetConsoleEnabled(bool enabled) { consoleEnabled.store(enabled); }

LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Captures().push_back(this);
}

// Waits for a Write in progress, so no thread can append to a capture that is being destroyed.
LogCapture::~LogCapture() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  auto& list = Captures();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LogCapture::Append(LogLevel level, std::string_view message) {
  std::lock_guard<std::mutex> lock(mutex);
  entries.push_back(LogEntry{level, std::string(message)});
}

// Returns a copy, which stays valid when more entries arrive or Clear is called.
std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard<std::mutex> lock(mutex);
  return entries;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<std::string> out;
  for (const auto& e : entries)
    if (e.level == level) out.push_back(e.message);
  return out;
}

bool LogCapture::Contains(LogLevel level, std::string_view message) const {
  std::lock_guard<std::mutex> lock(mutex);
  return std::any_of(entries.begin(), entries.end(),
                     [&](const LogEntry& e) { return e.level == level && e.message == message; });
}

bool LogCapture::ContainsFragment(LogLevel level, std::string_view fragment) const {
  std::lock_guard<std::mutex> lock(mutex);
  return std::any_of(entries.begin(), entries.end(), [&](const LogEntry& e) {
    return e.level == level && e.message.find(fragment) != std::string::npos;
  });
}

size_t LogCapture::Count(std::string_view fragment) const {
  std::lock_guard<std::mutex> lock(mutex);
  return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [&](const LogEntry& e) {
    return e.message.find(fragment) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  entries.clear();
}

}  // namespace Kiln
