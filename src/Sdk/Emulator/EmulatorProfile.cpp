#include "Sdk/Emulator/EmulatorProfile.h"

#include <fstream>
#include <sstream>

#include "Sdk/Emulator/EmulatorWorker.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/OneLine.h"

namespace Velmora::Sdk {

namespace {

// Reads an optional member of a fixed JSON kind; a wrong kind is an error naming the member.
class MemberReader {
 public:
  // Node and error are held by reference and must outlive the reader. The path is a prefix that
  // ends in a dot, such as "products[0].", or is empty at the root.
  MemberReader(const JsonValue& node, std::string path, std::string& error)
      : node(node), path(std::move(path)), error(error) {}

  bool Text(const char* key, std::string& out) {
    const JsonValue* value = node.Find(key);
    // Absent and null both succeed and leave out as it was, so the value the caller put there
    // serves as the default. The other readers follow the same rule.
    if (value == nullptr || value->IsNull()) return true;
    if (!value->IsString()) return Fail(key, "must be a string");
    out = value->StringValue();
    return true;
  }
  bool Bool(const char* key, bool& out) {
    const JsonValue* value = node.Find(key);
    if (value == nullptr || value->IsNull()) return true;
    if (!value->IsBool()) return Fail(key, "must be true or false");
    out = value->BoolValue();
    return true;
  }
  // Callers pass 0 or INT64_MIN as the minimum; the error text tells only these two cases apart,
  // so another bound would need its own wording.
  bool Int(const char* key, int64_t& out, int64_t minimum) {
    const JsonValue* value = node.Find(key);
    if (value == nullptr || value->IsNull()) return true;
    if (!value->IsInt() || value->IntValue() < minimum) {
      return Fail(key, minimum == 0 ? "must be a non-negative integer" : "must be an integer");
    }
    out = value->IntValue();
    return true;
  }
  // Any JSON value, kept as canonical text ("" when absent).
  bool Json(const char* key, std::string& out) {
    const JsonValue* value = node.Find(key);
    if (value == nullptr || value->IsNull()) return true;
    // Because null returned above without touching out, a required member given as null is later
    // reported as missing.
    out = JsonX::Canonicalize(value);
    return true;
  }
  // Null means either absent or of the wrong kind, and only the error string tells them apart.
  // Callers therefore have to test error before they treat null as "not given".
  const JsonValue* Object(const char* key) {
    const JsonValue* value = node.Find(key);
    if (value == nullptr || value->IsNull()) return nullptr;
    if (!value->IsObject()) Fail(key, "must be an object");
    return value->IsObject() ? value : nullptr;
  }
  // Keeps the first error and returns false, so callers can return its result directly. For an
  // empty id in the first product the text is "profile member products[0].id is required".
  bool Fail(const std::string& key, const char* what) {
    if (error.empty()) error = "profile member " + path + key + " " + what;
    return false;
  }

 private:
  const JsonValue& node;
  std::string path;
  std::string& error;
};

// true, or an array of product ids.
bool ReadProductSelector(const JsonValue* value, const std::string& name, bool& all, std::vector<std::string>& ids,
                         std::string& error) {
  if (value == nullptr || value->IsNull()) return true;
  if (value->IsBool()) {
    // A boolean sets only the flag and leaves the list alone, so false has the same effect as
    // leaving the member out when the flag starts false.
    all = value->BoolValue();
    return true;
  }
  if (!value->IsArray()) {
    error = "profile member failures." + name + " must be true, false or an array of product ids";
    return false;
  }
  // An array fills the list and leaves the flag alone, so an empty array selects no product. Ids
  // are not checked against the product list.
  for (const JsonValue& item : value->Items()) {
    if (!item.IsString()) {
      error = "profile member failures." + name + " must list product ids as strings";
      return false;
    }
    ids.push_back(item.StringValue());
  }
  return true;
}

// The match is exact and case-sensitive. An unknown text leaves outcome unchanged and returns
// false, and the caller words the error.
bool ParseOutcome(const std::string& text, GiftCodeOutcome& outcome) {
  static const std::pair<const char*, GiftCodeOutcome> names[] = {
      {"success", GiftCodeOutcome::Success}, {"used", GiftCodeOutcome::Used},
      {"expired", GiftCodeOutcome::Expired}, {"invalid", GiftCodeOutcome::Invalid},
      {"timeout", GiftCodeOutcome::Timeout}, {"error", GiftCodeOutcome::Error}};
  for (const auto& [name, value] : names) {
    if (text == name) {
      outcome = value;
      return true;
    }
  }
  return false;
}

bool ParseAccounts(const JsonValue& root, EmulatorProfile& profile, std::string& error) {
  const JsonValue* accounts = root.Find("accounts");
  if (accounts == nullptr || accounts->IsNull()) return true;
  if (!accounts->IsArray()) {
    error = "profile member accounts must be an array";
    return false;
  }
  // Removes the account the constructor put in. An empty array therefore leaves no account at all,
  // and ActiveAccount then returns null.
  profile.accounts.clear();
  for (size_t i = 0; i < accounts->Items().size(); ++i) {
    const JsonValue& item = accounts->Items()[i];
    const std::string path = "accounts[" + std::to_string(i) + "].";
    if (!item.IsObject()) {
      // Cuts the trailing dot of the prefix, so "accounts[2]." is reported as "accounts[2]".
      error = "profile member " + path.substr(0, path.size() - 1) + " must be an object";
      return false;
    }
    EmulatorAccount account;
    MemberReader reader(item, path, error);
    if (!reader.Text("userId", account.userId) || !reader.Text("displayName", account.displayName)) return false;
    if (account.userId.empty()) return reader.Fail("userId", "is required");
    profile.accounts.push_back(account);
  }
  return true;
}

bool ParseProducts(const JsonValue& root, EmulatorProfile& profile, std::string& error) {
  const JsonValue* products = root.Find("products");
  if (products == nullptr || products->IsNull()) return true;
  if (!products->IsArray()) {
    error = "profile member products must be an array";
    return false;
  }
  for (size_t i = 0; i < products->Items().size(); ++i) {
    const JsonValue& item = products->Items()[i];
    const std::string path = "products[" + std::to_string(i) + "].";
    if (!item.IsObject()) {
      error = "profile member " + path.substr(0, path.size() - 1) + " must be an object";
      return false;
    }
    EmulatorProduct product;
    MemberReader reader(item, path, error);
    if (!reader.Text("id", product.id) || !reader.Text("price", product.price) ||
        !reader.Text("priceUsd", product.priceUsd) || !reader.Json("reward", product.rewardJson) ||
        !reader.Text("layout", product.layout) || !reader.Text("description", product.description) ||
        !reader.Bool("enabled", product.enabled) || !reader.Bool("pending", product.pending)) {
      return false;
    }
    // Read into a local first, because absent and null differ here: an absent member leaves
    // serverRewardJson at its default, while an explicit null assigns the empty text.
    std::string serverReward;
    if (!reader.Json("serverReward", serverReward)) return false;
    if (item.Find("serverReward") != nullptr) product.serverRewardJson = serverReward;
    if (product.id.empty()) return reader.Fail("id", "is required");
    if (product.rewardJson.empty()) return reader.Fail("reward", "is required");
    // The new product is not in the list yet, so a match is an earlier entry with the same id.
    // FindProduct returns the first match, so a second one could not be reached.
    if (profile.FindProduct(product.id) != nullptr) {
      error = "profile member products lists " + product.id + " twice";
      return false;
    }
    // A priceUsd of "4.99" without a price is shown as "$4.99". A given price is kept as it is,
    // and with neither given the price stays empty.
    if (product.price.empty() && !product.priceUsd.empty()) product.price = "$" + product.priceUsd;
    profile.products.push_back(product);
  }
  return true;
}

bool ParseGiftCodes(const JsonValue& root, EmulatorProfile& profile, std::string& error) {
  MemberReader top(root, "", error);
  const JsonValue* codes = top.Object("giftCodes");
  // Catches a giftCodes member that is not an object, for which Object also returned null. This
  // relies on error being empty when the function is entered.
  if (!error.empty()) return false;
  if (codes == nullptr) return true;
  for (const auto& [code, value] : codes->Members()) {
    const std::string path = "giftCodes." + code + ".";
    if (!value.IsObject()) {
      error = "profile member giftCodes." + code + " must be an object";
      return false;
    }
    EmulatorGiftCode entry;
    // A code without an outcome counts as successful, and the check further down then demands a
    // reward for it. The other outcomes may leave the reward out.
    std::string outcome = "success";
    MemberReader reader(value, path, error);
    if (!reader.Text("outcome", outcome) || !reader.Json("reward", entry.rewardJson) ||
        !reader.Text("errorCode", entry.errorCode) || !reader.Text("message", entry.message)) {
      return false;
    }
    if (!ParseOutcome(outcome, entry.outcome)) {
      return reader.Fail("outcome", "must be success, used, expired, invalid, timeout or error");
    }
    if (entry.outcome == GiftCodeOutcome::Success && entry.rewardJson.empty()) {
      return reader.Fail("reward", "is required for a successful code");
    }
    profile.giftCodes[code] = entry;
  }
  return true;
}

// Unlike a pending purchase, a grant may name a product that the profile does not list; only a
// non-empty product id and a reward are required.
bool ParseServerGrants(const JsonValue& root, EmulatorProfile& profile, std::string& error) {
  const JsonValue* list = root.Find("serverGrants");
  if (list == nullptr || list->IsNull()) return true;
  if (!list->IsArray()) {
    error = "profile member serverGrants must be an array";
    return false;
  }
  for (size_t i = 0; i < list->Items().size(); ++i) {
    const JsonValue& item = list->Items()[i];
    const std::string path = "serverGrants[" + std::to_string(i) + "].";
    if (!item.IsObject()) {
      error = "profile member " + path.substr(0, path.size() - 1) + " must be an object";
      return false;
    }
    EmulatorServerGrant grant;
    MemberReader reader(item, path, error);
    if (!reader.Text("id", grant.id) || !reader.Text("productId", grant.productId) ||
        !reader.Json("reward", grant.rewardJson)) {
      return false;
    }
    if (grant.productId.empty()) return reader.Fail("productId", "is required");
    if (grant.rewardJson.empty()) return reader.Fail("reward", "is required");
    // The position in the array gives the default id, so the third entry becomes "grant-2".
    // Inserting an entry before it changes that id.
    if (grant.id.empty()) grant.id = "grant-" + std::to_string(i);
    profile.serverGrants.push_back(grant);
  }
  return true;
}

bool ParsePendingPurchases(const JsonValue& root, EmulatorProfile& profile, std::string& error) {
  const JsonValue* list = root.Find("pendingPurchases");
  if (list == nullptr || list->IsNull()) return true;
  if (!list->IsArray()) {
    error = "profile member pendingPurchases must be an array";
    return false;
  }
  for (size_t i = 0; i < list->Items().size(); ++i) {
    const JsonValue& item = list->Items()[i];
    const std::string path = "pendingPurchases[" + std::to_string(i) + "].";
    if (!item.IsObject()) {
      error = "profile member " + path.substr(0, path.size() - 1) + " must be an object";
      return false;
    }
    EmulatorPendingPurchase pending;
    MemberReader reader(item, path, error);
    if (!reader.Text("id", pending.id) || !reader.Text("productId", pending.productId)) return false;
    if (pending.productId.empty()) return reader.Fail("productId", "is required");
    // Works only because ParseProfile has filled the products by now; run earlier, this check
    // would refuse every entry.
    if (profile.FindProduct(pending.productId) == nullptr) return reader.Fail("productId", "names no product");
    if (pending.id.empty()) pending.id = "pending-" + std::to_string(i);
    profile.pendingPurchases.push_back(pending);
  }
  return true;
}

bool ParseFailures(const JsonValue& root, EmulatorProfile& profile, std::string& error) {
  MemberReader top(root, "", error);
  const JsonValue* failures = top.Object("failures");
  if (!error.empty()) return false;
  if (failures == nullptr) return true;
  EmulatorFailures& f = profile.failures;
  MemberReader reader(*failures, "failures.", error);
  if (const JsonValue* init = reader.Object("init")) {
    std::string code = "CONFIG_INVALID";
    MemberReader initReader(*init, "failures.init.", error);
    if (!initReader.Text("errorCode", code) || !initReader.Text("message", f.initMessage) ||
        !initReader.Text("mode", f.initMode)) {
      return false;
    }
    if (f.initMode != "event" && f.initMode != "throw" && f.initMode != "throwSilently") {
      return initReader.Fail("mode", "must be event, throw or throwSilently");
    }
    f.initErrorCode = code;
  }
  if (!reader.Bool("readyWithoutAccount", f.readyWithoutAccount)) return false;
  if (const JsonValue* blocked = reader.Object("bootstrapBlocked")) {
    std::string code = "BOOTSTRAP_BLOCKED";
    MemberReader blockedReader(*blocked, "failures.bootstrapBlocked.", error);
    if (!blockedReader.Text("errorCode", code) || !blockedReader.Bool("retryable", f.bootstrapBlockedRetryable)) {
      return false;
    }
    f.bootstrapBlockedCode = code;
  }
  if (const JsonValue* catalog = reader.Object("catalog")) {
    f.catalogFails = true;
    MemberReader catalogReader(*catalog, "failures.catalog.", error);
    if (!catalogReader.Int("httpStatus", f.catalogHttpStatus, 0) || !catalogReader.Int("code", f.catalogCode, INT64_MIN) ||
        !catalogReader.Text("errorCode", f.catalogErrorCode) || !catalogReader.Text("message", f.catalogMessage)) {
      return false;
    }
  }
  if (!error.empty()) return false;
  if (!ReadProductSelector(failures->Find("purchaseCanceled"), "purchaseCanceled", f.cancelAllPurchases,
                           f.canceledProducts, error) ||
      !ReadProductSelector(failures->Find("purchaseStartFailed"), "purchaseStartFailed", f.startFailAllPurchases,
                           f.startFailedProducts, error)) {
    return false;
  }
  return reader.Bool("cloudSave", f.cloudSaveFails) && reader.Bool("flushTelemetry", f.flushTelemetryRaises);
}

bool ParseDelays(const JsonValue& root, EmulatorProfile& profile, std::string& error) {
  MemberReader top(root, "", error);
  const JsonValue* delays = top.Object("delaysMs");
  if (!error.empty()) return false;
  if (delays == nullptr) return true;
  // Kinds are not checked against a list, so a misspelt one is stored and has no effect on the
  // kind that was meant.
  for (const auto& [kind, value] : delays->Members()) {
    if (!value.IsInt() || value.IntValue() < 0) {
      error = "profile member delaysMs." + kind + " must be a non-negative integer";
      return false;
    }
    // The limit is the worker's own, so a longer delay is refused when the profile is read.
    if (value.IntValue() > EmulatorWorker::MaxDelayMs) {
      error = "profile member delaysMs." + kind + " must be at most " + std::to_string(EmulatorWorker::MaxDelayMs);
      return false;
    }
    profile.delaysMs[kind] = value.IntValue();
  }
  return true;
}

bool ParseModes(const JsonValue& root, EmulatorProfile& profile, std::string& error) {
  MemberReader reader(root, "", error);
  std::string login = "auto";
  if (!reader.Text("login", login)) return false;
  if (login != "auto" && login != "interactive") return reader.Fail("login", "must be auto or interactive");
  // The text was checked above, so anything but "interactive" is "auto" here. The other two modes
  // are handled the same way.
  profile.interactiveLogin = login == "interactive";
  if (const JsonValue* terms = reader.Object("terms")) {
    std::string mode = "auto";
    MemberReader termsReader(*terms, "terms.", error);
    if (!termsReader.Text("mode", mode) || !termsReader.Text("version", profile.termsVersion)) return false;
    if (mode != "auto" && mode != "manual") return termsReader.Fail("mode", "must be auto or manual");
    profile.manualTerms = mode == "manual";
  }
  std::string confirmation = "auto";
  if (!reader.Text("purchaseConfirmation", confirmation)) return false;
  if (confirmation != "auto" && confirmation != "manual") {
    return reader.Fail("purchaseConfirmation", "must be auto or manual");
  }
  profile.manualPurchaseConfirmation = confirmation == "manual";
  // A terms member of the wrong kind made Object return null and skipped its block; the recorded
  // error turns that into a failure here.
  return error.empty();
}

}  // namespace

// Gives a profile without an accounts member one usable player. ParseAccounts removes it when the
// file brings its own list.
EmulatorProfile::EmulatorProfile() { accounts.push_back({"emulator-player", "Emulator Player"}); }

namespace {

bool ParseProfile(const std::string& json, EmulatorProfile& profile, std::string& error) {
  JsonValue root;
  std::string parseError;
  if (!MiniJson::TryParse(std::string_view(json), root, parseError)) {
    error = "profile is not valid json: " + parseError;
    return false;
  }
  if (!root.IsObject()) {
    error = "profile root must be an object";
    return false;
  }
  // Everything is parsed into this local, so the caller's profile is untouched when a member is
  // refused.
  EmulatorProfile result;
  MemberReader reader(root, "", error);
  // The chain stops at the first failure, which leaves that member's error in place. Order matters
  // for ParseProducts before ParsePendingPurchases.
  if (!ParseAccounts(root, result, error) || !reader.Text("activeAccount", result.activeAccount) ||
      !ParseModes(root, result, error) || !reader.Bool("builtinUi", result.builtinUi) ||
      !reader.Bool("payments", result.payments) || !ParseProducts(root, result, error) ||
      !reader.Int("catalogRevision", result.catalogRevision, 0) || !ParseGiftCodes(root, result, error) ||
      !ParsePendingPurchases(root, result, error) || !ParseServerGrants(root, result, error) ||
      !reader.Bool("loseFinishAcknowledgement", result.loseFinishAcknowledgement) ||
      !reader.Bool("deviceStore", result.deviceStore) ||
      !ParseDelays(root, result, error) || !ParseFailures(root, result, error) ||
      !reader.Text("stateFolder", result.stateFolder) || !reader.Text("cloudFolder", result.cloudFolder)) {
    if (error.empty()) error = "profile is invalid";
    return false;
  }
  // Checked once the accounts are final. An empty activeAccount is allowed and makes ActiveAccount
  // pick the first account.
  if (!result.activeAccount.empty() && result.FindAccount(result.activeAccount) == nullptr) {
    error = "profile member activeAccount names no account";
    return false;
  }
  // The reader accepts an empty string as valid text, so the two folder names need this extra
  // check.
  if (result.stateFolder.empty()) return reader.Fail("stateFolder", "must not be empty");
  if (result.cloudFolder.empty()) return reader.Fail("cloudFolder", "must not be empty");
  profile = std::move(result);
  return true;
}

}  // namespace

bool EmulatorProfile::TryParse(const std::string& json, EmulatorProfile& profile, std::string& error) {
  // An error left from an earlier call would make Fail keep the old text and the section parsers
  // report failure for valid members.
  error.clear();
  if (ParseProfile(json, profile, error)) return true;
  // Member names, product ids and gift codes come from the file and may hold line feeds.
  error = OneLine(error);
  return false;
}

bool EmulatorProfile::TryLoadFile(const std::string& path, EmulatorProfile& profile, std::string& error) {
  // Binary mode passes the bytes on without line-end translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read profile " + OneLine(path) + ": file not found";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Tells a read error from a normal end of file. An empty file does not set this bit and goes on
  // to TryParse as empty text.
  if (in.bad()) {
    error = "cannot read profile " + OneLine(path) + ": read failed";
    return false;
  }
  if (!TryParse(text.str(), profile, error)) {
    // TryParse has already put its message on one line, so only the path needs the same treatment.
    error = OneLine(path) + ": " + error;
    return false;
  }
  return true;
}

// A kind's own entry wins, then the built-in 500 for cloudDebounce, then "default", then 0. With
// only "default": 200 set, cloudDebounce still gives 500 while other kinds give 200.
int64_t EmulatorProfile::DelayMs(const std::string& kind) const {
  if (auto it = delaysMs.find(kind); it != delaysMs.end()) return it->second;
  if (kind == "cloudDebounce") return 500;
  if (auto it = delaysMs.find("default"); it != delaysMs.end()) return it->second;
  return 0;
}

// The pointer refers into the products vector and becomes invalid when that vector grows or the
// profile is destroyed.
const EmulatorProduct* EmulatorProfile::FindProduct(const std::string& productId) const {
  for (const EmulatorProduct& product : products) {
    if (product.id == productId) return &product;
  }
  return nullptr;
}

// ParseAccounts accepts repeated user ids, and the first of them is returned. The pointer is valid
// only while the accounts vector is unchanged.
const EmulatorAccount* EmulatorProfile::FindAccount(const std::string& userId) const {
  for (const EmulatorAccount& account : accounts) {
    if (account.userId == userId) return &account;
  }
  return nullptr;
}

const EmulatorAccount* EmulatorProfile::ActiveAccount() const {
  // A name that matches no account gives null instead of falling back to the first one. TryParse
  // refuses such a profile, but activeAccount may be changed afterwards.
  if (!activeAccount.empty()) return FindAccount(activeAccount);
  return accounts.empty() ? nullptr : &accounts.front();
}

}  // namespace Velmora::Sdk
