// Commerce on the disk: the grant of one verified purchase end to end — the verification raised on the SDK's
// own thread, queued to the main thread, checked against the journal, the key and the coins committed in one
// synchronous save, the journal entry removed — beside the bare durable save of the same state; and one
// journal append (an upsert that rewrites, verifies and re-reads the journal) beside a plain durable write
// of the same bytes. Both pairs are timed back to back in every iteration, so the printed ratios compare them
// under the same disk conditions.
//
// The directory is VELMORA_BENCH_DIR when set, else a fresh one under the system's temporary folder.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Engine/Log.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyDatabase.h"
#include "Save/SaveController.h"
#include "Save/Serializer.h"
#include "Sdk/Client/FakeNativeHostSdk.h"
#include "Sdk/Client/KilnMainThreadDispatcher.h"
#include "Sdk/Commerce/PurchaseService.h"
#include "Sdk/Commerce/StoreCatalog.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostJournal.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"
#include "Support/TestApp.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace Velmora;
using namespace Velmora::Sdk;

std::string BenchDir() {
  if (const char* env = std::getenv("VELMORA_BENCH_DIR"); env != nullptr && *env != '\0') {
    fs::create_directories(env);
    return env;
  }
  std::string pattern = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

bool PlainDurableWrite(const std::string& path, const std::string& bytes) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::shared_ptr<OrvaneSDK::Testing::FakeNativeHostSdk>& Native() {
  static std::shared_ptr<OrvaneSDK::Testing::FakeNativeHostSdk> native;
  return native;
}

// A headless app with a save, a wallet and the SDK bridge on a native SDK that calls back from its own thread.
struct CommerceRig {
  CommerceRig() {
    Kiln::Log::SetConsoleEnabled(false);
    Serializer::SetPersistentDataPath(env.DataDir());
    SaveController::Init(0, false, -1);
    CurrencyDatabase database;
    auto coins = std::make_shared<Currency>();
    coins->currencyType = CurrencyType::Coins;
    coins->defaultAmount = 100;
    database.currencies.push_back(coins);
    CurrencyController::Init(database);
    Native() = std::make_shared<OrvaneSDK::Testing::FakeNativeHostSdk>();
    Native()->userId = "bench-player";
    OrvaneSDK::SetNativeHostSdkFactory([]() -> std::shared_ptr<OrvaneSDK::INativeHostSdk> { return Native(); });
    SdkBridge::EnsureDispatcher();
    SdkBridge::Initialize("{}");
    SdkBridge::Subscribe();
    SdkBridge::AddEventHandler(OrvaneSDK::SdkEventHandler(&Route));
    SdkHost::SetSessionForTests(1, true);
    AccountScope::Capture();
  }
  static void Route(const std::string& name, const std::string& payload) { PurchaseService::HandleEvent(name, payload); }
  Kiln::Testing::TestAppEnvironment env;
};

void BM_VerifiedPurchaseGrantBesideBareSave(benchmark::State& state) {
  CommerceRig rig;
  StoreOffer offer;
  offer.ProductId = "coins.small";
  offer.Rewards = {{1, 5}};
  offer.RewardsJson = "{\"1\":5}";
  double grantSeconds = 0, saveSeconds = 0;
  int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PurchaseService::BeginPurchase(&offer);
    const std::string cpid = PurchaseService::ActiveClientPurchaseId().value_or("");
    const std::string payload = "{\"transactionKey\":\"bench-" + std::to_string(n) + "\",\"productId\":\"coins.small\","
                                "\"clientPurchaseId\":\"" + cpid + "\",\"authorityMode\":\"DIRECT_GAMECENTER\"}";
    const int32_t before = CurrencyController::Get(CurrencyType::Coins);
    state.ResumeTiming();
    auto start = Clock::now();
    Native()->Post([payload] { Native()->Listener()->onKilnEvent("PurchaseVerified", payload); });
    while (CurrencyController::Get(CurrencyType::Coins) == before) OrvaneSDK::KilnMainThreadDispatcher::Drain();
    grantSeconds += Seconds(start);
    start = Clock::now();
    std::string error;
    SaveController::MarkAsSaveIsRequired();
    SaveController::TrySaveImmediate(error);
    saveSeconds += Seconds(start);
    ++n;
  }
  state.counters["grant_us"] = grantSeconds * 1e6 / n;
  state.counters["bare_save_us"] = saveSeconds * 1e6 / n;
  state.counters["ratio"] = grantSeconds / saveSeconds;
  std::printf("grant end to end / bare durable save of the same state: %.2f (%.0f us / %.0f us)\n",
              grantSeconds / saveSeconds, grantSeconds * 1e6 / n, saveSeconds * 1e6 / n);
}
BENCHMARK(BM_VerifiedPurchaseGrantBesideBareSave)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_JournalAppendBesidePlainWrite(benchmark::State& state) {
  const std::string dir = BenchDir();
  HostJournal::SetPathForChecks(dir + "/velmora-journal.json");
  std::string error;
  // A journal with a few operations in flight, as a player's would hold.
  for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
    auto entry = std::make_shared<HostJournalEntry>();
    entry->id = "resident-" + std::to_string(i);
    entry->kind = "purchase";
    entry->productId = "coins.small";
    entry->rewardsJson = "{\"1\":500}";
    entry->state = "pending";
    HostJournal::TryUpsert(entry, error);
  }
  double journalSeconds = 0, plainSeconds = 0;
  int64_t n = 0;
  for (auto _ : state) {
    auto entry = std::make_shared<HostJournalEntry>();
    entry->id = "0123456789abcdef0123456789abcdef";
    entry->kind = "purchase";
    entry->accountHash = "0123456789abcdef01234567";
    entry->productId = "coins.small";
    entry->rewardsJson = "{\"1\":500}";
    entry->state = "created";
    auto start = Clock::now();
    HostJournal::TryUpsert(entry, error);
    journalSeconds += Seconds(start);
    const std::string bytes = HostJournal::Encode(*HostJournal::Data());
    start = Clock::now();
    PlainDurableWrite(dir + "/plain-journal.json", bytes);
    plainSeconds += Seconds(start);
    state.PauseTiming();
    HostJournal::TryRemove("purchase", entry->id, error);
    state.ResumeTiming();
    ++n;
  }
  state.counters["append_us"] = journalSeconds * 1e6 / n;
  state.counters["plain_us"] = plainSeconds * 1e6 / n;
  state.counters["ratio"] = journalSeconds / plainSeconds;
  std::printf("journal append (%lld resident entries) / plain durable write of the same bytes: %.2f\n",
              static_cast<long long>(state.range(0)), journalSeconds / plainSeconds);
  HostJournal::ResetForChecks();
}
BENCHMARK(BM_JournalAppendBesidePlainWrite)->Arg(0)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

VELMORA_BENCHMARK_MAIN()
