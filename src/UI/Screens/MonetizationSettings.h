#pragma once
// The monetization settings the screens read: whether monetization is active and the privacy-policy and
// terms-of-use links the settings popup offers. Loaded from game/monetization.json at start-up; a file that
// cannot be read leaves monetization off (one log line). Main thread only.

#include <string>

namespace Velmora {

struct MonetizationData {
  bool isActive = false;
  std::string privacyLink;
  std::string termsOfUseLink;
};

class MonetizationSettings {
 public:
  static constexpr const char* AssetFileName = "game/monetization.json";

  // Reads the shipped file; false (and monetization off) with the reason logged.
  static bool LoadShipped();
  // Parses a settings text; false with a reason.
  static bool TryParse(const std::string& json, MonetizationData& out, std::string& error);
  static const MonetizationData& Current();
  static void Set(const MonetizationData& data);
  static void UnloadStatic();
};

}  // namespace Velmora
