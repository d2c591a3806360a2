// The emulator's own state file. Properties: a state is read or refused with a one-line reason, and a state
// that was read writes a text that reads back to the same text.
#include "FuzzSupport.h"
#include "Sdk/Emulator/EmulatorState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::Sdk::EmulatorState;
  EmulatorState state;
  std::string error;
  if (!EmulatorState::TryParse(std::span<const uint8_t>(data, size), state, error)) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error), "state errors are one line", error);
    return 0;
  }
  const std::string text = state.ToJson();
  EmulatorState again;
  Velmora::Fuzz::Check(EmulatorState::TryParse(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), again, error),
                       "a written state reads back", error);
  Velmora::Fuzz::Check(again.ToJson() == text, "a written state round-trips", text);
  return 0;
}
