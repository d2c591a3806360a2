#pragma once
// What the toast service shows or holds back for later, as the texts a player reads.

#include <string>
#include <vector>

#include "UI/Services/Toast/Toast.h"
#include "UI/Services/Toast/ToastQueue.h"

namespace Velmora::Testing {

// The texts of every toast on screen, then of every toast waiting its turn (none without the service).
inline std::vector<std::string> ShownOrWaitingToasts() {
  std::vector<std::string> texts;
  Brindle::Toast* toast = Brindle::Toast::Instance();
  if (toast == nullptr) return texts;
  for (const auto* list : {&toast->Queue().Visible(), &toast->Queue().Pending()}) {
    for (const auto& entry : *list) texts.push_back(entry->DisplayText());
  }
  return texts;
}

// Whether a toast with this text is on screen or waiting its turn.
inline bool ToastShownOrWaiting(const std::string& text) {
  for (const std::string& shown : ShownOrWaitingToasts()) {
    if (shown == text) return true;
  }
  return false;
}

}  // namespace Velmora::Testing
