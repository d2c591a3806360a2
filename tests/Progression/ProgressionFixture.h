#pragma once
// A headless app with a loaded (initially empty) save, for the wallet, lives and power-up rules. Every
// static service of progression is unloaded after each test so tests never see each other's state.

#include <gtest/gtest.h>

#include <memory>

#include "Framework/Tween.h"
#include "Framework/UI/UIController.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyDatabase.h"
#include "Progression/LivesSystem.h"
#include "Progression/PUController.h"
#include "Progression/PUDatabase.h"
#include "Save/SaveController.h"
#include "Support/TestApp.h"

namespace Velmora::Testing {

class ProgressionTest : public Kiln::Testing::TestApp {
 protected:
  void SetUp() override {
    TestApp::SetUp();
    UnloadAll();
    SaveController::Init(0, false, -1);
  }
  void TearDown() override {
    UnloadAll();
    TestApp::TearDown();
  }
  static void UnloadAll() {
    Brindle::PUController::UnloadStatic();
    Brindle::PUDatabase::ClearBehaviorTemplates();
    LivesSystem::UnloadStatic();
    CurrencyController::UnloadStatic();
    SaveController::UnloadStatic();
    Brindle::UIController::UnloadStatic();
    Brindle::Tween::UnloadStatic();
  }
  // A wallet with coins only, starting at defaultCoins.
  static std::shared_ptr<CurrencyDatabase> CoinsDatabase(int32_t defaultCoins) {
    auto database = std::make_shared<CurrencyDatabase>();
    auto coins = std::make_shared<Currency>();
    coins->currencyType = CurrencyType::Coins;
    coins->defaultAmount = defaultCoins;
    database->currencies.push_back(coins);
    return database;
  }
  // Simulates the process being killed and started again on the same data directory: nothing is saved on
  // the way out, every static is reset, and the save is loaded from its file.
  void KillAndRestart() {
    UnloadAll();
    RestartApp();
    SaveController::Init(0, false, -1);
  }
};

}  // namespace Velmora::Testing
