#pragma once
// Makes a moment of progress durable at once and tells the host SDK that the cloud copy should follow. The
// level flow and the completion page commit checkpoints; the purchase and gift-code services ask for an
// immediate cloud save after a grant; the host session asks for a deferred one after every ordinary local
// save. A cloud save is asked for only while the session is ready and the bridge initialized. Main thread only.

#include <string>

#include "Game/ProgressCheckpoint.h"

namespace Velmora::Sdk {

// The game's checkpoint committer while the host session runs: the local save, then the cloud copy.
class HostProgressCheckpoint final : public IProgressCheckpoint {
 public:
  bool CommitCheckpoint(const std::string& reason) override;
};

class HostProgressSave {
 public:
  // Writes the save now; on success asks for an immediate cloud save. False without a save, or when the
  // write failed (logged as "[Velmora][SDK] checkpoint save failed (reason): error").
  static bool CommitCheckpoint(const std::string& reason);
  // While ready and initialized: immediate → save the cloud copy now, else mark it dirty; then telemetry.
  static void RequestBusinessSave(const std::string& reason, bool immediate);
};

}  // namespace Velmora::Sdk
