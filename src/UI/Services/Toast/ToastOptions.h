#pragma once
// How one toast looks and queues. Every optional field left empty takes the default named beside it;
// values that are not finite numbers count as absent.

#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Render/RenderTypes.h"
#include "Engine/Vector.h"

namespace Brindle {

class UIPage;

// What to do with a message that cannot be shown at once.
enum class ToastQueuePolicy : int32_t {
  Queue = 0,                  // wait in the pending queue
  DropIfBusy = 1,             // discard it
  ReplaceLowestPriority = 2,  // displace a visible message of lower or equal priority, else wait
};

struct ToastOptions {
  // Seconds fully visible after the fade-in (1.3); negative counts as 0.
  std::optional<float> Duration;
  // Fade-in seconds (0.15); negative counts as 0; 0 when Immediate.
  std::optional<float> FadeIn;
  // Fade-out seconds (0.25); negative counts as 0.
  std::optional<float> FadeOut;
  // Desired centre as fractions of the safe area from its lower-left corner ((0.5, 0.55)).
  std::optional<Kiln::Vector2> Anchor;
  // Added to the anchored position, canvas units.
  Kiln::Vector2 Offset{0.0f, 0.0f};
  // Widest toast as a fraction of the safe width (0.8), clamped to 0.1-0.8.
  std::optional<float> MaxWidthRatio;
  // Most text lines shown (3); below 1 counts as 1.
  std::optional<int32_t> MaxLines;
  // Text size in canvas units (62); at least 1.
  std::optional<float> FontSize;
  // Horizontal and vertical inner margin in canvas units ((32, 18)), limited by the toast's size.
  std::optional<Kiln::Vector2> Padding;
  // Corner radius in canvas units (20); negative gives square corners.
  std::optional<float> CornerRadius;
  // Extra line spacing of the text (0).
  std::optional<float> LineSpacing;
  // Background tint ((0, 0, 0, 0.85)).
  std::optional<Kiln::Color> BackgroundColor;
  // Text colour (white).
  std::optional<Kiln::Color> TextColor;
  // Messages with equal keys may merge; absent or empty never merges.
  std::optional<std::string> MergeKey;
  // Seconds after its last merge during which an entry still accepts merges (0.5).
  std::optional<float> MergeWindow;
  // Higher wins when queueing or replacing.
  int32_t Priority = 0;
  // What to do when the message cannot be shown at once.
  ToastQueuePolicy QueuePolicy = ToastQueuePolicy::Queue;
  // Show at once, skipping the pacing interval and the fade-in.
  bool Immediate = false;
  // The page the message belongs to (compared by identity only, never dereferenced); merges only within the
  // same page and is cleared when that page closes.
  const UIPage* OwnerPage = nullptr;
};

}  // namespace Brindle
