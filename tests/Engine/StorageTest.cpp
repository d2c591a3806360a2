#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "Engine/Application.h"
#include "Engine/PlayerPrefs.h"
#include "Engine/WebRequest.h"
#include "Support/TestApp.h"

namespace Kiln {
namespace {

class StorageTest : public Testing::TestApp {
 protected:
  std::string PrefsFile() const { return (std::filesystem::path(DataDir()) / "prefs.json").string(); }
};

TEST_F(StorageTest, PrefsSurviveReopenWithTypesAndOddText) {
  std::string error;
  const std::string odd = "line\n\"quoted\" \\ tab\t \x01 caf\xc3\xa9 \xf0\x9f\x94\xa9";
  PlayerPrefs::SetString("text", odd);
  PlayerPrefs::SetInt("level", -2147483647 - 1);
  PlayerPrefs::SetFloat("volume", 0.1f);
  PlayerPrefs::SetFloat("nan", std::nanf(""));
  PlayerPrefs::SetInt("gone", 1);
  PlayerPrefs::DeleteKey("gone");
  ASSERT_TRUE(PlayerPrefs::Save(error)) << error;

  PlayerPrefs::ResetStatic();  // as after a crash: only the file is left
  EXPECT_EQ(PlayerPrefs::GetString("text"), odd);
  EXPECT_EQ(PlayerPrefs::GetInt("level"), -2147483647 - 1);
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.1f);
  EXPECT_TRUE(std::isnan(PlayerPrefs::GetFloat("nan")));
  EXPECT_FALSE(PlayerPrefs::HasKey("gone"));
  // A getter of another type falls back to its default.
  EXPECT_EQ(PlayerPrefs::GetInt("text", 42), 42);
  EXPECT_EQ(PlayerPrefs::GetString("level", "none"), "none");

  // Quitting saves without an explicit Save.
  PlayerPrefs::SetInt("late", 5);
  RestartApp();
  EXPECT_EQ(PlayerPrefs::GetInt("late"), 5);
}

TEST_F(StorageTest, DamagedPrefsFileStartsEmptyAndIsKept) {
  std::string error;
  const char* damaged[] = {"{\"version\":1,\"ints\":{\"a\":1", "not json", "{\"ints\":{\"a\":1.5}}",
                           "{\"ints\":{\"a\":99999999999}}", ""};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    { std::ofstream(PrefsFile(), std::ios::binary) << text; }
    PlayerPrefs::ResetStatic();
    Logs().Clear();
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_TRUE(Logs().ContainsFragment(LogLevel::Error, "[Kiln] preferences file is damaged; starting empty"));
    EXPECT_TRUE(std::filesystem::exists(PrefsFile() + ".corrupt"));
    PlayerPrefs::SetInt("a", 2);
    ASSERT_TRUE(PlayerPrefs::Save(error)) << error;
    PlayerPrefs::ResetStatic();
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 2) << "the next save writes a sound file";
  }
}

TEST_F(StorageTest, PrefsGoThroughTheCrashSafeStoreAndFallBackToItsBackup) {
  std::string error;
  PlayerPrefs::SetInt("coins", 10);
  ASSERT_TRUE(PlayerPrefs::Save(error)) << error;
  PlayerPrefs::SetInt("coins", 20);
  ASSERT_TRUE(PlayerPrefs::Save(error)) << error;
  // The previous file is kept beside the new one.
  ASSERT_TRUE(std::filesystem::exists(PrefsFile() + ".bak"));

  // A main file that cannot be read at all (here: a directory in its place) falls back to the backup.
  std::filesystem::remove(PrefsFile());
  std::filesystem::create_directory(PrefsFile());
  PlayerPrefs::ResetStatic();
  EXPECT_EQ(PlayerPrefs::GetInt("coins"), 10);

  // A main file that reads but does not parse is set aside and the backup is used instead of nothing.
  std::filesystem::remove(PrefsFile());
  PlayerPrefs::SetInt("coins", 30);
  ASSERT_TRUE(PlayerPrefs::Save(error)) << error;
  PlayerPrefs::SetInt("coins", 40);
  ASSERT_TRUE(PlayerPrefs::Save(error)) << error;
  { std::ofstream(PrefsFile(), std::ios::binary | std::ios::trunc) << "{\"version\":1,\"ints\":{\"coi"; }
  PlayerPrefs::ResetStatic();
  Logs().Clear();
  EXPECT_EQ(PlayerPrefs::GetInt("coins"), 30);
  EXPECT_TRUE(Logs().ContainsFragment(LogLevel::Warning, "[Kiln] preferences file is damaged; using the previous copy"));
  EXPECT_TRUE(std::filesystem::exists(PrefsFile() + ".corrupt"));
}

TEST_F(StorageTest, AssetReadCompletesOnALaterFrame) {
  std::filesystem::path assets = std::filesystem::path(DataDir()) / "assets";
  std::filesystem::create_directories(assets / "config");
  { std::ofstream(assets / "config" / "a.json") << "{\"ok\":true}"; }
  Application::SetAssetsPath(assets.string());

  auto found = WebRequest::Get("config/a.json");
  auto missing = WebRequest::Get((assets / "config" / "missing.json").string());
  auto remote = WebRequest::Get("https://example.invalid/x");
  EXPECT_FALSE(found->IsDone());
  EXPECT_EQ(found->ResponseCode(), 0);
  StepFrames(1);
  ASSERT_TRUE(found->IsDone());
  EXPECT_TRUE(found->IsSuccess());
  EXPECT_EQ(found->ResponseCode(), 200);
  EXPECT_EQ(found->Text(), "{\"ok\":true}");
  ASSERT_TRUE(missing->IsDone());
  EXPECT_FALSE(missing->IsSuccess());
  EXPECT_EQ(missing->ResponseCode(), 404);
  EXPECT_EQ(missing->Error(), "HTTP/1.1 404 Not Found");
  EXPECT_FALSE(remote->IsSuccess());
  EXPECT_EQ(remote->ResponseCode(), 0);

  // A read started during a frame (here: between frames, after frame 1) is not done before the next one.
  auto second = WebRequest::Get("file://" + (assets / "config" / "a.json").string());
  EXPECT_FALSE(second->IsDone());
  StepFrames(1);
  EXPECT_TRUE(second->IsSuccess());
}

TEST_F(StorageTest, AssetReadBrokenOffPartWayIsAFailure) {
  // The process's own memory file exists and opens, but reading it from offset 0 fails with an I/O error.
  auto broken = WebRequest::Get("/proc/self/mem");
  StepFrames(2);
  ASSERT_TRUE(broken->IsDone());
  EXPECT_FALSE(broken->IsSuccess());
  EXPECT_EQ(broken->ResponseCode(), 500);
  EXPECT_TRUE(broken->Text().empty());
}

}  // namespace
}  // namespace Kiln
