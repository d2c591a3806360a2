#include "Framework/LevelMap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Engine/GameObject.h"
#include "Engine/Input/Input.h"
#include "Framework/LevelMapNode.h"
#include "Framework/UI/Canvas.h"
#include "Framework/UI/EventSystem.h"
#include "Framework/UI/RectTransform.h"

namespace Brindle {
namespace {
// Canvas units kept free below the first node's centre and above the last one's.
constexpr float BottomMargin = 320.0f;
constexpr float TopMargin = 420.0f;
constexpr float Sway = 220.0f;
}  // namespace

void LevelMap::Init(int count, std::function<int()> maxReachedLevelIndex) {
  RectTransform::Ensure(GetGameObject());
  EventSystem::Init();
  levelsCount = count;
  progress = std::move(maxReachedLevelIndex);
  Refresh();
  ScrollToLevel(current);
}

void LevelMap::Refresh() {
  const int previous = current;
  current = std::max(0, progress ? progress() : 0);
  if (levelsCount > 0) current = std::min(current, levelsCount - 1);
  const int count = levelsCount > 0 ? levelsCount : current + OpenEndedLookahead + 1;
  while (static_cast<int>(nodes.size()) < count) {
    Kiln::GameObject* object = Kiln::GameObject::Create("Level " + std::to_string(nodes.size() + 1), &GetTransform());
    RectTransform* rect = RectTransform::Ensure(*object);
    rect->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    rect->SetSizeDelta({NodeSize, NodeSize});
    nodes.push_back(object->AddComponent<LevelMapNode>());
  }
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
    LevelMapNode* node = nodes[static_cast<size_t>(i)];
    node->GetGameObject().SetActive(i < count);
    node->levelIndex = i;
    node->state = i < current ? LevelMapNode::State::Completed
                              : (i == current ? LevelMapNode::State::Current : LevelMapNode::State::Locked);
    float scale = i == current ? 1.2f : 1.0f;
    node->GetTransform().SetLocalScale({scale, scale, 1.0f});
  }
  // New progress brings the map to the level the player is on now; otherwise the player's own scroll stays.
  if (current != previous) {
    ScrollToLevel(current);
  } else {
    SetScrollOffset(scroll);
  }
}

void LevelMap::Show() {
  GetGameObject().SetActive(true);
  Refresh();
  // Coming back to the menu from a level shows the current level, wherever the map was dragged before.
  ScrollToLevel(current);
}

void LevelMap::Hide() {
  // Ends a press in progress, so it cannot scroll or tap when the map is shown again.
  pressing = false;
  dragging = false;
  GetGameObject().SetActive(false);
}

// At scroll 0, level 0 sits at (0, 320) and level 2 at about (214, 840), as sin(1.8) is about
// 0.97.
Kiln::Vector2 LevelMap::NodeCentre(int index) const {
  return {std::sin(static_cast<float>(index) * 0.9f) * Sway, BottomMargin + static_cast<float>(index) * NodeSpacing - scroll};
}

// Ten active nodes need 320 + 9 * 260 + 420 = 3080 units; on a 1920-unit-high map that leaves 1160
// to scroll. Content shorter than the map gives 0.
float LevelMap::MaxScroll() const {
  int count = 0;
  for (LevelMapNode* node : nodes) count += node->GetGameObject().ActiveSelf() ? 1 : 0;
  const auto* rect = GetComponent<RectTransform>();
  float height = rect != nullptr ? rect->Size().y : 1920.0f;
  float content = BottomMargin + static_cast<float>(std::max(0, count - 1)) * NodeSpacing + TopMargin;
  return std::max(0.0f, content - height);
}

void LevelMap::SetScrollOffset(float value) {
  scroll = std::clamp(value, 0.0f, MaxScroll());
  Layout();
}

void LevelMap::ScrollToLevel(int levelIndex) {
  const auto* rect = GetComponent<RectTransform>();
  float height = rect != nullptr ? rect->Size().y : 1920.0f;
  // Near the ends the level cannot be centred: on a 1920-unit-high map, level 0 asks for 320 - 960
  // = -640 and gets 0.
  SetScrollOffset(BottomMargin + static_cast<float>(levelIndex) * NodeSpacing - height * 0.5f);
}

void LevelMap::Layout() {
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
    nodes[static_cast<size_t>(i)]->Rect().SetAnchoredPosition(NodeCentre(i));
  }
}

LevelMapNode* LevelMap::NodeOf(int levelIndex) const {
  if (levelIndex < 0 || levelIndex >= static_cast<int>(nodes.size())) return nullptr;
  LevelMapNode* node = nodes[static_cast<size_t>(levelIndex)];
  return node->GetGameObject().ActiveSelf() ? node : nullptr;
}

LevelMapNode* LevelMap::NodeUnderPointer() const {
  // The cast gives nullptr when the topmost graphic is something other than a level node.
  return dynamic_cast<LevelMapNode*>(EventSystem::Raycast(Kiln::Input::PointerPosition()));
}

void LevelMap::Update() {
  const Kiln::Vector2 pointer = Kiln::Input::PointerPosition();
  if (Kiln::Input::PointerPressedThisFrame()) {
    const auto* rect = GetComponent<RectTransform>();
    Kiln::RectF area = rect != nullptr ? rect->ScreenRect() : Kiln::RectF{};
    Graphic* hit = EventSystem::Raycast(pointer);
    // Only presses on the map itself: over its area and not on UI of another owner drawn above it.
    bool onMap = area.Contains({pointer.x, pointer.y}) &&
                 (hit == nullptr || hit->GetTransform().IsChildOf(GetTransform()));
    pressing = onMap;
    dragging = false;
    pressPosition = pointer;
    lastPosition = pointer;
    pressedNode = onMap ? NodeUnderPointer() : nullptr;
  }
  if (!pressing) return;
  // Once set, dragging stays on until the next press, so moving back to the start point does not
  // make it a tap again.
  if (std::fabs(pointer.x - pressPosition.x) > TapSlopPixels || std::fabs(pointer.y - pressPosition.y) > TapSlopPixels) {
    dragging = true;
  }
  if (dragging && scrollEnabled) {
    const Canvas* canvas = GetComponent<RectTransform>()->RootCanvas();
    float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
    // Pixels become canvas units: 30 pixels at scale 1.5 scroll by 20. The step is taken from the
    // last frame, so travel within the tap slop causes no jump when dragging starts.
    SetScrollOffset(scroll + (pointer.y - lastPosition.y) / scale);
  }
  lastPosition = pointer;
  // The held check also ends a press whose release frame was not seen.
  if (Kiln::Input::PointerReleasedThisFrame() || !Kiln::Input::PointerHeld()) {
    pressing = false;
    // A drag is no tap even while scrolling is switched off.
    if (!dragging && pressedNode != nullptr && pressedNode == NodeUnderPointer() &&
        pressedNode->state != LevelMapNode::State::Locked) {
      OnLevelClicked.Raise(pressedNode->levelIndex);
    }
    pressedNode = nullptr;
  }
}

}  // namespace Brindle
