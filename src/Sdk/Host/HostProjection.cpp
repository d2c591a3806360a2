/*
 * Brings the running game and its currency displays in line with a save that has just been
 * applied, through a shared list of refresh callbacks.
 */
#include "Sdk/Host/HostProjection.h"

#include "Engine/StaticReset.h"
#include "Save/SaveController.h"
#include "Sdk/Host/HostSaveStore.h"

namespace Velmora::Sdk {

void HostProjection::RefreshAfterApply() {
  if (!SaveController::HasSave()) return;
  // The reload comes before the panels are raised, so that their callbacks run against the
  // reloaded state.
  HostSaveStore::ReloadRuntimeFromSave();
  RefreshCurrencyPanels();
}

int HostProjection::AddCurrencyPanelRefresh(std::function<void()> refresh) {
  return currencyPanels.Add(std::move(refresh));
}

void HostProjection::RemoveCurrencyPanelRefresh(int id) { currencyPanels.Remove(id); }

void HostProjection::RefreshCurrencyPanels() { currencyPanels.Raise(); }

void HostProjection::UnloadStatic() { currencyPanels.Clear(); }

}  // namespace Velmora::Sdk

KILN_STATIC_RESET("HostProjection", Kiln::ResetScope::Session, &Velmora::Sdk::HostProjection::UnloadStatic,
                  [] { return Kiln::ResetStateText(Velmora::Sdk::HostProjection::CurrencyPanelRefreshCount()); })
