/*
 * Turns stored container hashes back into readable names and prints containers for the dump
 * commands. The hash cannot be reversed here, so a fixed list of names is hashed once and looked
 * up from then on. A container whose name matches the host state key gets a second, indented line
 * that decodes its record.
 */
#include "SaveNames.h"

#include <exception>
#include <ostream>
#include <vector>

#include "Base/KeyBlob.h"
#include "Base/RecordJson.h"
#include "Engine/Errors.h"
#include "Save/SaveKeyHash.h"
#include "Sdk/Host/HostSdkSave.h"

namespace Velmora::Tool {
namespace {

// Shows the decoded number of keys next to the stored count, so a mismatch is visible, for example
// "3 keys (stored count 4)". A blob that does not decode becomes part of the text instead of
// ending the dump.
std::string DescribeSet(const std::string& blob, int32_t storedCount) {
  try {
    size_t keys = Sdk::KeyBlob::Decode(blob).size();
    return std::to_string(keys) + " keys (stored count " + std::to_string(storedCount) + ")";
  } catch (const std::exception& failure) {
    return std::string("corrupt blob: ") + Kiln::ErrorTypeName(failure) + " (stored count " +
           std::to_string(storedCount) + ")";
  }
}

// An unreadable record is reported on out as part of the listing, so the containers after it are
// still printed.
void DumpHostState(const std::string& json, std::ostream& out) {
  Sdk::HostSdkSave state;
  std::string error;
  if (!Sdk::RecordJson::TryOverwrite(json, state, error)) {
    out << "  host state: unreadable: " << error << "\n";
    return;
  }
  // The layout-1 pair is purchases/redeems, and a list that is absent from the record counts as 0.
  out << "  host state: schema " << state.schemaVersion << ", purchases "
      << DescribeSet(state.processedPurchasesBlob, state.processedPurchasesCount) << ", redeems "
      << DescribeSet(state.processedRedeemsBlob, state.processedRedeemsCount) << ", layout-1 keys "
      << (state.processedPurchases ? state.processedPurchases->size() : 0) << "/"
      << (state.processedRedeems ? state.processedRedeems->size() : 0) << ", walletUpdatedAt "
      << state.walletUpdatedAt << ", lastCommitAt " << state.lastCommitAt << "\n";
}

}  // namespace

const std::map<int32_t, std::string>& KnownNames() {
  // Built on the first call and kept for the life of the process, so the returned reference and
  // iterators into the map stay valid.
  static const std::map<int32_t, std::string> names = [] {
    // "CurrencyProduct_" and "TimerProduct_" records are named after authored ids; only the timer's default
    // id is known here.
    std::vector<std::string> list = {"level", "Lives", "currency:0", "haptic", Sdk::HostSdkSave::SaveKey, "audio",
                                     "Skin Controller Save", "TimerProduct_uniqueTimerSaveID"};
    for (const char* pu : {"DestroyPlank", "AddExtraHole", "RemoveScrew", "Timer"}) {
      list.push_back(std::string("powerUp_") + pu);
    }
    for (const char* id : {"None", "FirstLevel", "PURemovePlank", "PUExtraHole", "PURemoveScrew", "PUTimer"}) {
      list.push_back(std::string("TUTORIAL:") + id);
    }
    std::map<int32_t, std::string> byHash;
    // emplace keeps the existing entry, so if two names had the same hash the earlier one in the
    // list would be shown.
    for (const std::string& name : list) byHash.emplace(SaveKeyHash(name), name);
    return byHash;
  }();
  return names;
}

void PrintContainer(int32_t hash, const std::string& json, std::ostream& out) {
  auto known = KnownNames().find(hash);
  out << hash << " " << (known != KnownNames().end() ? known->second : "?") << " " << json << "\n";
  if (known != KnownNames().end() && known->second == Sdk::HostSdkSave::SaveKey) DumpHostState(json, out);
}

}  // namespace Velmora::Tool
