#pragma once
// How the game makes a moment of progress durable at once: the level flow and the completion page commit a
// checkpoint when a level ends or pays out. The committer is replaceable so that the host session can add a
// cloud save on top of the local one; until it installs its own, the default writes the local save at once.
// Main thread only.

#include <memory>
#include <string>

namespace Velmora {

// Reasons the game commits checkpoints with.
struct CheckpointReason {
  static constexpr const char* LevelComplete = "level_complete";
  static constexpr const char* LevelFailed = "level_failed";
  static constexpr const char* LevelReward = "level_reward";
  static constexpr const char* LevelCompleteNoReward = "level_complete_no_reward";
};

class IProgressCheckpoint {
 public:
  virtual ~IProgressCheckpoint() = default;
  // Makes the current progress durable now; false (with the failure logged) when it could not be saved.
  virtual bool CommitCheckpoint(const std::string& reason) = 0;
};

// The default: marks the save dirty and writes it at once. False without a loaded save (nothing is written)
// or when the write fails (logged with the reason).
class LocalProgressCheckpoint final : public IProgressCheckpoint {
 public:
  bool CommitCheckpoint(const std::string& reason) override;
};

class ProgressCheckpoint {
 public:
  // Commits through the installed committer (the local one when none is installed).
  static bool CommitCheckpoint(const std::string& reason);
  // Installs the committer (nullptr: back to the local save).
  static void SetCommitter(std::shared_ptr<IProgressCheckpoint> committer);
  // The installed committer (never nullptr).
  static IProgressCheckpoint& Committer();
  // Reason of the last commit ("" none), for diagnostics and tests.
  static const std::string& LastReason();
  // Back to the local committer, no last reason.
  static void UnloadStatic();
};

}  // namespace Velmora
