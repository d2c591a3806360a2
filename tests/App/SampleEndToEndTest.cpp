// Runs the built velmora-sample program twice over one data directory against the host SDK emulator: the
// first run grants the verified 50-gold purchase (120 + 50 coins); the second run gets the same verification
// again, as if the finish had been lost, grants nothing and still prints 170.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The sample program of this build tree: build/src/velmora-sample beside build/tests/<this test>.
fs::path SampleProgram() {
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "velmora-sample";
}

struct RunResult {
  int exitCode = -1;
  std::string out;
};

RunResult RunSample(const std::string& arguments) {
  RunResult result;
  const std::string command = "'" + SampleProgram().string() + "' " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) result.out += buffer.data();
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

size_t CountLines(const std::string& text, const std::string& line) {
  size_t count = 0;
  for (size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1))
    if (at == 0 || text[at - 1] == '\n') ++count;
  return count;
}

class SampleEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(SampleProgram())) << "build the velmora-sample target first: " << SampleProgram();
    char pattern[] = "/tmp/velmora-sample-XXXXXX";
    dataDir = ::mkdtemp(pattern);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dataDir, ignored);
  }
  std::string dataDir;
};

TEST_F(SampleEndToEnd, VerifiedGoldPurchaseLeaves170CoinsOnceAcrossARestart) {
  const RunResult first = RunSample("--data-dir '" + dataDir + "'");
  EXPECT_EQ(first.exitCode, 0) << first.out;
  EXPECT_EQ(CountLines(first.out, "event: PurchaseVerified"), 1u) << first.out;
  EXPECT_EQ(CountLines(first.out, "event: PurchaseFinished"), 1u) << first.out;
  EXPECT_EQ(CountLines(first.out, "event: BootstrapReady"), 1u) << first.out;
  EXPECT_EQ(CountLines(first.out, "coins: 170"), 1u) << first.out;

  const RunResult second = RunSample("--data-dir '" + dataDir + "'");
  EXPECT_EQ(second.exitCode, 0) << second.out;
  EXPECT_EQ(CountLines(second.out, "event: PurchaseVerified"), 1u) << second.out;  // delivered again
  EXPECT_EQ(CountLines(second.out, "event: PurchaseFinished"), 1u) << second.out;  // and finished again
  EXPECT_EQ(CountLines(second.out, "event: PurchaseStarted"), 0u) << second.out;   // no new purchase
  EXPECT_EQ(CountLines(second.out, "coins: 170"), 1u) << second.out;
}

// Starts the sample and kills it after delayMicros (SIGKILL: nothing runs on the way out).
void RunAndKill(const std::vector<std::string>& arguments, int delayMicros) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    std::vector<char*> argv{const_cast<char*>(SampleProgram().c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::usleep(static_cast<useconds_t>(delayMicros));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

// Runs killed at random moments, then one that finishes: whatever the kills interrupted (the grant, its save,
// the finish, the emulator's own records), the one purchase of each profile is granted exactly once.
TEST_F(SampleEndToEnd, KilledRunsEndWithExactlyOneGrantForEveryProfile) {
  std::ifstream shippedFile(std::string(VELMORA_SOURCE_ASSETS) + "/sample/emulator_profile.json");
  const std::string shipped((std::istreambuf_iterator<char>(shippedFile)), {});
  ASSERT_FALSE(shipped.empty());
  auto with = [&](const std::string& from, const std::string& to) {
    std::string profile = shipped;
    const size_t at = profile.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) profile.replace(at, from.size(), to);
    return profile;
  };
  struct Case {
    const char* name;
    std::string profile;
  };
  const std::string delays = R"("delaysMs": { "default": 0, "cloudDebounce": 200 })";
  const Case cases[] = {
      // The shipped profile loses finish acknowledgements: every start delivers the purchase again.
      {"shipped", shipped},
      {"slow", with(delays, R"("delaysMs": { "default": 15, "cloudDebounce": 200 })")},
      {"late", with(delays, R"("delaysMs": { "default": 0, "verify": 300, "cloudDebounce": 200 })")},
      {"pending", with(R"("reward": { "gold": 50 })", R"("reward": { "gold": 50 }, "pending": true)")},
  };
  std::mt19937 random(1224);
  std::uniform_int_distribution<int> delayMicros(0, 400000);
  constexpr int KillsPerProfile = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = dataDir + "/" + c.name;
    fs::create_directories(dir);
    const std::string profilePath = dir + ".profile.json";
    std::ofstream(profilePath) << c.profile;
    for (int kill = 0; kill < KillsPerProfile; ++kill) {
      RunAndKill({"--data-dir", dir, "--sdk-profile", profilePath}, delayMicros(random));
    }
    const RunResult last = RunSample("--data-dir '" + dir + "' --sdk-profile '" + profilePath + "'");
    EXPECT_EQ(last.exitCode, 0) << last.out;
    EXPECT_EQ(CountLines(last.out, "coins: 170"), 1u) << last.out;
  }
}

TEST_F(SampleEndToEnd, BadArgumentsFailWithOneLineAndHelpSucceeds) {
  EXPECT_EQ(RunSample("").exitCode, 2);
  EXPECT_EQ(RunSample("--data-dir").exitCode, 2);
  EXPECT_EQ(RunSample("--frobnicate").exitCode, 2);
  for (const char* seconds : {"0", "-1", "nan", "inf", "1e300", "5s"}) {
    EXPECT_EQ(RunSample("--data-dir '" + dataDir + "' --max-seconds " + seconds).exitCode, 2) << seconds;
  }
  // A data directory that is a file is refused at once, not after the time allowed.
  const std::string file = dataDir + "/plain-file";
  std::ofstream(file) << "x";
  const RunResult refused = RunSample("--data-dir '" + file + "' --max-seconds 60");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");  // nothing of the SDK ran
  const RunResult help = RunSample("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: velmora-sample --data-dir DIR"), std::string::npos);
  // A profile that cannot be read makes no native SDK: nothing is handled, and the run says so by failing.
  EXPECT_EQ(RunSample("--data-dir '" + dataDir + "' --sdk-profile /nonexistent/profile.json --max-seconds 1").exitCode, 1);
}

}  // namespace
