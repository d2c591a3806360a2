#pragma once
// Feeds SDL's text-input and editing-key events into TextInputQueue in windowed runs, and starts or stops
// SDL text input as inputs gain and lose focus. Uses an SDL event watch, so it sees the events while the
// engine's platform source polls them; the engine's event path stays untouched. Editing keys: arrows, home
// and end (with shift: select), backspace, delete, Ctrl+A, and copy/cut/paste (Ctrl+C/X/V, Ctrl+Insert,
// Shift+Delete, Shift+Insert) through the system clipboard, which Install hands to TextInputQueue.
// Main thread only.

namespace Brindle {

class SdlTextInput {
 public:
  // Installs the watch and the keyboard listener (idempotent). SDL video must be initialised.
  static void Install();
  // Removes them.
  static void Uninstall();
};

}  // namespace Brindle
