#pragma once
// Fails one system call of the crash-safe writes the way a full or broken disk fails it: ENOSPC or EIO on the
// n-th call counted from when the fault is armed (creating the temporary file, each write, the file sync, the
// close, the backup's unlink and link, each rename, each directory sync), or a short write followed by ENOSPC.
// Unarmed, it only counts, so a test learns how many calls one clean write makes and then fails each in turn.

#include <cerrno>
#include <memory>
#include <string>

#include "Base/HostAtomicFile.h"

namespace Velmora::Testing {

class ScopedStepFault {
 public:
  enum class Kind { NoSpace, Io, ShortThenNoSpace };
  static constexpr Kind Kinds[] = {Kind::NoSpace, Kind::Io, Kind::ShortThenNoSpace};

  // Counts calls, fails none.
  ScopedStepFault() { Install(); }
  // Fails call number failAt (0-based) as kind says.
  ScopedStepFault(int failAt, Kind kind) : state(std::make_shared<State>(State{failAt, kind})) { Install(); }
  ~ScopedStepFault() { Sdk::HostAtomicFile::StepInjector = nullptr; }
  ScopedStepFault(const ScopedStepFault&) = delete;
  ScopedStepFault& operator=(const ScopedStepFault&) = delete;

  int Calls() const { return state->calls; }
  bool Fired() const { return state->fired; }
  // "ENOSPC at call 3 (Write)", for traces.
  std::string Description() const {
    const char* kind = state->kind == Kind::NoSpace ? "ENOSPC" : state->kind == Kind::Io ? "EIO" : "short write, then ENOSPC";
    return std::string(kind) + " at call " + std::to_string(state->failAt) + " (" + StepName(state->firedStep) + ")";
  }

 private:
  using Step = Sdk::HostAtomicFile::Step;
  struct State {
    int failAt = -1;
    Kind kind = Kind::NoSpace;
    int calls = 0;
    bool fired = false;
    bool failNextWrite = false;
    Step firedStep = Step::Write;
  };
  static const char* StepName(Step step) {
    switch (step) {
      case Step::CreateDirectory: return "CreateDirectory";
      case Step::SyncDirectory: return "SyncDirectory";
      case Step::CreateFile: return "CreateFile";
      case Step::Write: return "Write";
      case Step::SyncFile: return "SyncFile";
      case Step::CloseFile: return "CloseFile";
      case Step::Link: return "Link";
      case Step::Rename: return "Rename";
    }
    return "?";
  }
  void Install() {
    std::shared_ptr<State> s = state;
    Sdk::HostAtomicFile::StepInjector = [s](Step step, const std::string&) {
      Sdk::HostAtomicFile::StepFault fault;
      if (s->failNextWrite && step == Step::Write) {
        s->failNextWrite = false;
        fault.error = ENOSPC;
        return fault;
      }
      if (s->calls++ != s->failAt) return fault;
      s->fired = true;
      s->firedStep = step;
      if (s->kind == Kind::ShortThenNoSpace && step == Step::Write) {
        fault.maxBytes = 7;
        s->failNextWrite = true;
      } else {
        fault.error = s->kind == Kind::Io ? EIO : ENOSPC;
      }
      return fault;
    };
  }
  std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace Velmora::Testing
