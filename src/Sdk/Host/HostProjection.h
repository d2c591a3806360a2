#pragma once
// Makes the running game show the save after a cloud snapshot replaced its containers: the wallet, lives,
// level progress and power-ups take their records from the save again, and the screens that show a coin
// panel redraw it. Screens register their redraw here while they exist, so the host layer never needs to
// know which screens are open. Main thread only.

#include <functional>

#include "Framework/CallbackList.h"

namespace Velmora::Sdk {

class HostProjection {
 public:
  // Only while a save is loaded: reloads coins, lives, level progress and power-ups, then runs every
  // registered currency panel redraw.
  static void RefreshAfterApply();

  // A screen's coin panel redraw (the store page's and the main menu's). Returns an id for removal.
  static int AddCurrencyPanelRefresh(std::function<void()> refresh);
  static void RemoveCurrencyPanelRefresh(int id);
  // Runs every registered redraw.
  static void RefreshCurrencyPanels();
  // Number of registered redraws.
  static size_t CurrencyPanelRefreshCount() { return currencyPanels.Count(); }
  // Forgets every registered redraw (static reset).
  static void UnloadStatic();

 private:
  static inline Brindle::CallbackList<> currencyPanels;
};

}  // namespace Velmora::Sdk
