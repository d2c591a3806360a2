#include "UI/Services/Haptic/Haptic.h"

#include <utility>

#include "Engine/Log.h"
#include "Save/SaveController.h"
#include "UI/Services/Haptic/BaseHapticWrapper.h"
#include "UI/Services/Haptic/HapticSave.h"
#include "Engine/StaticReset.h"

namespace Brindle {

namespace {

struct HapticState {
  bool isActive = true;
  bool isInitialized = false;
  bool verboseLogging = false;
  std::shared_ptr<BaseHapticWrapper> wrapper;
  std::shared_ptr<HapticSave> save;
  int nextHandlerId = 1;
  std::vector<std::pair<int, Haptic::StateHandler>> handlers;
};

HapticState& State() {
  static HapticState state;
  return state;
}

}  // namespace

const HapticPattern& Haptic::PATTERN_LIGHT() {
  // The fields are intensity, sharpness, start and duration, so Android gets one 300 ms timing at
  // amplitude 255.
  static const HapticPattern pattern{"light", {HapticEvent{1.0f, 0.0f, 0.0f, 0.3f}}};
  return pattern;
}

void Haptic::Init() {
  HapticState& state = State();
  state.save = Velmora::SaveController::GetSaveObject<HapticSave>(HapticSave::SaveName);
  // The switch is read before the wrapper check, so it is loaded even on a platform without
  // vibration.
  if (state.save) state.isActive = state.save->IsActive;
  if (!state.wrapper) {
    Kiln::Log::Info("[Haptic]: Unsupported platform");
    return;
  }
  state.wrapper->Init();
  state.wrapper->RegisterPattern(PATTERN_LIGHT());
  state.isInitialized = true;
}

bool Haptic::IsActive() { return State().isActive; }

// The old value is not compared: setting the same value again still marks the save and calls the
// handlers. Before Init there is no record, so only the value in memory changes.
void Haptic::SetIsActive(bool value) {
  HapticState& state = State();
  state.isActive = value;
  if (state.save) state.save->IsActive = value;
  Velmora::SaveController::MarkAsSaveIsRequired();
  if (state.verboseLogging) {
    Kiln::Log::Info(std::string("[Haptic]: Haptic state changed: ") + (value ? "Active" : "Disabled"));
  }
  // Copy so that a handler may unsubscribe itself.
  const auto handlers = state.handlers;
  for (const auto& [id, handler] : handlers) handler(value);
}

bool Haptic::IsInitialized() { return State().isInitialized; }

void Haptic::ReloadFromSave() {
  HapticState& state = State();
  if (!state.save || !Velmora::SaveController::HasSave()) return;
  state.save = Velmora::SaveController::GetSaveObject<HapticSave>(HapticSave::SaveName);
  const bool value = state.save ? state.save->IsActive : true;
  if (value == state.isActive) return;
  state.isActive = value;
  const auto handlers = state.handlers;
  for (const auto& [id, handler] : handlers) handler(value);
}

bool Haptic::VerboseLogging() { return State().verboseLogging; }

void Haptic::EnableVerboseLogging() { State().verboseLogging = true; }

int Haptic::AddStateChanged(StateHandler handler) {
  HapticState& state = State();
  // Ids start at 1 and are not reused until UnloadStatic resets the counter.
  const int id = state.nextHandlerId++;
  state.handlers.emplace_back(id, std::move(handler));
  return id;
}

// Called from inside a handler, this takes effect at the next change, since the running
// notification goes through its own copy.
void Haptic::RemoveStateChanged(int id) {
  std::erase_if(State().handlers, [id](const auto& entry) { return entry.first == id; });
}

void Haptic::RegisterPattern(const HapticPattern& pattern) {
  if (State().wrapper) State().wrapper->RegisterPattern(pattern);
}

void Haptic::Play(const HapticData& data) { Play(data.Duration, data.Intensity); }

void Haptic::Play(float durationSeconds, float intensity) {
  const HapticState& state = State();
  if (!state.isActive || durationSeconds <= 0.0f || !state.wrapper) return;
  state.wrapper->Play(durationSeconds, intensity);
}

void Haptic::Play(const HapticPattern& pattern) {
  const HapticState& state = State();
  if (!state.isActive || !state.wrapper) return;
  // Registering on every play is harmless: a wrapper keeps the first pattern of an ID and ignores
  // repeats.
  state.wrapper->RegisterPattern(pattern);
  state.wrapper->Play(pattern.ID);
}

void Haptic::Play(const std::string& patternID) {
  const HapticState& state = State();
  if (!state.isActive || !state.wrapper) return;
  state.wrapper->Play(patternID);
}

void Haptic::SetPlatformWrapper(std::shared_ptr<BaseHapticWrapper> wrapper) {
  // Patterns given to the previous wrapper are not carried over; Init must run again to connect
  // the new one and register the light pattern.
  State().wrapper = std::move(wrapper);
  State().isInitialized = false;
}

void Haptic::UnloadStatic() { State() = HapticState{}; }

KILN_STATIC_RESET("Haptic", Kiln::ResetScope::Session, &Haptic::UnloadStatic, [] {
  const HapticState& s = State();
  return Kiln::ResetStateText(s.isActive, s.isInitialized, s.verboseLogging, s.wrapper != nullptr, s.save != nullptr, s.nextHandlerId, s.handlers.size());
})

}  // namespace Brindle
