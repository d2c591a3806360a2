#pragma once
// Reward pieces of the lives system: a number of lives (may exceed the maximum) and an infinite-lives
// period. Main thread only.

#include <cstdint>
#include <string>

#include "Engine/Object.h"
#include "Progression/Reward.h"

namespace Brindle {
class Text;
}

namespace Velmora {

class LivesReward : public Reward {
 public:
  int32_t livesAmount = 1;
  // Shows livesAmount, when set.
  Kiln::ObjectPtr<Brindle::Text> amountText;

  // Writes livesAmount into amountText.
  void Init() override;
  // AddLife(livesAmount, true).
  void ApplyReward() override;
};

class LivesInfiniteModeReward : public Reward {
 public:
  float durationInMinutes = 60.0f;
  // Shows the duration, when set.
  Kiln::ObjectPtr<Brindle::Text> durationText;
  // Pattern of the duration label: {hh}/{h} total hours, {mm}/{m} minutes, {ss}/{s} seconds (two-digit /
  // plain).
  std::string durationFormat = "{hh}hrs";

  // Writes the duration through FormatDuration.
  void Init() override;
  // EnableInfiniteMode(durationInMinutes × 60).
  void ApplyReward() override;

  // Fills a duration pattern with a number of seconds: FormatDuration("{hh}hrs", 3600) is "01hrs".
  static std::string FormatDuration(const std::string& pattern, double seconds);
};

}  // namespace Velmora
