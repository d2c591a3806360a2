#pragma once
// The engine's log: three levels, one process-wide sink list. Game code writes its own prefixes
// ("[Save Controller]: ", "[Velmora][SDK] ", ...) as part of the message.
//
// Thread safety: Error/Warning/Info may be called from any thread; sinks are called under one lock, in
// the order the messages arrive.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Kiln {

enum class LogLevel { Error, Warning, Info };

// Text form of a level as written to the console: "Error", "Warning", "Info".
const char* LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string message;
};

class Log {
 public:
  static void Error(std::string_view message);
  static void Warning(std::string_view message);
  static void Info(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // The console sink writes every entry to standard error; on by default, switched off by tests that
  // would otherwise flood their output.
  static void SetConsoleEnabled(bool enabled);
};

// Captures every log entry written while it lives (tests read them). Captures nest: each sees every entry.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  // Entries of one level, messages only.
  std::vector<std::string> Messages(LogLevel level) const;
  // True when some entry of that level equals the message exactly.
  bool Contains(LogLevel level, std::string_view message) const;
  // True when some entry of that level contains the fragment.
  bool ContainsFragment(LogLevel level, std::string_view fragment) const;
  // Number of entries (any level) whose message contains the fragment.
  size_t Count(std::string_view fragment) const;
  void Clear();

 private:
  friend class Log;
  void Append(LogLevel level, std::string_view message);
  mutable std::mutex mutex;
  std::vector<LogEntry> entries;
};

}  // namespace Kiln
