/*
 * Routes each checkpoint request to one shared, replaceable committer and remembers the reason it
 * was given. The default committer writes the local save at once.
 */
#include "Game/ProgressCheckpoint.h"
#include "Engine/StaticReset.h"

#include "Engine/Log.h"
#include "Save/SaveController.h"

namespace Velmora {

namespace {

struct CheckpointState {
  std::shared_ptr<IProgressCheckpoint> committer = std::make_shared<LocalProgressCheckpoint>();
  std::string lastReason;
};

// Built on first use, so it is ready even when another static initialiser calls in first.
CheckpointState& State() {
  static CheckpointState state;
  return state;
}

}  // namespace

bool LocalProgressCheckpoint::CommitCheckpoint(const std::string& reason) {
  if (!SaveController::HasSave()) return false;
  // Marked before the write so that the immediate save has something to do.
  SaveController::MarkAsSaveIsRequired();
  std::string error;
  if (SaveController::TrySaveImmediate(error)) return true;
  Kiln::Log::Error("[Save Controller]: checkpoint save failed (" + reason + "): " + error);
  return false;
}

bool ProgressCheckpoint::CommitCheckpoint(const std::string& reason) {
  CheckpointState& state = State();
  // Recorded before the commit runs, so LastReason also names a commit that failed.
  state.lastReason = reason;
  // Held while it runs: a committer that replaces itself must not be freed under its own call.
  std::shared_ptr<IProgressCheckpoint> committer = state.committer;
  return committer->CommitCheckpoint(reason);
}

void ProgressCheckpoint::SetCommitter(std::shared_ptr<IProgressCheckpoint> committer) {
  // A null argument becomes a fresh local committer, which lets CommitCheckpoint and Committer
  // dereference without a check.
  State().committer = committer != nullptr ? std::move(committer) : std::make_shared<LocalProgressCheckpoint>();
}

// The reference may dangle once SetCommitter or UnloadStatic replaces the committer, so don't keep
// it.
IProgressCheckpoint& ProgressCheckpoint::Committer() { return *State().committer; }

const std::string& ProgressCheckpoint::LastReason() { return State().lastReason; }

void ProgressCheckpoint::UnloadStatic() {
  State().committer = std::make_shared<LocalProgressCheckpoint>();
  State().lastReason.clear();
}

// The state text reports whether the committer is the local one, together with the last reason,
// the two things UnloadStatic restores.
KILN_STATIC_RESET("ProgressCheckpoint", Kiln::ResetScope::Session, &ProgressCheckpoint::UnloadStatic,
                  [] { return Kiln::ResetStateText(dynamic_cast<LocalProgressCheckpoint*>(&ProgressCheckpoint::Committer()) != nullptr, ProgressCheckpoint::LastReason()); })

}  // namespace Velmora
