/*
 * Feeds SDL's typed text and editing keys into TextInputQueue, and lets the queue switch SDL text
 * input and reach the system clipboard in return. Install hooks up both directions and Uninstall
 * undoes them; the installed flag makes repeated calls harmless. Characters arrive as text events,
 * which respect keyboard layout, while key presses supply just editing commands.
 */
#include "Framework/UI/SdlTextInput.h"

#include <SDL.h>

#include <string>

#include "Framework/UI/TextInputQueue.h"

namespace Brindle {

namespace {

bool installed = false;

void PushEditingKey(const SDL_Keysym& keysym) {
  const SDL_Keycode key = keysym.sym;
  // KMOD_GUI is the Command key on a Mac, so Cmd+C works like Ctrl+C.
  const bool ctrl = (keysym.mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
  using Kind = TextInputEvent::Kind;
  switch (key) {
    case SDLK_BACKSPACE: TextInputQueue::PushKey(Kind::Backspace); return;
    case SDLK_DELETE: TextInputQueue::PushKey(shift ? Kind::Cut : Kind::Delete); return;
    case SDLK_LEFT: TextInputQueue::PushKey(Kind::Left, shift); return;
    case SDLK_RIGHT: TextInputQueue::PushKey(Kind::Right, shift); return;
    case SDLK_HOME: TextInputQueue::PushKey(Kind::Home, shift); return;
    case SDLK_END: TextInputQueue::PushKey(Kind::End, shift); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: TextInputQueue::PushKey(Kind::Submit); return;
    case SDLK_INSERT:
      // Ctrl is tested first, so Ctrl+Shift+Insert copies.
      if (ctrl) TextInputQueue::PushKey(Kind::Copy);
      else if (shift) TextInputQueue::PushKey(Kind::Paste);
      return;
    default: break;
  }
  if (!ctrl) return;
  if (key == SDLK_a) TextInputQueue::PushKey(Kind::SelectAll);
  else if (key == SDLK_c) TextInputQueue::PushKey(Kind::Copy);
  else if (key == SDLK_x) TextInputQueue::PushKey(Kind::Cut);
  else if (key == SDLK_v) TextInputQueue::PushKey(Kind::Paste);
}

int Watch(void*, SDL_Event* event) {
  if (event->type == SDL_TEXTINPUT) {
    TextInputQueue::PushText(event->text.text);
  } else if (event->type == SDL_KEYDOWN && TextInputQueue::IsKeyboardVisible()) {
    PushEditingKey(event->key.keysym);
  }
  // SDL ignores the result of an event watch, so the event still reaches the main loop.
  return 0;
}

std::string ReadSdlClipboard() {
  char* raw = SDL_GetClipboardText();  // never null; empty on failure
  std::string text = raw != nullptr ? raw : "";
  // SDL allocated the string, so it is released with SDL_free once copied.
  SDL_free(raw);
  return text;
}

void WriteSdlClipboard(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

}  // namespace

void SdlTextInput::Install() {
  if (installed) return;
  installed = true;
  SDL_AddEventWatch(Watch, nullptr);
  // SDL may start with text input on; it should run only while the queue's keyboard is visible.
  SDL_StopTextInput();
  TextInputQueue::SetKeyboardListener([](bool visible) {
    if (visible) SDL_StartTextInput();
    else SDL_StopTextInput();
  });
  TextInputQueue::SetClipboard(ReadSdlClipboard, WriteSdlClipboard);
}

void SdlTextInput::Uninstall() {
  if (!installed) return;
  installed = false;
  // SDL matches both the function and the user data, so these must equal the ones given in
  // Install.
  SDL_DelEventWatch(Watch, nullptr);
  TextInputQueue::SetKeyboardListener(nullptr);
  TextInputQueue::SetClipboard(nullptr, nullptr);
}

}  // namespace Brindle
