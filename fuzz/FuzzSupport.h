#pragma once
// Shared by the fuzz targets: the input as text, a property check that stops the run with a message (libFuzzer
// then saves the input), and a headless engine for targets that build game objects.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Engine/App.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"
#include "Base/HostAtomicFileStore.h"

namespace Velmora::Fuzz {

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Stops the run when a property does not hold.
inline void Check(bool holds, const char* property, std::string_view detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n%.*s\n", property, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// True when the text is one line (error texts and log lines must be).
inline bool OneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// One data directory for the whole run (under /tmp, removed at exit), and the game's crash-safe file store.
// The path is kept for the whole process (never destroyed), so the exit handler can still remove it.
inline const std::string& DataDirectory() {
  static const std::string* dir = [] {
    char pattern[] = "/tmp/velmora-fuzz-XXXXXX";
    auto* made = new std::string(::mkdtemp(pattern));
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(DataDirectory(), ec);
    });
    return made;
  }();
  return *dir;
}

// A headless engine over DataDirectory(), with every static reset before it starts: one per input, so inputs
// never see each other's objects.
class Engine {
 public:
  Engine() {
    Kiln::StaticReset::ResetAll();
    Velmora::Sdk::InstallHostAtomicFileStore();
    Kiln::Log::SetConsoleEnabled(false);
    Kiln::AppOptions options;
    options.headless = true;
    options.dataDirectory = DataDirectory();
    app = std::make_unique<Kiln::App>(options);
  }
  ~Engine() {
    app.reset();
    Kiln::StaticReset::ResetAll();
  }
  Kiln::App& App() { return *app; }

 private:
  std::unique_ptr<Kiln::App> app;
};

}  // namespace Velmora::Fuzz
