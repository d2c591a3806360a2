/*
 * Checks how an emulator profile is read from text or a file: its defaults, the values that stand
 * in for missing members, and errors that name the bad member. Good text goes through ProfileFrom,
 * bad text straight to TryParse. The last two tests cover the worker's handling of extreme delays
 * and the factory that turns a configured profile path into a HostSdkEmulator. The factory and its
 * defaults are process-wide, so that test puts them back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>

#include "EmulatorTestSupport.h"
#include "Sdk/Emulator/EmulatorWorker.h"

namespace Velmora::Sdk::Testing {
namespace {

TEST(EmulatorProfile, ShippedProfilesRead) {
  for (const char* relative : {"/sdk/emulator_profile.json", "/sample/emulator_profile.json"}) {
    SCOPED_TRACE(relative);
    EmulatorProfile profile;
    std::string error;
    // The files are read in place from the source assets, so an edit that breaks a shipped profile
    // fails here.
    ASSERT_TRUE(EmulatorProfile::TryLoadFile(std::string(VELMORA_SOURCE_ASSETS) + relative, profile, error)) << error;
    ASSERT_NE(profile.ActiveAccount(), nullptr);
    EXPECT_FALSE(profile.products.empty());
  }
}

TEST(EmulatorProfile, MembersAndDefaults) {
  EmulatorProfile profile = ProfileFrom(R"({
    "accounts":[{"userId":"a","displayName":"A"},{"userId":"b"}], "activeAccount":"b",
    "products":[{"id":"p","priceUsd":"1.50","reward":{ "coins" : 5 }}],
    "delaysMs":{"default":7,"purchase":3}})");
  EXPECT_EQ(profile.ActiveAccount()->userId, "b");
  EXPECT_EQ(profile.FindProduct("p")->price, "$1.50") << "the localized price falls back to the USD price";
  // The reward is kept as compact JSON text, so the spaces in the profile do not reach the
  // payloads.
  EXPECT_EQ(profile.FindProduct("p")->rewardJson, "{\"coins\":5}");
  // A delay comes from its own entry first, here 3 for purchase, and then from default, here 7 for
  // verify. cloudDebounce has a value of its own, 500, that default does not replace.
  EXPECT_EQ(profile.DelayMs("purchase"), 3);
  EXPECT_EQ(profile.DelayMs("verify"), 7);
  EXPECT_EQ(profile.DelayMs("cloudDebounce"), 500);
  // An empty object is a usable profile with one built-in account. Leaving accounts out is
  // therefore not the same as giving an empty list.
  EmulatorProfile empty = ProfileFrom("{}");
  EXPECT_EQ(empty.ActiveAccount()->userId, "emulator-player");
  EXPECT_EQ(empty.stateFolder, "host-sdk-emulator");
}

TEST(EmulatorProfile, InvalidMembersAreNamed) {
  struct Case {
    const char* json;
    const char* error;
  };
  // List members are named by zero-based index, map members by key. A line break in a name is
  // shown as <U+000A> whether the JSON holds it as an escape or as a raw byte.
  const Case cases[] = {
      {"[]", "profile root must be an object"},
      {"{", "profile is not valid json: "},
      {R"({"accounts":[{"displayName":"x"}]})", "profile member accounts[0].userId is required"},
      {R"({"activeAccount":"ghost"})", "profile member activeAccount names no account"},
      {R"({"products":[{"id":"p"}]})", "profile member products[0].reward is required"},
      {R"({"products":[{"id":"p","reward":1},{"id":"p","reward":1}]})", "profile member products lists p twice"},
      {R"({"giftCodes":{"X":{"outcome":"maybe"}}})", "profile member giftCodes.X.outcome must be"},
      {R"({"giftCodes":{"X":{"outcome":"success"}}})", "profile member giftCodes.X.reward is required"},
      {R"({"delaysMs":{"purchase":-1}})", "profile member delaysMs.purchase must be a non-negative integer"},
      {R"({"delaysMs":{"init":9223372036854775807}})", "profile member delaysMs.init must be at most 86400000"},
      {R"({"pendingPurchases":[{"productId":"none"}]})", "profile member pendingPurchases[0].productId names no product"},
      {R"({"login":"sometimes"})", "profile member login must be auto or interactive"},
      {R"({"failures":{"purchaseCanceled":"p"}})", "profile member failures.purchaseCanceled must be"},
      {R"({"payments":"yes"})", "profile member payments must be true or false"},
      // Names from the file are written so that the text stays one line.
      {R"({"giftCodes":{"A\nB":1}})", "profile member giftCodes.A<U+000A>B must be an object"},
      {"{\"products\":[{\"id\":\"p\n\",\"reward\":1},{\"id\":\"p\n\",\"reward\":1}]}",
       "profile member products lists p<U+000A> twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EmulatorProfile profile;
    std::string error;
    EXPECT_FALSE(EmulatorProfile::TryParse(c.json, profile, error));
    // Only the start of the text is compared, so a case may stop before a variable tail such as
    // the JSON parser's own message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  EmulatorProfile profile;
  std::string error;
  EXPECT_FALSE(EmulatorProfile::TryLoadFile("/nonexistent/profile.json", profile, error));
  EXPECT_EQ(error, "cannot read profile /nonexistent/profile.json: file not found");
}

// An outsized delay once overflowed the due time into the past, so the task ran before work posted after it.
TEST(EmulatorWorker, OutsizedDelayNeverRunsEarly) {
  EmulatorWorker worker;
  std::atomic<bool> farRan{false};
  std::promise<bool> farRanBeforeNear;
  // The far task is posted first, so a due time that wrapped into the past would put it ahead of
  // the near one.
  worker.Post([&] { farRan = true; }, std::numeric_limits<int64_t>::max());
  // The flag is read inside the near task, which fixes the moment of comparison. Reading it from
  // the test thread would depend on timing.
  worker.Post([&] { farRanBeforeNear.set_value(farRan.load()); }, 0);
  auto answer = farRanBeforeNear.get_future();
  // The bound of ten seconds turns a stuck worker into a failure instead of a hang.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  // The far task is still queued, so the huge delay postpones it and does not drop it.
  EXPECT_EQ(worker.PendingCount(), 1u);
  EXPECT_FALSE(worker.WaitIdle(std::numeric_limits<int64_t>::min())) << "a negative wait times out at once";
}

// Makes no object at all. The configured profile is still readable when this is installed, so a
// null result proves that the replacement was asked.
std::shared_ptr<OrvaneSDK::INativeHostSdk> NoPlatform() { return nullptr; }

TEST(NativeHostSdkFactory, MakesTheConfiguredEmulatorAndCanBeReplaced) {
  TempFolder dir;
  const std::string profilePath = dir.Sub("profile.json");
  // The temporary stream closes at the end of this statement, so the profile is complete on disk
  // before it is loaded.
  std::ofstream(profilePath) << R"({"accounts":[{"userId":"from-file"}]})";
  HostSdkEmulator::ConfigureDefaults(profilePath, dir.Sub("data"));
  auto made = std::dynamic_pointer_cast<HostSdkEmulator>(OrvaneSDK::CreateNativeHostSdk());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Profile().ActiveAccount()->userId, "from-file");
  // The state folder is the configured data folder joined with the profile's stateFolder, here its
  // default.
  EXPECT_EQ(made->StateFolder(), dir.Sub("data/host-sdk-emulator"));

  OrvaneSDK::SetNativeHostSdkFactory(&NoPlatform);
  EXPECT_EQ(OrvaneSDK::CreateNativeHostSdk(), nullptr);
  // NoPlatform is taken out before the next check, so that the null there comes from the missing
  // profile.
  OrvaneSDK::SetNativeHostSdkFactory(nullptr);

  HostSdkEmulator::ConfigureDefaults(dir.Sub("missing.json"), dir.Sub("data"));
  EXPECT_EQ(OrvaneSDK::CreateNativeHostSdk(), nullptr) << "an unreadable profile makes no platform object";
  // Clearing the defaults keeps later tests in this process from using a path inside the temporary
  // folder, which is deleted when the test ends.
  HostSdkEmulator::ConfigureDefaults("", "");
}

}  // namespace
}  // namespace Velmora::Sdk::Testing
