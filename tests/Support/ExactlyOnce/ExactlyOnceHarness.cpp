#include "Support/ExactlyOnce/ExactlyOnceHarness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "Base/Sha256.h"
#include "Engine/Application.h"
#include "Engine/Log.h"
#include "Progression/CurrencyController.h"
#include "Progression/CurrencyDatabase.h"
#include "Save/SaveController.h"
#include "Save/Serializer.h"
#include "Sdk/Client/NativeHostSdk.h"
#include "Sdk/Commerce/PurchaseService.h"
#include "Sdk/Commerce/RedeemService.h"
#include "Sdk/Commerce/StoreCatalog.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/SdkBridge.h"
#include "Sdk/Host/SdkHost.h"

namespace Velmora::Testing {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The child uses it as the wallet's default amount and the driver as the base of its expected
// sums, so both sides must share this value.
constexpr int32_t InitialCoins = 100;

// The coin packs both sides know: product id and the local reward the game promises.
struct Product {
  const char* id;
  int32_t coins;
};
// The amounts must stay multiples of 5, because Spawn recognises a one-coin gift by the wallet
// modulo 5. Begin and Apply also count on exactly three entries.
constexpr Product Products[] = {{"p.small", 500}, {"p.medium", 3000}, {"p.big", 7000}};

// Repeats until the whole line is out, as write may take just a part. A failed write is dropped
// without a report; the other side notices it by the missing line.
void WriteLine(int fd, const std::string& text) {
  const std::string line = text + "\n";
  size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Child: the game's commerce services over the data directory, driven by command lines.

// The platform side as the child sees it: every purchase start and order finish becomes a line for the driver
// before the call returns.
class ChildNative final : public OrvaneSDK::INativeHostSdk {
 public:
  explicit ChildNative(int out) : out(out) {}
  // Empty means signed out. The "account" command fills it.
  std::string userId;

  void attachKiln(std::shared_ptr<OrvaneSDK::IKilnEventListener>) override {}
  void initialize(void*, const std::string&) override {}
  bool installBuiltinUi() override { return true; }
  void bootstrap() override {}
  void loginInteractive() override {}
  void acceptLegalDocuments() override {}
  bool isSignedIn() override { return !userId.empty(); }
  std::optional<std::string> getUserId() override { return userId; }
  std::optional<std::string> getDisplayName() override { return std::nullopt; }
  void startPurchase(const std::string&) override {}
  bool startConsumablePurchase(const std::string& productId, const std::string& clientPurchaseId) override {
    // The driver splits this line at white space into id and product, so neither may contain a
    // space.
    WriteLine(out, "start " + clientPurchaseId + " " + productId);
    return true;
  }
  void registerConsumableProducts(const std::string&) override {}
  bool canUsePayments() override { return true; }
  std::optional<std::string> getLocalizedProductPrice(const std::string&) override { return std::nullopt; }
  void finishPurchase(const std::string& transactionKey, bool localHandled) override {
    // 1 tells the platform that the game handled the order, 0 that it did not. The judges compare
    // the whole line, so its form must match theirs.
    WriteLine(out, "finish " + transactionKey + (localHandled ? " 1" : " 0"));
  }
  void setSnapshotProvider(std::shared_ptr<OrvaneSDK::IKilnSnapshotProvider>) override {}
  void markCloudDirty(const std::string&) override {}
  void saveCloudNow(const std::string&) override {}
  bool checkpointCloudLocal() override { return true; }
  std::optional<std::string> getCachedRemoteSnapshot() override { return std::nullopt; }
  void redeemCode(const std::string& code) override { WriteLine(out, "redeem " + code); }
  void trackEvent(const std::string&, const std::string&) override {}
  void flushTelemetry() override {}
  void requestStoreCatalog(const std::string&, std::shared_ptr<OrvaneSDK::IKilnStoreCatalogCallback>) override {}
  bool signOut() override { return true; }
  bool signOutAndRestart() override { return false; }
  bool restartApplication() override { return false; }
  void requestBootstrapExit(const std::string&) override {}
  void onHostResume() override {}
  void onHostPause() override {}
  void onHostStop() override {}
  void onHostDestroy() override {}

 private:
  int out;
};

// The factory is a plain function without arguments, so the instance reaches it through this
// static. ChildMain must fill it before the bridge is initialized.
std::shared_ptr<ChildNative>& ChildNativeInstance() {
  static std::shared_ptr<ChildNative> native;
  return native;
}

std::shared_ptr<OrvaneSDK::INativeHostSdk> MakeChildNative() { return ChildNativeInstance(); }

Sdk::StoreOffer OfferOf(const Product& product) {
  Sdk::StoreOffer offer;
  offer.ProductId = product.id;
  offer.Rewards = {{1, product.coins}};
  // States the same reward as Rewards in text form; for p.small this is {"1":500}.
  offer.RewardsJson = "{\"1\":" + std::to_string(product.coins) + "}";
  return offer;
}

// Bytes behind the line break stay in buffer for the next call: when one read brings "coins 100"
// and "done", the second call returns "done" without reading. At end of file or on an error it
// returns false, and a last line without its break is never handed out, so a line cut off by a
// kill is not mistaken for a whole one.
bool ReadLine(int fd, std::string& buffer, std::string& line) {
  for (;;) {
    const size_t end = buffer.find('\n');
    if (end != std::string::npos) {
      line = buffer.substr(0, end);
      buffer.erase(0, end + 1);
      return true;
    }
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

// Sets up the services in the order they build on each other: data paths, save, wallet, native
// side, bridge, session. It leaves through _exit, so the exit handlers and buffered output copied
// from the driver by fork are not run or written a second time.
[[noreturn]] void ChildMain(const std::string& dataDir, int in, int out) {
  Kiln::Log::SetConsoleEnabled(false);
  Kiln::Application::SetPersistentDataPath(dataDir);
  Serializer::SetPersistentDataPath(dataDir);
  SaveController::Init(0, false, -1);
  CurrencyDatabase database;
  auto coins = std::make_shared<Currency>();
  coins->currencyType = CurrencyType::Coins;
  // Counts for a fresh data directory; a later process on the same directory continues with the
  // saved wallet.
  coins->defaultAmount = InitialCoins;
  database.currencies.push_back(coins);
  CurrencyController::Init(database);
  ChildNativeInstance() = std::make_shared<ChildNative>(out);
  OrvaneSDK::SetNativeHostSdkFactory(&MakeChildNative);
  Sdk::SdkBridge::EnsureDispatcher();
  Sdk::SdkBridge::Initialize("{}");
  // Generation 1 must match the starting value in RedeemProcess, which the driver uses to predict
  // grants.
  Sdk::SdkHost::SetSessionForTests(1, true);
  // Comes last, since the driver sends no command, and so no kill, before it has read this line.
  WriteLine(out, "ready");

  std::string buffer, line;
  // Ends on "quit" and also when the driver closes its end of the pipe.
  while (ReadLine(in, buffer, line)) {
    const size_t space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (command == "quit") break;
    if (command == "account") {
      // The id is set before Capture, so that the capture happens with the new account signed in.
      ChildNativeInstance()->userId = rest;
      Sdk::AccountScope::Capture();
    } else if (command == "begin") {
      const Sdk::StoreOffer offer = OfferOf(Products[std::stoi(rest)]);
      WriteLine(out, std::string("began ") + (Sdk::PurchaseService::BeginPurchase(&offer) ? "1" : "0"));
    } else if (command == "event") {
      // Only the first space separates: the name stands before it and the payload behind it may
      // contain more spaces. Names starting with "Redeem" go to the gift-code service, the others
      // to the purchase service.
      const size_t split = rest.find(' ');
      const std::string name = rest.substr(0, split);
      if (name.rfind("Redeem", 0) == 0) {
        Sdk::RedeemService::HandleEvent(name, rest.substr(split + 1));
      } else {
        Sdk::PurchaseService::HandleEvent(name, rest.substr(split + 1));
      }
    } else if (command == "submit") {
      WriteLine(out, std::string("submitted ") + (Sdk::RedeemService::Submit(rest) ? "1" : "0"));
    } else if (command == "recover") {
      Sdk::RedeemService::RecoverReceipts();
    } else if (command == "reset") {
      // The host session stops and boots again inside this process.
      Sdk::RedeemService::Reset();
      // Stopping and booting each count as one generation, hence 2. SessionReset adds the same 2
      // to the model.
      Sdk::SdkHost::SetSessionForTests(Sdk::SdkHost::Generation() + 2, true);
    }
    // Sent after each command but "quit", even one that no branch knows. Drain relies on this when
    // it sends "coins" just to read the wallet.
    WriteLine(out, "coins " + std::to_string(CurrencyController::Get(CurrencyType::Coins)));
    WriteLine(out, "done");
  }
  ::_exit(0);
}

// ---------------------------------------------------------------------------------------------------------
// Driver side.

class Child {
 public:
  Child(const std::string& dataDir, int& processes) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    // Empties the output buffers before the fork, so that text waiting in them is not copied into
    // the child.
    std::fflush(nullptr);
    pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The child drops the two pipe ends it does not use. If it kept the write end of its own
    // command pipe, it would never see end of file when the driver goes away.
    if (pid == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ChildMain(dataDir, toChild[0], fromChild[1]);
    }
    // Only the driver gets here, as ChildMain never returns. With the child's write end left open
    // on this side, reading after a kill would wait forever instead of reaching end of file.
    ++processes;
    ::close(toChild[0]);
    ::close(fromChild[1]);
    in = toChild[1];
    out = fromChild[0];
    std::string line;
    // Waiting here keeps the start-up out of the time measured for a command. The exception is
    // turned into a failure of the sequence by RunShare.
    if (!ReadLine(out, buffer, line) || line != "ready") throw std::runtime_error("child did not start");
  }
  ~Child() { Stop(true); }

  // Sends one command. With a kill delay the child is killed that many microseconds later; the lines it wrote
  // before it died are returned. Otherwise the lines up to "done".
  std::vector<std::string> Run(const std::string& command, std::optional<int64_t> killAfterMicros, bool& killed) {
    killed = false;
    std::vector<std::string> lines;
    WriteLine(in, command);
    if (killAfterMicros) {
      // A delay of 0 kills directly after the command was sent, often before the child has begun
      // with it.
      if (*killAfterMicros > 0) {
        // Microseconds become nanoseconds: 400 gives 400000. The delay must stay below one second,
        // the limit of this field.
        timespec wait{0, static_cast<long>(*killAfterMicros * 1000)};
        ::nanosleep(&wait, nullptr);
      }
      // The child is dead and collected before its lines are read. The pipe still holds what it
      // wrote, and the reading ends because no writer is left.
      Stop(true);
      killed = true;
      std::string line;
      bool sawDone = false;
      while (ReadLine(out, buffer, line)) {
        if (line == "done") sawDone = true;
        else lines.push_back(line);
      }
      // A child that finished the command before the signal is a clean run, not a kill.
      if (sawDone) killed = false;
      ::close(out);
      out = -1;
      return lines;
    }
    // Also stops at end of file. If the child died by itself, its "coins" line may be missing,
    // which CheckWallet reports.
    std::string line;
    while (ReadLine(out, buffer, line) && line != "done") lines.push_back(line);
    return lines;
  }

  // Lets the child end by itself: Stop closes the command pipe and waits, without a signal.
  void Quit() {
    WriteLine(in, "quit");
    Stop(false);
  }

 private:
  // May be called again at no cost, because a finished child has pid -1. The command pipe is
  // closed before the wait, so a child that is waiting for input sees the end and exits; the other
  // way round the wait could last forever.
  void Stop(bool kill) {
    if (pid <= 0) return;
    // The leading colons are needed because the parameter hides the system function of the same
    // name.
    if (kill) ::kill(pid, SIGKILL);
    if (in >= 0) ::close(in);
    in = -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    // After a kill the answer pipe stays open, because Run still has to read what the child wrote
    // before it died.
    if (!kill && out >= 0) {
      ::close(out);
      out = -1;
    }
  }

  pid_t pid = -1;
  int in = -1;
  int out = -1;
  std::string buffer;
};

// One purchase as the platform knows it.
struct Txn {
  // An order moves from Started, perhaps through Pending, to Verified or Canceled. It gets its key
  // when it is verified.
  enum class State { Started, Pending, Verified, Canceled };
  std::string cpid;
  int product = 0;
  std::string account;  // signed in when the purchase started
  State state = State::Started;
  std::string key;
  std::string serverReward;  // rewardJson of the verification ("" → member absent)
  int32_t extra = 0;         // coins the server reward adds
  // Either flag closes the order: handled when the game finished it with 1, kept when the platform
  // holds on to it. Drain delivers neither again.
  bool handled = false;
  bool kept = false;
  bool uncertain = false;  // a delivery was killed before the order was finished
  // The server's coins come on top of the local reward: p.small with 10 extra coins pays 510.
  int32_t Reward() const { return Products[product].coins + extra; }
};

// One gift code the platform was asked to redeem. Every gift pays one coin, so the wallet's value modulo 5
// (the purchases pay multiples of 5) tells whether an interrupted grant reached the disk.
struct Gift {
  std::string code;
  std::string key;  // "" until the platform answers
  int epoch = 0;    // the process that asked
  bool answered = false;
  bool uncertain = false;  // its answer was cut short by a kill
};

// The redeem side of the process now running.
struct RedeemProcess {
  int epoch = 0;
  bool request = false;  // a request of this process waits for its answer
  std::string requestAccount;
  // The session generation in which the code was sent; an answer in a later generation is not
  // expected to grant.
  int requestGeneration = 0;
  int generation = 1;
  // Set when the session is reset while a request is open. It lasts until Spawn replaces the
  // record for a new process.
  bool locked = false;
};

struct Model {
  std::vector<Gift> gifts;
  std::set<std::string> processedGifts;
  RedeemProcess redeem;
  int giftCounter = 0;
  std::vector<std::string> accounts{"player-one", "player-two"};
  std::string account = "player-one";
  std::vector<Txn> txns;
  int keyCounter = 0;
  // The coins that must be in the wallet: two processed gifts and a handled p.small with 10 extra
  // coins make 512.
  int64_t HandledCoins() const {
    int64_t sum = static_cast<int64_t>(processedGifts.size());
    for (const Txn& t : txns) sum += t.handled ? t.Reward() : 0;
    return sum;
  }
  // The coins of interrupted deliveries, which may or may not have reached the save. They raise
  // the upper bound of the wallet but not the lower one.
  int64_t UncertainCoins() const {
    int64_t sum = 0;
    for (const Txn& t : txns) sum += (!t.handled && t.uncertain) ? t.Reward() : 0;
    return sum;
  }
  Txn* ByKey(const std::string& key) {
    for (Txn& t : txns) {
      if (t.key == key) return &t;
    }
    return nullptr;
  }
};

std::string EventLine(const std::string& name, const std::string& payload) { return "event " + name + " " + payload; }

std::string IdsPayload(const Txn& t) {
  return "{\"clientPurchaseId\":\"" + t.cpid + "\",\"productId\":\"" + Products[t.product].id + "\"}";
}

std::string VerifiedPayload(const Txn& t, const std::string& authority) {
  std::string payload = "{\"transactionKey\":\"" + t.key + "\",\"productId\":\"" + Products[t.product].id +
                        "\",\"clientPurchaseId\":\"" + t.cpid + "\",\"authorityMode\":\"" + authority + "\"";
  // Inserted without quotes, so serverReward must already be a complete JSON value, either a
  // quoted text or an object.
  if (!t.serverReward.empty()) payload += ",\"rewardJson\":" + t.serverReward;
  return payload + "}";
}

// A server reward and the coins it adds on top of the local one.
std::pair<std::string, int32_t> RandomServerReward(std::mt19937_64& rng) {
  // The extra coins must be multiples of 5 like the product rewards, or the modulo check for gifts
  // in Spawn would misread them.
  switch (rng() % 5) {
    case 0: return {"\"{\\\"coins\\\":10}\"", 10};            // JSON text holding an object
    case 1: return {"{\"coins\":25,\"gems\":3}", 25};         // an object with one unknown item
    case 2: return {"\"not a reward\"", 0};                     // unreadable: local reward only
    case 3: return {"\"{}\"", 0};
    default: return {"", 0};                                    // absent
  }
}

// What one operation asks of the child, and how its answer is judged.
struct Step {
  // For a restart step the command stays empty and no judge is called. A missing judge means that
  // the answer itself is not examined, while the wallet still is.
  std::string command;
  // Called with the answer lines (killed: the child died during the command).
  std::function<std::string(const std::vector<std::string>& lines, bool killed)> judge;
  bool restart = false;
  bool mayKill = true;
  const char* kind = "";
};

// How long each kind of operation usually takes in one driver, kept across its sequences, and how far into it
// kills are aimed. A kill delay is drawn from the step's own kind, and the aim follows where kills land: a kill
// that came after the child had finished pulls it in, one that landed inside lets it out again. So about seven
// in ten kills land inside the step whatever the machine's speed or load; one fixed window let a loaded machine
// push most kills past the end of a quick verification.
struct StepTiming {
  int64_t typicalMicros = 400;
  double aim = 1.0;
};
struct StepTimings {
  std::map<std::string, StepTiming> kinds;
  StepTiming& Of(const char* kind) { return kinds[kind]; }
};

class Sequence {
 public:
  Sequence(const ExactlyOnceOptions& options, uint64_t seed, const std::string& dataDir, ExactlyOnceReport& report,
           StepTimings& timings)
      : options(options), rng(seed), dataDir(dataDir), report(report), timings(timings) {}

  // The first non-empty text is the failure and ends the sequence; an empty one means that
  // everything agreed.
  std::string Run() {
    if (std::string failure = Spawn(); !failure.empty()) return failure;
    for (int i = 0; i < options.operationsPerSequence; ++i) {
      std::string failure = Apply(NextStep(), true);
      if (!failure.empty()) return failure;
    }
    return Drain();
  }

 private:
  struct OperationKind {
    const char* name;
    int weight;
    std::function<std::optional<Step>()> make;
  };

  // The weights add up to 28, so "begin" and "verify" are drawn 5 times in 28 each. A make
  // function may change the model while it builds its step, so it must be called only for the step
  // that is then run.
  std::vector<OperationKind> Kinds() {
    return {
        {"begin", 5, [this] { return Begin(); }},
        {"pending", 1, [this] { return Pending(); }},
        {"cancel", 1, [this] { return Cancel(); }},
        {"verify", 5, [this] { return Verify("DIRECT_GAMECENTER"); }},
        {"redeliver", 3, [this] { return Redeliver(); }},
        {"foreign_authority", 1, [this] { return Verify("CLIENT_ONLY"); }},
        {"orphan", 1, [this] { return Orphan(); }},
        {"switch_account", 1, [this] { return SwitchAccount(); }},
        {"restart", 1, [this] { return Restart(); }},
        {"redeem_submit", 3, [this] { return RedeemSubmit(); }},
        {"redeem_result", 3, [this] { return RedeemResult(false); }},
        {"redeem_duplicate", 1, [this] { return RedeemResult(true); }},
        {"redeem_failure", 1, [this] { return RedeemFailure(); }},
        {"session_reset", 1, [this] { return SessionReset(); }},
    };
  }

  Step NextStep() {
    const auto kinds = Kinds();
    int total = 0;
    for (const auto& k : kinds) total += k.weight;
    for (;;) {
      // Subtracting the weights in turn finds the kind. A draw of 7 leaves 2 after "begin", 1
      // after "pending", 0 after "cancel" and turns negative at "verify", which is taken.
      int pick = static_cast<int>(rng() % total);
      for (const auto& k : kinds) {
        pick -= k.weight;
        if (pick >= 0) continue;
        // A kind that has nothing to work on returns no step, and a new draw follows. The outer
        // loop ends because "begin" can always make one.
        if (std::optional<Step> step = k.make()) {
          step->kind = k.name;
          return *step;
        }
        break;
      }
    }
  }

  // Returns a random order in one of the given states, or null. The pointer goes into the vector
  // and holds until the next order is appended.
  Txn* Pick(std::initializer_list<Txn::State> states, bool includeClosed = false) {
    std::vector<Txn*> found;
    for (Txn& t : model.txns) {
      if (!includeClosed && (t.handled || t.kept)) continue;
      for (Txn::State s : states) {
        if (t.state == s) found.push_back(&t);
      }
    }
    return found.empty() ? nullptr : found[rng() % found.size()];
  }

  std::optional<Step> Begin() {
    const int product = static_cast<int>(rng() % 3);
    // Needs no judge: Apply records the order when it sees the child's "start" line, and a refused
    // purchase simply leaves no such line.
    return Step{"begin " + std::to_string(product), nullptr};
  }

  std::optional<Step> Pending() {
    Txn* t = Pick({Txn::State::Started});
    if (!t) return std::nullopt;
    // The state changes before the event is sent, because the platform's decision stands even if
    // the child dies before hearing of it.
    t->state = Txn::State::Pending;
    return Step{EventLine("PurchasePending", IdsPayload(*t)), NoGrantJudge("pending")};
  }

  std::optional<Step> Cancel() {
    Txn* t = Pick({Txn::State::Started, Txn::State::Pending});
    if (!t) return std::nullopt;
    t->state = Txn::State::Canceled;
    return Step{EventLine("PurchaseCanceled", IdsPayload(*t)), NoGrantJudge("cancel")};
  }

  std::optional<Step> Verify(const std::string& authority) {
    Txn* t = Pick({Txn::State::Started, Txn::State::Pending});
    if (!t) return std::nullopt;
    t->state = Txn::State::Verified;
    // The counter makes the key unique within the sequence.
    t->key = "txn-" + std::to_string(++model.keyCounter) + "-" + std::to_string(rng() % 100000);
    std::tie(t->serverReward, t->extra) = RandomServerReward(rng);
    if (authority != "DIRECT_GAMECENTER") t->kept = true;  // the platform keeps a refused order
    return Delivery(*t, authority);
  }

  std::optional<Step> Redeliver() {
    // One draw in three also admits closed orders, so that an already handled one is delivered
    // again and must not pay twice.
    Txn* t = Pick({Txn::State::Verified}, rng() % 3 == 0);
    // Orders that were kept without being handled are not delivered again.
    if (!t || (t->kept && !t->handled)) return std::nullopt;
    return Delivery(*t, "DIRECT_GAMECENTER");
  }

  std::optional<Step> Orphan() {
    // Never enters the model, so a coin paid for it is also missing from the wallet's expected
    // sum.
    Txn fake;
    fake.cpid = "0000" + std::to_string(rng());
    fake.product = static_cast<int>(rng() % 3);
    fake.key = "orphan-" + std::to_string(rng());
    const std::string key = fake.key;
    return Step{EventLine("PurchaseVerified", VerifiedPayload(fake, "DIRECT_GAMECENTER")),
                [key](const std::vector<std::string>& lines, bool killed) -> std::string {
                  for (const std::string& line : lines) {
                    if (line == "finish " + key + " 1") return "an order the game never started was handled";
                  }
                  if (!killed && std::find(lines.begin(), lines.end(), "finish " + key + " 0") == lines.end()) {
                    return "an orphan order was not finished as kept";
                  }
                  return "";
                }};
  }

  std::optional<Step> RedeemSubmit() {
    const std::string code = "CODE-" + std::to_string(++model.giftCounter);
    RedeemProcess& p = model.redeem;
    // Decided from the state before the command: a second code is refused while a request is open
    // or redeeming is locked.
    const bool accepted = !p.locked && !p.request;
    const int epoch = p.epoch;
    const std::string account = model.account;
    return Step{"submit " + code,
                [this, code, accepted, epoch, account](const std::vector<std::string>& lines, bool killed) -> std::string {
                  const bool asked = std::find(lines.begin(), lines.end(), "redeem " + code) != lines.end();
                  // Recorded even if the child was killed afterwards, because the platform has
                  // been asked and can answer in a later process.
                  if (asked) {
                    if (!accepted) return "a code was sent while redeeming was closed";
                    Gift gift;
                    gift.code = code;
                    gift.epoch = epoch;
                    model.gifts.push_back(gift);
                  }
                  if (killed) return "";
                  const bool said = std::find(lines.begin(), lines.end(), std::string("submitted ") + (accepted ? "1" : "0")) != lines.end();
                  if (!said) return std::string("submit of ") + code + " did not answer " + (accepted ? "1" : "0");
                  if (accepted) {
                    // Reached only when the child survived. A request of a killed process is gone
                    // with it, and Spawn starts with a fresh record.
                    model.redeem.request = true;
                    model.redeem.requestAccount = account;
                    model.redeem.requestGeneration = model.redeem.generation;
                  }
                  return "";
                }};
  }

  // The platform answers a gift: a fresh answer of an asked code, or (duplicate) an answer given before.
  std::optional<Step> RedeemResult(bool duplicate) {
    std::vector<Gift*> candidates;
    for (Gift& g : model.gifts) {
      // A fresh answer needs a gift that was not answered yet, a duplicate one that was.
      if (g.answered == duplicate) candidates.push_back(&g);
    }
    if (candidates.empty()) return std::nullopt;
    Gift& gift = *candidates[rng() % candidates.size()];
    // Created once and then reused, so that a duplicate carries the same key as the first answer.
    if (gift.key.empty()) gift.key = "gift-" + std::to_string(model.giftCounter) + "-" + std::to_string(rng() % 100000);
    gift.answered = true;
    const RedeemProcess& p = model.redeem;
    // A grant is expected if this process has an open request from the same session generation and
    // account, and the key was not granted before.
    const bool grants = p.request && p.requestGeneration == p.generation && p.requestAccount == model.account &&
                        model.processedGifts.count(gift.key) == 0;
    const std::string key = gift.key;
    const std::string payload = "{\"ok\":true,\"errorCode\":\"\",\"message\":\"ok\",\"transactionKey\":\"" + key +
                                "\",\"authorityMode\":\"DIRECT_GAMECENTER\",\"rewardJson\":\"{\\\"coins\\\":1}\"}";
    return Step{EventLine("RedeemResult", payload),
                [this, key, grants](const std::vector<std::string>&, bool killed) -> std::string {
                  if (killed) {
                    ++report.killsDuringRedeem;
                    if (grants) {
                      // The coin may or may not be on disk now. Apply calls Spawn right after
                      // this, which settles the question from the wallet.
                      for (Gift& g : model.gifts) g.uncertain = g.uncertain || g.key == key;
                    }
                    return "";
                  }
                  if (grants) {
                    model.processedGifts.insert(key);
                    ++report.redeemsGranted;
                  }
                  // Any answer closes the open request, a duplicate of an older gift as well.
                  model.redeem.request = false;
                  return "";
                }};
  }

  std::optional<Step> RedeemFailure() {
    const std::string payload = "{\"ok\":false,\"errorCode\":\"SERVER_REJECTED\",\"message\":\"gift code expired\"}";
    return Step{EventLine("RedeemResult", payload), [this](const std::vector<std::string>&, bool killed) -> std::string {
                  if (!killed) model.redeem.request = false;
                  return "";
                }};
  }

  std::optional<Step> SessionReset() {
    return Step{"reset", [this](const std::vector<std::string>&, bool killed) -> std::string {
                  if (killed) return "";
                  // The open request is not cleared, so later submits are refused until a new
                  // process starts.
                  if (model.redeem.request) model.redeem.locked = true;
                  model.redeem.generation += 2;
                  return "";
                }};
  }

  std::optional<Step> SwitchAccount() {
    model.account = model.account == model.accounts[0] ? model.accounts[1] : model.accounts[0];
    Step step{"account " + model.account, NoGrantJudge("account switch")};
    step.mayKill = false;
    return step;
  }

  std::optional<Step> Restart() {
    Step step;
    step.restart = true;
    return step;
  }

  // A verification of t delivered now. Whether the game may grant it is decided here, from the platform's
  // view alone: started under the signed-in account and verified by the direct authority.
  Step Delivery(Txn& t, const std::string& authority) {
    // An order begun by player-one and verified while player-two is signed in is not eligible: the
    // game must finish it with 0, and the platform keeps it.
    const bool eligible = authority == "DIRECT_GAMECENTER" && t.account == model.account;
    const std::string key = t.key;
    return Step{EventLine("PurchaseVerified", VerifiedPayload(t, authority)),
                [this, key, eligible](const std::vector<std::string>& lines, bool killed) -> std::string {
                  // Looked up by key at judging time, since Apply may have appended orders in
                  // between and a pointer taken earlier could be stale.
                  Txn* txn = model.ByKey(key);
                  bool finished = false;
                  for (const std::string& line : lines) {
                    if (line == "finish " + key + " 1") {
                      finished = true;
                      // Handled without being eligible is only right when an interrupted earlier delivery had
                      // already put the reward in the save.
                      if (!txn->handled && !eligible && !txn->uncertain) {
                        return "a verification the game may not grant was handled";
                      }
                      // A repeated delivery of a handled order is answered with 1 again but
                      // counted once.
                      if (!txn->handled) ++report.granted;
                      txn->handled = true;
                      txn->uncertain = false;
                    } else if (line == "finish " + key + " 0") {
                      finished = true;
                      if (eligible) return "an eligible verification was finished as not handled";
                      if (!txn->handled) {
                        txn->kept = true;
                        txn->uncertain = false;
                        ++report.keptForManual;
                      }
                    }
                  }
                  if (killed && !finished) {
                    // Until a later delivery settles it, the reward of this order widens the range
                    // CheckWallet accepts.
                    txn->uncertain = true;
                    ++report.killsDuringVerification;
                  }
                  if (!killed && !finished) return "a verification was neither granted nor kept";
                  return "";
                }};
  }

  std::function<std::string(const std::vector<std::string>&, bool)> NoGrantJudge(const char* what) {
    // The kill flag is ignored, because a "finish" line would be wrong whether or not the child
    // survived.
    return [what](const std::vector<std::string>& lines, bool) -> std::string {
      for (const std::string& line : lines) {
        if (line.rfind("finish ", 0) == 0) return std::string("an order was finished by ") + what;
      }
      return "";
    };
  }

  // A new process: the account signs in and pending gift receipts are recovered, as at a host start. A gift
  // whose answer was cut short by a kill is resolved here from the wallet: granted (by the killed process or
  // by this recovery) when its coin is there, else never received.
  std::string Spawn() {
    // The former child was already stopped by Quit or by the kill, so two processes never work on
    // the directory at once, even though the new object is built before the old one is released.
    child = std::make_unique<Child>(dataDir, report.childProcesses);
    RedeemProcess fresh;
    // The other members return to their defaults, generation 1 with no request and no lock, as in
    // the child just started.
    fresh.epoch = model.redeem.epoch + 1;
    model.redeem = fresh;
    bool killed = false;
    // Must precede "recover", so that receipts are recovered with an account signed in.
    child->Run("account " + model.account, std::nullopt, killed);
    std::optional<int64_t> coins;
    for (const std::string& line : child->Run("recover", std::nullopt, killed)) {
      if (line.rfind("coins ", 0) == 0) coins = std::stoll(line.substr(6));
    }
    for (Gift& g : model.gifts) {
      if (!g.uncertain) continue;
      g.uncertain = false;
      if (!coins) return "the child reported no wallet";
      // Purchases vanish in the remainder. Wallet 3601 with 500 handled coins leaves 3001 above
      // the initial 100, so the result is 1 and the gift was paid, even if the 3000 belong to an
      // unsettled purchase. The added 5 keeps a negative remainder in the range 0 to 4. At most
      // one gift is open here, because each kill is followed by a Spawn.
      const int64_t units = ((*coins - InitialCoins - model.HandledCoins()) % 5 + 5) % 5;
      if (units == 1) {
        model.processedGifts.insert(g.key);
        ++report.redeemsGranted;
        ++report.redeemsRecovered;
      } else if (units != 0) {
        return "double gift grant: wallet " + std::to_string(*coins);
      }
    }
    return "";
  }

  // Runs one step (with a chance of a kill at a random moment) and checks the answer and the wallet.
  std::string Apply(const Step& step, bool allowKill) {
    ++report.operations;
    if (options.verbose) std::fprintf(stderr, "  %s %s\n", step.kind, step.command.c_str());
    if (step.restart) {
      child->Quit();
      ++report.restarts;
      return Spawn();
    }
    std::optional<int64_t> kill;
    StepTiming& timing = timings.Of(step.kind);
    if (allowKill && step.mayKill && rng() % 100 < 15) {
      const int64_t typical = std::max<int64_t>(50, static_cast<int64_t>(timing.typicalMicros * timing.aim));
      kill = static_cast<int64_t>(rng() % static_cast<uint64_t>(typical * 3 / 2 + 1));
    }
    const auto started = Clock::now();
    bool killed = false;
    const std::vector<std::string> lines = child->Run(step.command, kill, killed);
    if (!kill) {
      const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
      timing.typicalMicros = (timing.typicalMicros * 7 + micros) / 8;
    } else {
      timing.aim = killed ? std::min(2.0, timing.aim * 1.1) : std::max(0.05, timing.aim * 0.8);
    }
    // Purchases the game started become platform purchases, whatever happened afterwards.
    std::optional<int64_t> coins;
    for (const std::string& line : lines) {
      if (line.rfind("start ", 0) == 0) {
        std::istringstream fields(line.substr(6));
        Txn t;
        std::string productId;
        fields >> t.cpid >> productId;
        for (int p = 0; p < 3; ++p) {
          if (productId == Products[p].id) t.product = p;
        }
        t.account = model.account;
        model.txns.push_back(t);
      } else if (line.rfind("coins ", 0) == 0) {
        coins = std::stoll(line.substr(6));
      }
    }
    if (step.judge) {
      std::string failure = step.judge(lines, killed);
      if (!failure.empty()) return failure;
    }
    if (killed || kill) {
      ++report.kills;
      return Spawn();
    }
    return CheckWallet(coins);
  }

  // With 500 handled and 3000 uncertain coins the wallet must lie between 600 and 3600. The exact
  // comparison follows in Drain, when nothing is uncertain any more.
  std::string CheckWallet(std::optional<int64_t> coins) {
    if (!coins) return "the child reported no wallet";
    const int64_t low = InitialCoins + model.HandledCoins();
    const int64_t high = low + model.UncertainCoins();
    if (*coins < low) return "lost grant: wallet " + std::to_string(*coins) + " < " + std::to_string(low);
    if (*coins > high) return "double grant: wallet " + std::to_string(*coins) + " > " + std::to_string(high);
    return "";
  }

  // The platform delivers every verified order that is still open to its own account, then the wallet on
  // disk must hold each handled transaction exactly once.
  std::string Drain() {
    for (const std::string& account : model.accounts) {
      model.account = account;
      bool killed = false;
      child->Run("account " + account, std::nullopt, killed);
      child->Run("recover", std::nullopt, killed);
      for (size_t i = 0; i < model.txns.size(); ++i) {
        Txn& t = model.txns[i];
        // Orders that were never verified are left alone: the platform confirmed no payment, so
        // they must add nothing.
        if (t.state != Txn::State::Verified || t.handled || t.kept || t.account != account) continue;
        std::string failure = Apply(Delivery(t, "DIRECT_GAMECENTER"), false);
        if (!failure.empty()) return "drain: " + failure;
        // Read again by index, because Apply may append orders and move the vector, which would
        // leave the reference t behind.
        if (!model.txns[i].handled) return "drain: a verified purchase was never granted";
      }
    }
    child->Quit();
    // A new process has to load the save, so the amount read next comes from the disk and not from
    // memory.
    if (std::string failure = Spawn(); !failure.empty()) return "drain: " + failure;  // the wallet on disk
    bool killed = false;
    std::optional<int64_t> coins;
    for (const std::string& line : child->Run("coins", std::nullopt, killed)) {
      if (line.rfind("coins ", 0) == 0) coins = std::stoll(line.substr(6));
    }
    child->Quit();
    for (const Txn& t : model.txns) {
      if (t.uncertain && !t.handled && !t.kept) return "an interrupted verification was never resolved";
    }
    // Demands equality, as no open delivery is left that could explain a difference.
    if (!coins || *coins != InitialCoins + model.HandledCoins()) {
      return "final wallet " + (coins ? std::to_string(*coins) : std::string("?")) + " != expected " +
             std::to_string(InitialCoins + model.HandledCoins());
    }
    return "";
  }

  const ExactlyOnceOptions& options;
  std::mt19937_64 rng;
  std::string dataDir;
  ExactlyOnceReport& report;
  Model model;
  std::unique_ptr<Child> child;
  StepTimings& timings;
};

std::string WorkRoot(const ExactlyOnceOptions& options) {
  if (!options.workRoot.empty()) return options.workRoot;
  std::error_code ec;
  // On Linux this folder lives in memory, which makes the many saves quick; data already written
  // still outlives a killed process. The error code keeps a missing path from throwing.
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path().string();
}

}  // namespace

namespace {

// One driver's share: sequences first, first + step, first + 2 step, ... of the run, until the budget ends.
ExactlyOnceReport RunShare(const ExactlyOnceOptions& options, int first, int step, Clock::time_point started) {
  ExactlyOnceReport report;
  const fs::path root = fs::path(WorkRoot(options)) / ("velmora-exactly-once-" + std::to_string(::getpid()));
  StepTimings timings;
  auto lastProgress = Clock::now();
  for (int i = first; i < options.sequences; i += step) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    if (options.secondsBudget > 0 && elapsed >= options.secondsBudget) {
      report.stoppedAtBudget = true;
      break;
    }
    if (options.progressSeconds > 0 &&
        std::chrono::duration<double>(Clock::now() - lastProgress).count() >= options.progressSeconds) {
      lastProgress = Clock::now();
      std::fprintf(stderr, "exactly-once driver %d: %d sequences, %d kills, %.0f s\n", first, report.sequences,
                   report.kills, elapsed);
    }
    const uint64_t seed = std::mt19937_64(options.seed + static_cast<uint64_t>(i))();
    const fs::path dir = root / "data";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    if (options.verbose) std::fprintf(stderr, "sequence %d seed %llu\n", i, static_cast<unsigned long long>(seed));
    std::string failure;
    try {
      failure = Sequence(options, seed, dir.string(), report, timings).Run();
    } catch (const std::exception& e) {
      failure = std::string("driver error: ") + e.what();
    }
    ++report.sequences;
    if (!failure.empty()) {
      report.failure = "sequence " + std::to_string(i) + " (seed " + std::to_string(seed) + "): " + failure;
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return report;
}

std::string Encode(const ExactlyOnceReport& r) {
  std::ostringstream out;
  // The failure comes last because it may contain spaces. The order must match AddDecoded, and the
  // text must stay on one line, as the parent reads a single line per worker.
  out << r.sequences << ' ' << r.operations << ' ' << r.kills << ' ' << r.killsDuringVerification << ' '
      << r.restarts << ' ' << r.granted << ' ' << r.keptForManual << ' ' << r.childProcesses << ' ' << r.redeemsGranted
      << ' ' << r.redeemsRecovered << ' ' << r.killsDuringRedeem << ' ' << r.stoppedAtBudget << ' ' << r.failure;
  return out.str();
}

void AddDecoded(const std::string& text, ExactlyOnceReport& total) {
  std::istringstream in(text);
  ExactlyOnceReport r;
  in >> r.sequences >> r.operations >> r.kills >> r.killsDuringVerification >> r.restarts >> r.granted >>
      r.keptForManual >> r.childProcesses >> r.redeemsGranted >> r.redeemsRecovered >> r.killsDuringRedeem >>
      r.stoppedAtBudget;
  // Takes the rest of the line, including the space written before the failure, which is then
  // removed. An empty rest means success.
  std::getline(in, r.failure);
  if (!r.failure.empty() && r.failure[0] == ' ') r.failure.erase(0, 1);
  total.sequences += r.sequences;
  total.operations += r.operations;
  total.kills += r.kills;
  total.killsDuringVerification += r.killsDuringVerification;
  total.restarts += r.restarts;
  total.granted += r.granted;
  total.keptForManual += r.keptForManual;
  total.childProcesses += r.childProcesses;
  total.redeemsGranted += r.redeemsGranted;
  total.redeemsRecovered += r.redeemsRecovered;
  total.killsDuringRedeem += r.killsDuringRedeem;
  total.stoppedAtBudget = total.stoppedAtBudget || r.stoppedAtBudget;
  // Keeps the first failure and ignores those of later workers.
  if (total.failure.empty()) total.failure = r.failure;
}

}  // namespace

ExactlyOnceReport RunExactlyOnce(const ExactlyOnceOptions& options) {
  const auto started = Clock::now();
  const int shards = std::max(1, options.shards);
  const int shard = std::clamp(options.shard, 0, shards - 1);
  // Counts the indices shard, shard + shards and so on, rounding up: 10 sequences in 3 shards give
  // 4, 3 and 3. A shard beyond the last sequence gets 0.
  const int inShard = options.sequences > shard ? (options.sequences - shard + shards - 1) / shards : 0;
  const int workers = std::max(1, std::min(options.workers, inShard));
  // The crypto library sets itself up on first use; done here once, every child inherits it instead of
  // repeating it. It is no game state, so each child still starts like a fresh process.
  (void)Sdk::Sha256::HashHex(std::string_view("warm-up"));
  ExactlyOnceReport total;
  if (options.only >= 0) {
    ExactlyOnceOptions one = options;
    // The loop starts at the wanted index and ends directly behind it, so exactly this sequence
    // runs, whatever the shard settings.
    one.sequences = options.only + 1;
    total = RunShare(one, options.only, 1, started);
  } else if (workers == 1) {
    total = RunShare(options, shard, shards, started);
  } else {
    std::vector<std::pair<pid_t, int>> drivers;
    for (int w = 0; w < workers; ++w) {
      int fds[2];
      if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
      std::fflush(nullptr);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::close(fds[0]);
        // Workers interleave within the shard: with 2 shards, shard 1 and 3 workers they start at
        // 1, 3 and 5 and advance by 6, so no index is run twice.
        WriteLine(fds[1], Encode(RunShare(options, shard + w * shards, shards * workers, started)));
        ::_exit(0);
      }
      ::close(fds[1]);
      drivers.emplace_back(pid, fds[0]);
    }
    for (auto& [pid, fd] : drivers) {
      std::string buffer, line;
      // A driver that dies without a report leaves end of file, since the parent has closed its
      // own copy of the write end. This counts as a failure unless one is already noted.
      if (ReadLine(fd, buffer, line)) AddDecoded(line, total);
      else if (total.failure.empty()) total.failure = "a driver process died";
      ::close(fd);
      int status = 0;
      ::waitpid(pid, &status, 0);
    }
  }
  // Measured here for the whole run, because the workers run side by side and their times could
  // not be added up.
  total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  return total;
}

}  // namespace Velmora::Testing
