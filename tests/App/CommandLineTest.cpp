// The velmora program's command line: every argument it cannot use stops it before the game starts, with
// one line naming what is wrong on standard error and a non-zero exit (2 for a malformed command line, 1 for
// a file or directory it cannot use). Nothing of the game runs, so each case takes milliseconds.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

using Velmora::Testing::ProgramRun;

fs::path GameProgram() { return Velmora::Testing::BuiltProgram("velmora"); }

ProgramRun RunGame(const std::vector<std::string>& arguments) {
  return Velmora::Testing::RunProgram(GameProgram(), arguments);
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(GameProgram())) << GameProgram();
    char pattern[] = "/tmp/velmora-command-line-XXXXXX";
    dir = ::mkdtemp(pattern);
    std::ofstream(dir + "/plain-file") << "not a directory";
    std::ofstream(dir + "/broken-profile.json") << "{\"accounts\": [";
    std::ofstream(dir + "/wrong-profile.json") << "{\"builtinUi\": \"yes\"}";
    std::ofstream(dir + "/bad.script") << "tap 10\n";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string dir;
};

TEST_F(CommandLineTest, ArgumentsItCannotUseStopItWithTheReason) {
  const std::string levels = std::string(VELMORA_SOURCE_ASSETS) + "/game/levels.json";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--frobnicate"}, 2, "velmora: unknown option \"--frobnicate\""},
      {{"--frames"}, 2, "velmora: --frames needs a number"},
      {{"--frames", "-1"}, 2, "velmora: --frames needs a whole number >= 0, not \"-1\""},
      {{"--frames", "12x"}, 2, "velmora: --frames needs a whole number >= 0, not \"12x\""},
      {{"--frames", "99999999999999999999"}, 2, "velmora: --frames needs a whole number >= 0"},
      {{"--size", "0x0"}, 2, "velmora: --size needs WxH, each from 16 to 8192 pixels"},
      {{"--size", "garbage"}, 2, "velmora: --size needs WxH"},
      {{"--size", "540x960x"}, 2, "velmora: --size needs WxH"},
      {{"--size", "9000x960"}, 2, "velmora: --size needs WxH"},
      {{"--seed", "-3"}, 2, "velmora: --seed needs a whole number >= 0, not \"-3\""},
      {{"--seed", "99999999999999999999999"}, 2, "velmora: --seed needs a whole number >= 0"},
      {{"--level", "2"}, 2, "velmora: --level goes with --stage"},
      {{"--demo", "--stage", levels}, 2, "velmora: --demo and --stage each run a scene of their own; give one"},
      {{"--stage", levels, "--level", "0"}, 2, "velmora: --level needs a whole number >= 1, not \"0\""},
      {{"--stage"}, 2, "velmora: --stage needs a level file"},
      {{"--data-dir", ""}, 2, "velmora: --data-dir needs a directory"},
      {{"--headless", "--stage", levels, "--level", "100000"}, 1, "has no level 100000"},
      {{"--headless", "--stage", dir + "/missing.json"}, 1, "missing.json: cannot be opened"},
      {{"--headless", "--script", dir + "/missing.script"}, 1, "velmora: cannot open script"},
      {{"--headless", "--script", dir + "/bad.script"}, 1, "line 1: \"tap\" needs X Y in pixels"},
      {{"--headless", "--script", dir}, 1, "velmora: cannot open script \"" + dir + "\": it is a directory"},
      {{"--headless", "--stage", dir}, 1, "velmora: " + dir + ": it is a directory"},
      {{"--headless", "--sdk-profile", dir}, 1, "velmora: SDK profile \"" + dir + "\" is a directory"},
      {{"--headless", "--screenshot", dir + "/no-such-folder/shot.png"}, 1, "velmora: cannot write the screenshot"},
      {{"--headless", "--screenshot", dir}, 1, "it is a directory"},
      {{"--headless", "--sdk-profile", dir + "/missing.json"}, 1, "velmora: SDK profile \"" + dir + "/missing.json\" does not exist"},
      {{"--headless", "--sdk-profile", dir + "/broken-profile.json"}, 1, "velmora: SDK profile refused: " + dir + "/broken-profile.json: profile is not valid json"},
      {{"--headless", "--sdk-profile", dir + "/wrong-profile.json"}, 1, "velmora: SDK profile refused: " + dir + "/wrong-profile.json: "},
      {{"--headless", "--data-dir", dir + "/plain-file"}, 1, "velmora: cannot use the data directory \"" + dir + "/plain-file\": it is not a directory"},
      {{"--headless", "--data-dir", dir + "/plain-file/save"}, 1, "velmora: cannot use the data directory"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += " " + a;
    SCOPED_TRACE("velmora" + shown);
    const ProgramRun run = RunGame(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // Refused before anything of the game started: no log line of the engine or the SDK.
    EXPECT_EQ(run.output.find("[Info]"), std::string::npos) << run.output;
  }
  // A data directory that does not exist yet is made, parents included, and the run goes on.
  const ProgramRun made = RunGame({"--headless", "--frames", "1", "--data-dir", dir + "/new/data"});
  EXPECT_EQ(made.exitCode, 0) << made.output;
  EXPECT_TRUE(fs::is_directory(dir + "/new/data"));
}

// A profile that asks for a person shows the stand-in's sign-in and terms cards headless too, where the
// script taps them (both cards have their button at the same place); without them the run stays at the
// loading screen. Taps go on for a while, so a slow machine that brings a card late still gets one.
TEST_F(CommandLineTest, AHeadlessScriptSignsInThroughTheStandInsScreens) {
  const std::string profile = dir + "/interactive-profile.json";
  std::ofstream(profile) << R"({"login": "interactive", "terms": {"mode": "manual", "version": "2"}})";
  const std::string script = dir + "/sign-in.script";
  {
    std::ofstream out(script);
    for (int i = 0; i < 8; ++i) out << "waitsec 1\ntap 270 607\n";
  }
  const ProgramRun run = RunGame({"--headless", "--data-dir", dir + "/data", "--sdk-profile", profile, "--script", script});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("event: LoginStateChanged"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("event: TermsAccepted"), std::string::npos) << run.output;
}

TEST_F(CommandLineTest, HelpGoesToStandardOutputAndSucceeds) {
  for (const char* flag : {"--help", "-h"}) {
    const ProgramRun run = RunGame({flag});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.rfind("usage: velmora ", 0), 0u) << run.output;
    for (const char* option : {"--headless", "--frames", "--script", "--screenshot", "--size", "--data-dir", "--sdk-profile",
                               "--stage", "--level", "--seed", "--demo"}) {
      EXPECT_NE(run.output.find(option), std::string::npos) << option;
    }
  }
}

}  // namespace
