/*
 * Each case runs StageRunner headless in its own data directory and checks the exit code together
 * with the captured text: a stage line on stdout for a level that exists, a refusal naming the
 * number on stderr otherwise.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "App/AppRuntime.h"
#include "App/StageRunner.h"
#include "Engine/Application.h"

namespace Velmora {
namespace {

std::string ShippedLevels() {
  return (std::filesystem::path(Kiln::Application::AssetsPath()) / "game" / "levels.json").string();
}

// The process id keeps parallel test processes apart and the name keeps cases apart; the directory
// is created here, and the caller removes it.
RuntimeOptions Headless(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("velmora-stage-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  RuntimeOptions options;
  options.headless = true;
  options.dataDir = dir.string();
  return options;
}

// The runner plays any level of a level file, and refuses a number the file does not hold instead of
// falling back to another level.
TEST(StageRunnerTest, PlaysTheChosenLevelAndRefusesOneTheFileDoesNotHold) {
  // Levels count from 1, so 0 falls just below the range and 1000 beyond its end.
  const struct {
    int level;
    int exitCode;
  } cases[] = {{1, 0}, {3, 0}, {0, 1}, {1000, 1}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const RuntimeOptions options = Headless(std::to_string(c.level));
    const int code = StageRunner::Run(ShippedLevels(), c.level, options, 5);
    std::filesystem::remove_all(options.dataDir);
    // Both captures end before the first check, so failure messages reach the real output.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.exitCode) << "level " << c.level;
    if (c.exitCode == 0) {
      EXPECT_NE(out.find("Stage 1 of"), std::string::npos) << out;
    } else {
      EXPECT_NE(err.find("has no level " + std::to_string(c.level)), std::string::npos) << err;
    }
  }
}

}  // namespace
}  // namespace Velmora
