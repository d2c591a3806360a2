#pragma once
// What the lesson scenarios share: a temporary folder per test (data directories and screenshots, kept with
// VELMORA_KEEP_SHOTS=1) and copies of the shipped assets with one text changed. Main thread only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Engine/Application.h"
#include "Support/TestApp.h"

namespace Velmora {

class LessonFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = Kiln::Testing::MakeTempDirectory("velmora-lessons");
    shippedAssets = Kiln::Application::AssetsPath();
  }
  void TearDown() override {
    Kiln::Application::SetAssetsPath(shippedAssets);
    if (std::getenv("VELMORA_KEEP_SHOTS") == nullptr) std::filesystem::remove_all(root);
  }
  std::string DataDir(const std::string& name) const {
    std::filesystem::create_directories(root / name);
    return (root / name).string();
  }
  // The shipped assets with one text replaced in one file (a new copy each time); returns its folder.
  std::string EditedAssets(const std::string& file, const std::string& from, const std::string& to) {
    const std::filesystem::path copy = root / "assets";
    std::filesystem::remove_all(copy);
    std::filesystem::copy(shippedAssets, copy, std::filesystem::copy_options::recursive);
    std::ifstream in(copy / file);
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << file << " has no " << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    std::ofstream(copy / file, std::ios::trunc) << s;
    return copy.string();
  }

  std::filesystem::path root;
  std::string shippedAssets;
};

}  // namespace Velmora
