#pragma once
// The scrolling level map behind the main menu: a vertical path of level nodes from the first level at the
// bottom upwards, the current level (the highest reached) highlighted, completed ones green, later ones
// locked. Dragging scrolls it (within its ends); a tap — a press and release on the same unlocked node
// without dragging — reports that level through OnLevelClicked. Presses that land on UI drawn above the
// map (the menu's buttons) are left alone.
//
// Put it on an object with a RectTransform inside a canvas; nodes are made as its children. Main thread only.

#include <functional>
#include <vector>

#include "Engine/Component.h"
#include "Engine/Vector.h"
#include "Framework/CallbackList.h"

namespace Brindle {

class LevelMapNode;
class RectTransform;

class LevelMap final : public Kiln::Component {
 public:
  // Distance between two levels along the path, canvas units.
  static constexpr float NodeSpacing = 260.0f;
  // Node diameter, canvas units.
  static constexpr float NodeSize = 150.0f;
  // Pointer travel (pixels) above which a press is a drag, not a tap.
  static constexpr float TapSlopPixels = 12.0f;
  // Levels shown past the current one when the level count is open-ended.
  static constexpr int OpenEndedLookahead = 20;

  // Raised with the level index of a tapped unlocked node.
  SimpleIntCallback OnLevelClicked;

  // Sets the number of levels (0 or less: open-ended) and where the player's progress is read from, builds
  // the nodes and scrolls to the current level.
  void Init(int levelsCount, std::function<int()> maxReachedLevelIndex);
  // Re-reads the progress and rebuilds the nodes (after a level was completed or the save was replaced);
  // when the progress moved, scrolls to the new current level.
  void Refresh();
  // Shows the map (refreshed, scrolled to the current level) / hides it.
  void Show();
  void Hide();
  // Switches drag scrolling on or off (the store page turns it off).
  void SetScrollEnabled(bool value) { scrollEnabled = value; }
  bool IsScrollEnabled() const { return scrollEnabled; }
  // Scroll offset, canvas units from the bottom end (0: the first level at its lowest).
  float ScrollOffset() const { return scroll; }
  // Sets the offset, limited to the map's ends.
  void SetScrollOffset(float value);
  // Centres the map on a level.
  void ScrollToLevel(int levelIndex);
  // The highest reached level index as last read.
  int CurrentLevelIndex() const { return current; }
  // The node of a level, or nullptr when it is not on the map.
  LevelMapNode* NodeOf(int levelIndex) const;
  // Number of nodes.
  int NodeCount() const { return static_cast<int>(nodes.size()); }

  void Update() override;

 private:
  Kiln::Vector2 NodeCentre(int index) const;
  float MaxScroll() const;
  void Layout();
  LevelMapNode* NodeUnderPointer() const;

  int levelsCount = 0;
  std::function<int()> progress;
  int current = 0;
  std::vector<LevelMapNode*> nodes;
  float scroll = 0.0f;
  bool scrollEnabled = true;
  bool pressing = false;
  bool dragging = false;
  Kiln::Vector2 pressPosition;
  Kiln::Vector2 lastPosition;
  LevelMapNode* pressedNode = nullptr;
};

}  // namespace Brindle
