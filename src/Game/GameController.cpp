#include "Game/GameController.h"
#include "Engine/StaticReset.h"

namespace Velmora {

namespace {
std::shared_ptr<const GameData>& DataSlot() {
  static std::shared_ptr<const GameData> data = std::make_shared<GameData>();
  return data;
}
}  // namespace

bool GameController::isGameActive = false;

const GameData& GameController::Data() { return *DataSlot(); }

void GameController::SetData(std::shared_ptr<const GameData> data) {
  DataSlot() = data != nullptr ? std::move(data) : std::make_shared<GameData>();
}

void GameController::UnloadStatic() {
  DataSlot() = std::make_shared<GameData>();
  isGameActive = false;
}

KILN_STATIC_RESET("GameController", Kiln::ResetScope::Session, &GameController::UnloadStatic,
                  [] { return Kiln::ResetStateText(GameController::IsGameActive(), DataSlot() != nullptr); })

}  // namespace Velmora
