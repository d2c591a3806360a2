/*
 * Turns two kinds of reward into LivesSystem calls, AddLife for a count and EnableInfiniteMode for
 * a period, and fills their optional labels in Init. Minutes become seconds here, because both
 * FormatDuration and the lives system take seconds.
 */
#include "Progression/LivesReward.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Framework/UI/Text.h"
#include "Progression/LivesSystem.h"

namespace Velmora {
namespace {

void ReplaceAll(std::string& text, const std::string& token, const std::string& value) {
  // The search resumes behind the inserted value, so a value that contains the token cannot loop
  // for ever.
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
    text.replace(at, token.size(), value);
  }
}

std::string TwoDigits(int64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof(buffer), "%02lld", static_cast<long long>(value));
  return buffer;
}

}  // namespace

void LivesReward::Init() {
  if (amountText) amountText->text = std::to_string(livesAmount);
}

void LivesReward::ApplyReward() { LivesSystem::AddLife(livesAmount, true); }

void LivesInfiniteModeReward::Init() {
  if (durationText) durationText->text = FormatDuration(durationFormat, durationInMinutes * 60.0);
}

void LivesInfiniteModeReward::ApplyReward() { LivesSystem::EnableInfiniteMode(durationInMinutes * 60.0); }

std::string LivesInfiniteModeReward::FormatDuration(const std::string& pattern, double seconds) {
  // Rounding comes before the split, so 59.6 s shows as 1 minute 0 seconds. Hours are not wrapped
  // (90000 s gives 25), and a negative duration counts as 0.
  int64_t total = static_cast<int64_t>(std::llround(std::max(seconds, 0.0)));
  int64_t hours = total / 3600;
  int64_t minutes = (total / 60) % 60;
  int64_t secs = total % 60;
  std::string text = pattern;
  ReplaceAll(text, "{hh}", TwoDigits(hours));
  ReplaceAll(text, "{mm}", TwoDigits(minutes));
  ReplaceAll(text, "{ss}", TwoDigits(secs));
  ReplaceAll(text, "{h}", std::to_string(hours));
  ReplaceAll(text, "{m}", std::to_string(minutes));
  ReplaceAll(text, "{s}", std::to_string(secs));
  return text;
}

}  // namespace Velmora
