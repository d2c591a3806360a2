#include "Framework/UI/SdlTextInput.h"

#include <SDL.h>

#include "Framework/UI/TextInputQueue.h"

namespace Brindle {

namespace {

bool installed = false;

int Watch(void*, SDL_Event* event) {
  if (event->type == SDL_TEXTINPUT) {
    TextInputQueue::PushText(event->text.text);
  } else if (event->type == SDL_KEYDOWN && TextInputQueue::IsKeyboardVisible()) {
    const SDL_Keycode key = event->key.keysym.sym;
    const bool ctrl = (event->key.keysym.mod & KMOD_CTRL) != 0;
    using Kind = TextInputEvent::Kind;
    if (key == SDLK_BACKSPACE) TextInputQueue::PushKey(Kind::Backspace);
    else if (key == SDLK_DELETE) TextInputQueue::PushKey(Kind::Delete);
    else if (key == SDLK_LEFT) TextInputQueue::PushKey(Kind::Left);
    else if (key == SDLK_RIGHT) TextInputQueue::PushKey(Kind::Right);
    else if (key == SDLK_HOME) TextInputQueue::PushKey(Kind::Home);
    else if (key == SDLK_END) TextInputQueue::PushKey(Kind::End);
    else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) TextInputQueue::PushKey(Kind::Submit);
    else if (key == SDLK_a && ctrl) TextInputQueue::PushKey(Kind::SelectAll);
  }
  return 0;
}

}  // namespace

void SdlTextInput::Install() {
  if (installed) return;
  installed = true;
  SDL_AddEventWatch(Watch, nullptr);
  SDL_StopTextInput();
  TextInputQueue::SetKeyboardListener([](bool visible) {
    if (visible) SDL_StartTextInput();
    else SDL_StopTextInput();
  });
}

void SdlTextInput::Uninstall() {
  if (!installed) return;
  installed = false;
  SDL_DelEventWatch(Watch, nullptr);
  TextInputQueue::SetKeyboardListener(nullptr);
}

}  // namespace Brindle
