// Routines are stackful chains of C++20 coroutines: one RoutineState per started routine holds the root
// frame (owned) and the innermost frame currently suspended (the leaf). Awaiting a nested routine transfers
// control to it symmetrically and its final suspend transfers back, so a whole chain runs inside one resume()
// call from the scheduler and nothing recurses on the C++ stack. Only the root frame is ever destroyed by the
// scheduler; nested frames are owned by the Routine temporaries inside their parents and go with them.
#include "Engine/Routine.h"

#include <algorithm>

#include "Engine/Component.h"
#include "Engine/Errors.h"
#include "Engine/GameObject.h"
#include "Engine/Log.h"
#include "Engine/Time.h"
#include "Engine/StaticReset.h"

namespace Kiln {

// Scheduler record of one routine. The list holds it by shared pointer, while promises in the
// chain point to it raw and handles hold it weakly.
struct RoutineState {
  Component* owner = nullptr;
  // Copied at the start, so a failure can be logged without touching the owner, whose pointer is
  // afterwards only compared.
  std::string ownerName;
  Routine::Handle root;
  Routine::Handle leaf;
  WaitKind kind = WaitKind::None;
  // Frame number or time in seconds, depending on kind.
  double target = 0;
  int64_t suspendFrame = 0;
  std::function<bool()> predicate;
  bool running = false;
  bool finished = false;
  // Set when a stop arrives while the routine is executing; ResumeState acts on it once control
  // returns.
  bool stopRequested = false;
};

namespace {

std::vector<std::shared_ptr<RoutineState>>& List() {
  static std::vector<std::shared_ptr<RoutineState>> list;
  return list;
}

// Ends a routine once. The finished flag and the cleared handles come before the destroy, so a
// destructor that stops this same routine finds it already ended and the frame is not destroyed
// twice.
void Finish(RoutineState& s) {
  if (s.finished) return;
  s.finished = true;
  s.predicate = nullptr;
  if (s.root) {
    Routine::Handle root = s.root;
    s.root = {};
    s.leaf = {};
    root.destroy();  // runs destructors of locals; they may stop or start other routines
  }
}

void LogFailure(const RoutineState& s, std::exception_ptr error) {
  std::string where = s.owner != nullptr ? " on \"" + s.ownerName + "\"" : std::string();
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Error("[Kiln] routine" + where + " failed: " + DescribeError(e));
  } catch (...) {
    Log::Error("[Kiln] routine" + where + " failed: unknown error");
  }
}

// Runs the chain from its innermost frame to its next wait or its end. The old wait is cleared
// first because the body records a new one during resume().
void ResumeState(RoutineState& s) {
  s.running = true;
  s.kind = WaitKind::None;
  s.predicate = nullptr;
  s.leaf.resume();
  s.running = false;
  if (s.root.done()) {
    // The error lives in the root's promise, so it must be copied out before Finish destroys that
    // frame.
    std::exception_ptr error = s.root.promise().error;
    Finish(s);
    if (error) LogFailure(s, error);
  } else if (s.stopRequested) {
    Finish(s);
  }
}

bool Due(RoutineState& s) {
  // Holds every kind of wait to at least one frame, even WaitSeconds(0) or a predicate that is
  // already true.
  if (Time::FrameCount() <= s.suspendFrame) return false;
  switch (s.kind) {
    case WaitKind::None:
      return true;
    case WaitKind::Frames:
      return static_cast<double>(Time::FrameCount()) >= s.target;
    case WaitKind::GameSeconds:
      // The small tolerance keeps rounding in the time sums from costing an extra frame.
      return Time::GameTimeDouble() + 1e-6 >= s.target;
    case WaitKind::RealSeconds:
      return Time::RealtimeSinceStartup() + 1e-6 >= s.target;
    case WaitKind::Until:
      return s.predicate();
    case WaitKind::While:
      return !s.predicate();
  }
  return true;
}

}  // namespace

Routine RoutinePromise::get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }

// Ends one frame of the chain. A nested routine makes its parent the leaf again and continues it;
// a root has no parent, so control returns to the caller of resume(), with the frame still there
// for done() and its error to be read.
std::coroutine_handle<> RoutinePromise::FinalAwaiter::await_suspend(
    std::coroutine_handle<RoutinePromise> handle) noexcept {
  RoutinePromise& promise = handle.promise();
  if (promise.parent) {
    if (promise.state != nullptr) {
      // The parent's type was erased when stored, but it can be restored because only a Routine's
      // handle is ever set as parent.
      promise.state->leaf = Routine::Handle::from_address(promise.parent.address());
    }
    return promise.parent;
  }
  return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle) handle.destroy();
    handle = other.handle;
    other.handle = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle) handle.destroy();
}

// Links the child into the chain: it inherits the scheduler record, so its own waits find it, and
// remembers whom to continue. If A awaits B, the leaf goes from A to B and back to A when B ends.
std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) noexcept {
  RoutinePromise& p = child.promise();
  p.state = parent.promise().state;
  p.parent = parent;
  if (p.state != nullptr) p.state->leaf = child;
  return child;
}

// Rethrowing here raises the child's error inside the awaiting body. Uncaught, it passes up level
// by level to the root, where it is logged.
void Routine::Awaiter::await_resume() {
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

bool RoutineHandle::IsRunning() const {
  auto s = state.lock();
  // An ended routine stays listed until the next cleanup, so a live pointer alone doesn't mean it
  // is running.
  return s && !s->finished;
}

void WaitAwaiter::await_suspend(Routine::Handle handle) {
  RoutineState* s = handle.promise().state;
  if (s == nullptr) return;  // a routine resumed outside the scheduler; nothing will resume it
  s->leaf = handle;
  s->suspendFrame = Time::FrameCount();
  s->kind = kind;
  switch (kind) {
    case WaitKind::Frames:
      // At frame 10, WaitFrames(3) gives 13; zero or a negative count gives 11.
      s->target = static_cast<double>(Time::FrameCount()) + std::max(1.0, amount);
      break;
    case WaitKind::GameSeconds:
      s->target = Time::GameTimeDouble() + amount;
      break;
    case WaitKind::RealSeconds:
      s->target = Time::RealtimeSinceStartup() + amount;
      break;
    default:
      s->target = 0;
      break;
  }
  s->predicate = std::move(predicate);
  // An empty predicate can't be called, so the wait becomes one that is due on the next frame.
  if ((kind == WaitKind::Until || kind == WaitKind::While) && !s->predicate) s->kind = WaitKind::Frames, s->target = 0;
}

WaitAwaiter WaitSeconds(float seconds) { return {WaitKind::GameSeconds, seconds, nullptr}; }
WaitAwaiter WaitRealtime(float seconds) { return {WaitKind::RealSeconds, seconds, nullptr}; }
WaitAwaiter NextFrame() { return {WaitKind::Frames, 1, nullptr}; }
WaitAwaiter WaitFrames(int frames) { return {WaitKind::Frames, static_cast<double>(frames), nullptr}; }
WaitAwaiter WaitUntil(std::function<bool()> predicate) { return {WaitKind::Until, 0, std::move(predicate)}; }
WaitAwaiter WaitWhile(std::function<bool()> predicate) { return {WaitKind::While, 0, std::move(predicate)}; }

RoutineHandle Routines::Start(Routine routine, Component* owner) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  auto state = std::make_shared<RoutineState>();
  state->owner = owner;
  if (owner != nullptr) {
    state->ownerName = owner->GetGameObject().Name();
    owner->ownsRoutines = true;
  }
  state->root = h;
  state->leaf = h;
  h.promise().state = state.get();
  List().push_back(state);
  ResumeState(*state);
  return RoutineHandle(state);
}

void Routines::Stop(const RoutineHandle& handle) {
  auto s = handle.state.lock();
  if (!s || s->finished) return;
  // A frame can't be destroyed while it is executing, so the stop is only noted.
  if (s->running) {
    s->stopRequested = true;
  } else {
    Finish(*s);
  }
}

void Routines::StopAll(Component* owner) {
  if (owner == nullptr || !owner->ownsRoutines) return;
  auto& list = List();
  for (size_t i = 0; i < list.size(); ++i) {
    // Every component freed asks, and most own none: only a match is held (finishing it may drop the
    // list's reference).
    if (list[i]->owner != owner || list[i]->finished) continue;
    std::shared_ptr<RoutineState> s = list[i];
    if (s->running) {
      s->stopRequested = true;
    } else {
      Finish(*s);
    }
  }
}

void Routines::ResumeDue() {
  auto& list = List();
  // The count is fixed up front: routines started during this pass have already run to their first
  // wait and are first checked in a later one.
  for (size_t i = 0, n = list.size(); i < n; ++i) {
    std::shared_ptr<RoutineState> s = list[i];
    if (s->finished || s->running) continue;
    bool due = false;
    // A throwing predicate ends only its own routine; the rest still get their turn.
    try {
      due = Due(*s);
    } catch (...) {
      std::exception_ptr error = std::current_exception();
      Finish(*s);
      LogFailure(*s, error);
      continue;
    }
    if (due) ResumeState(*s);
  }
  // Ended entries are removed after the loop, so indices stay valid during it.
  std::erase_if(list, [](const std::shared_ptr<RoutineState>& s) { return s->finished; });
}

size_t Routines::RunningCount() {
  const auto& list = List();
  return static_cast<size_t>(
      std::count_if(list.begin(), list.end(), [](const std::shared_ptr<RoutineState>& s) { return !s->finished; }));
}

void Routines::ResetStatic() {
  auto& list = List();
  for (size_t i = 0; i < list.size(); ++i) {
    std::shared_ptr<RoutineState> s = list[i];
    Finish(*s);
  }
  list.clear();
}

KILN_STATIC_RESET("Routines", ResetScope::Engine, &Routines::ResetStatic, [] { return ResetStateText(Routines::RunningCount()); }, 2)

}  // namespace Kiln
