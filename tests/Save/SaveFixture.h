/*
 * Isolates save tests from each other and from the machine. SetUp clears registered statics and
 * then points Serializer at a newly made directory, so the path helpers, which ask Serializer, are
 * meaningful only after it has run. TearDown clears the statics again before the directory is
 * deleted.
 */
#pragma once
// A fresh temporary persistent data directory, a fake wall clock, a log capture and an unloaded save
// controller for every save test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "Engine/Clock.h"
#include "Engine/Log.h"
#include "Save/BaseSaveWrapper.h"
#include "Save/SaveController.h"
#include "Save/Serializer.h"
#include "Base/HostAtomicFile.h"
#include "Engine/StaticReset.h"

namespace Velmora::Testing {

class SaveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Kiln::StaticReset::ResetAll();
    Kiln::Log::SetConsoleEnabled(false);
    // Two random numbers in the name keep test processes that run side by side out of each other's
    // files.
    std::random_device rd;
    dir = (std::filesystem::temp_directory_path() / ("velmora-save-" + std::to_string(rd()) + std::to_string(rd())))
              .string();
    std::filesystem::create_directories(dir);
    Serializer::SetPersistentDataPath(dir);
  }
  void TearDown() override {
    Kiln::StaticReset::ResetAll();
    std::error_code ec;
    // With an error_code, a failed removal is reported in ec instead of thrown.
    std::filesystem::remove_all(dir, ec);
  }

  std::string SavePath() const { return Serializer::PathOf("save"); }
  std::string BackupPath() const { return SavePath() + ".bak"; }
  static void WriteFile(const std::string& path, const std::string& content) {
    // Binary mode writes the bytes untranslated; the temporary stream closes at the end of the
    // statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string dir;
  Kiln::ScopedFakeClock clock;
  Kiln::LogCapture log;
};

}  // namespace Velmora::Testing
