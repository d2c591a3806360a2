#include "Framework/UI/Screen.h"

#include <algorithm>

namespace Brindle {

namespace {

struct ScreenState {
  int width = 1080;
  int height = 1920;
  bool safeAreaSet = false;
  Kiln::RectF safeArea;
};

ScreenState& State() {
  static ScreenState state;
  return state;
}

}  // namespace

int Screen::Width() { return State().width; }

int Screen::Height() { return State().height; }

void Screen::SetSize(int width, int height) {
  State().width = std::max(1, width);
  State().height = std::max(1, height);
}

Kiln::RectF Screen::SafeArea() {
  const ScreenState& state = State();
  if (state.safeAreaSet) return state.safeArea;
  return Kiln::RectF{0.0f, 0.0f, static_cast<float>(state.width), static_cast<float>(state.height)};
}

void Screen::SetSafeArea(const Kiln::RectF& area) {
  State().safeArea = area;
  State().safeAreaSet = true;
}

void Screen::ResetSafeArea() { State().safeAreaSet = false; }

void Screen::ResetStatic() { State() = ScreenState{}; }

}  // namespace Brindle
