/*
 * Drains SDL's event queue once per Poll and appends the matching PlatformEvents in the order SDL
 * gave them. Events that don't concern the App are dropped. The window size and the finger driving
 * the pointer are remembered between calls, since touch events need both. Mouse and touch share
 * one pointer, so copies that SDL makes of one as the other are filtered out in both directions.
 */
#include "Engine/Input/SdlPlatformSource.h"

#include <SDL.h>

namespace Kiln {

SdlPlatformSource::SdlPlatformSource(int windowWidth, int windowHeight) : width(windowWidth), height(windowHeight) {}

void SdlPlatformSource::Poll(std::vector<PlatformEvent>& out) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev) != 0) {
    // A new event each time round, so no field carries over from the previous one.
    PlatformEvent e;
    switch (ev.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        e.kind = PlatformEvent::Kind::Quit;
        out.push_back(e);
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERFOREGROUND:
        e.kind = PlatformEvent::Kind::Pause;
        e.flag = ev.type == SDL_APP_WILLENTERBACKGROUND;
        out.push_back(e);
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          e.kind = PlatformEvent::Kind::Focus;
          e.flag = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          out.push_back(e);
        } else if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // Touches arrive normalised to the window; they must scale by its new size from now on.
          if (ev.window.data1 <= 0 || ev.window.data2 <= 0) break;
          // Stored while the queue is still being drained, so a touch later in the same Poll
          // already scales by the new size.
          width = ev.window.data1;
          height = ev.window.data2;
          e.kind = PlatformEvent::Kind::Resize;
          e.width = width;
          e.height = height;
          out.push_back(e);
        } else if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_RESTORED) {
          e.kind = PlatformEvent::Kind::Pause;
          e.flag = ev.window.event == SDL_WINDOWEVENT_MINIMIZED;
          out.push_back(e);
        }
        break;
      case SDL_KEYDOWN:
        // Holding the key down makes SDL send repeats; only the first press counts as a back
        // action.
        if (ev.key.repeat == 0 && (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK)) {
          e.kind = PlatformEvent::Kind::Back;
          out.push_back(e);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // SDL_TOUCH_MOUSEID marks mouse events SDL made from a touch. The same touch also comes as
        // a finger event, so letting both through would press twice.
        if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
        e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::Kind::PointerDown : PlatformEvent::Kind::PointerUp;
        e.position = {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)};
        out.push_back(e);
        break;
      case SDL_MOUSEWHEEL:
        if (ev.wheel.which == SDL_TOUCH_MOUSEID || ev.wheel.y == 0) break;
        e.kind = PlatformEvent::Kind::Wheel;
        // With flipped (natural) scrolling SDL reports the opposite sign, so it is negated to keep
        // positive meaning away from the player.
        e.amount = static_cast<float>(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y);
        out.push_back(e);
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        e.kind = PlatformEvent::Kind::PointerMove;
        e.position = {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)};
        out.push_back(e);
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        // Touches SDL makes up from the mouse would press twice; the mouse events above already count.
        if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        // One pointer: the first finger down drives it until it lifts; other fingers are ignored, so a
        // second finger neither taps again nor drags the pointer across the screen.
        if (ev.type == SDL_FINGERDOWN) {
          if (fingerDown) break;
          fingerDown = true;
          // Later motion and lift events are matched against this id.
          fingerId = ev.tfinger.fingerId;
        } else if (!fingerDown || ev.tfinger.fingerId != fingerId) {
          // Drops events of other fingers. A finger that was already down when the first one
          // lifted stays ignored until it lifts and touches again.
          break;
        } else if (ev.type == SDL_FINGERUP) {
          // Frees the pointer for the next finger down. The event below still becomes a PointerUp
          // because its kind is taken from ev.type.
          fingerDown = false;
        }
        e.kind = ev.type == SDL_FINGERDOWN ? PlatformEvent::Kind::PointerDown
                 : ev.type == SDL_FINGERUP ? PlatformEvent::Kind::PointerUp
                                           : PlatformEvent::Kind::PointerMove;
        // SDL gives touches as fractions of the window: (0.5, 0.25) in a 1080 by 1920 window
        // becomes pixel (540, 480).
        e.position = {ev.tfinger.x * static_cast<float>(width), ev.tfinger.y * static_cast<float>(height)};
        out.push_back(e);
        break;
      default:
        break;
    }
  }
}

}  // namespace Kiln
