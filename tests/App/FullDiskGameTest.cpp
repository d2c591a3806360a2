// The whole game, headless through its host session, on a data directory it cannot write: every write fails
// (a full disk, as the file size limit 0 makes it) or the directory is read-only. The run must end normally
// with a clear one-line error for what could not be written, and the earlier good save and its backup must
// be untouched, with no temporary file left behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Save/GlobalSave.h"
#include "Save/SaveFileCodec.h"
#include "Support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

fs::path GameProgram() { return Velmora::Testing::BuiltProgram("velmora"); }

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class Medium { FullDisk, ReadOnly };

using GameRun = Velmora::Testing::ProgramRun;

// Runs 240 headless frames; the child gets the medium's restriction, its output comes back through a pipe.
GameRun RunGame(const std::string& dataDir, Medium medium) {
  return Velmora::Testing::RunProgram(GameProgram(), {"--headless", "--frames", "240", "--data-dir", dataDir}, [medium] {
    if (medium == Medium::FullDisk) {
      const rlimit none{0, 0};
      ::setrlimit(RLIMIT_FSIZE, &none);
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with an error instead of a signal
    } else if (::geteuid() == 0) {
      // Permissions do not hold for root: the game runs as nobody over the root-owned directory.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(126);
    }
  });
}

TEST(FullDiskGameTest, AnUnwritableDataDirectoryGivesAClearErrorAndLeavesTheSaveAlone) {
  ASSERT_TRUE(fs::exists(GameProgram())) << GameProgram();
  for (const Medium medium : {Medium::FullDisk, Medium::ReadOnly}) {
    SCOPED_TRACE(medium == Medium::FullDisk ? "full disk" : "read-only directory");
    char pattern[] = "/tmp/velmora-unwritable-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::vector<uint8_t> save = Velmora::SaveFileCodec::Encode(Velmora::GlobalSave());
    std::ofstream(dir + "/save", std::ios::binary).write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
    std::ofstream(dir + "/save.bak", std::ios::binary).write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
    const std::string before = ReadText(dir + "/save");
    if (medium == Medium::ReadOnly) {
      ::chmod((dir + "/save").c_str(), 0444);
      ::chmod((dir + "/save.bak").c_str(), 0444);
      ::chmod(dir.c_str(), 0555);
    }

    const GameRun run = RunGame(dir, medium);
    ::chmod(dir.c_str(), 0755);
    EXPECT_TRUE(run.exitedNormally) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string expected = medium == Medium::FullDisk ? "File too large" : "Permission denied";
    EXPECT_NE(run.output.find("[Error] [Velmora][SDK] account binding write failed: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_EQ(ReadText(dir + "/save"), before);
    EXPECT_EQ(ReadText(dir + "/save.bak"), before);
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

}  // namespace
