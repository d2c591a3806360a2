/*
 * Holds one set of settings for the session and replaces it as a whole. LoadShipped reads the
 * file, has TryParse check it and stores the result; Set stores a value directly. Current returns
 * a reference to the shared slot, so a holder sees later replacements.
 */
#include "UI/Screens/MonetizationSettings.h"
#include "Engine/StaticReset.h"

#include "Base/MiniJson.h"
#include "Engine/Application.h"
#include "Engine/Log.h"
#include "Game/BoardAssets.h"
#include "Progression/ProgressionAssets.h"

namespace Velmora {

namespace {
// A function-local static is built on first use, so it does not depend on the initialisation order
// of other files.
MonetizationData& Slot() {
  static MonetizationData data;
  return data;
}
}  // namespace

bool MonetizationSettings::TryParse(const std::string& json, MonetizationData& out, std::string& error) {
  Sdk::JsonValue root;
  if (!Sdk::MiniJson::TryParse(json, root, error)) return false;
  if (!root.IsObject()) {
    error = "the settings must be a JSON object";
    return false;
  }
  // Fields are read into a local value, so out stays unchanged when one of them fails.
  MonetizationData data;
  if (!ProgressionAssets::ReadBool(root, "isActive", data.isActive, "monetization", error) ||
      !ProgressionAssets::ReadString(root, "privacyLink", data.privacyLink, "monetization", error) ||
      !ProgressionAssets::ReadString(root, "termsOfUseLink", data.termsOfUseLink, "monetization", error)) {
    return false;
  }
  out = data;
  return true;
}

bool MonetizationSettings::LoadShipped() {
  const std::string path = Kiln::Application::AssetsPath() + "/" + AssetFileName;
  std::string text, error;
  MonetizationData data;
  if (!BoardAssets::TryReadFile(path, text, error) || !TryParse(text, data, error)) {
    // The path is added only when the error does not already contain it.
    if (error.find(path) == std::string::npos) error = path + ": " + error;
    Kiln::Log::Error("[Monetization]: settings cannot be loaded, monetization stays off: " + error);
    // A failed load also drops settings stored earlier, so old links do not survive it.
    Slot() = MonetizationData();
    return false;
  }
  Slot() = data;
  return true;
}

const MonetizationData& MonetizationSettings::Current() { return Slot(); }

void MonetizationSettings::Set(const MonetizationData& data) { Slot() = data; }

void MonetizationSettings::UnloadStatic() { Slot() = MonetizationData(); }

KILN_STATIC_RESET("MonetizationSettings", Kiln::ResetScope::Session, &MonetizationSettings::UnloadStatic,
                  [] { const MonetizationData& d = MonetizationSettings::Current(); return Kiln::ResetStateText(d.isActive, d.privacyLink, d.termsOfUseLink); })

}  // namespace Velmora
