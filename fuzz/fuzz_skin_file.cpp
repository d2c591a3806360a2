// Skin files. Properties: a skin is read or refused with a one-line reason, and a skin the reader accepts
// builds and steps a stage holding one plank of each of its types (pinned, hanging and falling) without an
// abort or undefined behaviour.
#include "BoardRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Velmora;
  std::shared_ptr<PlanksSkinData> skin;
  std::string error;
  if (!BoardAssets::TryParseSkin(Fuzz::Text(data, size), skin, error)) {
    Fuzz::Check(Fuzz::OneLine(error), "skin errors are one line", error);
    return 0;
  }
  LevelData level;
  StageData stage;
  stage.holePositions = {HoleData{{-1, 2, 0}, true}, HoleData{{1, 2, 0}, true}, HoleData{{0, -2, 0}, false}};
  int layer = 0;
  for (PlankType type : AllPlankTypes()) {
    if (skin->GetPlankData(type) == nullptr) continue;
    PlankLevelData plank;
    plank.plankType = type;
    plank.plankLayer = layer++ % 3;
    plank.position = {0, 2, 0};
    if (layer % 2 == 1) plank.screwsPositions = {{-1, 2, 0}};
    stage.planksData.push_back(plank);
  }
  level.stages.push_back(stage);
  Fuzz::PlayStages(skin, level);
  return 0;
}
