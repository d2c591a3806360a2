/*
 * Holds one screen size and safe area for the whole process. A size from SetSize wins over the
 * running App's options, and those win over the stored default; SafeArea builds on the same choice
 * until an area is set.
 */
#include "Framework/UI/Screen.h"

#include <algorithm>

#include "Engine/App.h"
#include "Engine/StaticReset.h"

namespace Brindle {

namespace {

struct ScreenState {
  bool sizeSet = false;
  int width = 1080;
  int height = 1920;
  bool safeAreaSet = false;
  Kiln::RectF safeArea;
};

// Created on first use, so it is ready even when called during static initialisation.
ScreenState& State() {
  static ScreenState state;
  return state;
}

}  // namespace

// Until a size is set, the screen is the running App's (its window or headless output).
int Screen::Width() {
  const ScreenState& state = State();
  if (!state.sizeSet && Kiln::App::Current() != nullptr) return std::max(1, Kiln::App::Current()->Options().width);
  return state.width;
}

int Screen::Height() {
  const ScreenState& state = State();
  if (!state.sizeSet && Kiln::App::Current() != nullptr) return std::max(1, Kiln::App::Current()->Options().height);
  return state.height;
}

void Screen::SetSize(int width, int height) {
  // From here on the App's size is ignored. Zero or negative sizes become 1, so the size can be
  // divided by.
  State().sizeSet = true;
  State().width = std::max(1, width);
  State().height = std::max(1, height);
}

Kiln::RectF Screen::SafeArea() {
  const ScreenState& state = State();
  if (state.safeAreaSet) return state.safeArea;
  return Kiln::RectF{0.0f, 0.0f, static_cast<float>(Width()), static_cast<float>(Height())};
}

void Screen::SetSafeArea(const Kiln::RectF& area) {
  State().safeArea = area;
  State().safeAreaSet = true;
}

// The old rectangle stays stored but is no longer read.
void Screen::ResetSafeArea() { State().safeAreaSet = false; }

void Screen::ResetStatic() { State() = ScreenState{}; }

KILN_STATIC_RESET("Screen", Kiln::ResetScope::Process, &Screen::ResetStatic,
                  [] { return Kiln::ResetStateText(State().sizeSet, State().width, State().height, State().safeAreaSet); })

}  // namespace Brindle
