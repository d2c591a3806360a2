#pragma once
// A board to play on without the game's screens: the level controller on a skin, the catch zone below the
// board, and taps at world points through the scripted pointer and the normal tap resolution. The solver,
// the autoplayer, the generator and the level tools all play on one of these, headless.
// Needs a running Kiln::App (headless); objects are made in it and go with it. One rig at a time (the
// level controller's state is static). Main thread only.

#include <memory>
#include <string>

#include "Engine/Render/OrthoCamera.h"
#include "Engine/Vector.h"
#include "Game/LevelData.h"

namespace Velmora {

struct GameData;
class StageLoader;

class BoardRig {
 public:
  // Frames a stage load may take before its physics resumes.
  static constexpr int MaxResumeFrames = 120;

  ~BoardRig();
  BoardRig(const BoardRig&) = delete;
  BoardRig& operator=(const BoardRig&) = delete;

  // Builds the rig in the running App with these settings (their skin must be set). False with a reason.
  static bool TryCreate(std::shared_ptr<GameData> settings, std::unique_ptr<BoardRig>& out, std::string& error);

  // Builds the stage (a copy is kept: the loader sorts its plank list) and runs frames until physics runs,
  // so the board is where the record put it and the queries see it. False when physics never resumed.
  bool LoadStage(const StageData& stage);
  // Unloads the current stage.
  void UnloadStage();
  // A tap at a world point through the scripted pointer; the frame of the tap and the next one run.
  void Tap(Kiln::Vector3 world);
  // Runs frames.
  void Step(int frames);
  // Stages cleared since the rig was made (the level controller's StageCleared).
  int ClearedStages() const { return cleared; }
  // Game time the rig has run, seconds.
  double SimulatedSeconds() const;
  StageLoader& Loader() const;
  const GameData& Settings() const { return *settings; }

 private:
  BoardRig() = default;

  std::shared_ptr<GameData> settings;
  Kiln::OrthoCamera camera;
  StageData stage;
  int cleared = 0;
  int clearedId = 0;
  double startSeconds = 0.0;
};

}  // namespace Velmora
