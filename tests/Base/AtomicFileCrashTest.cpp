#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "Engine/Log.h"
#include "Base/HostAtomicFile.h"
#include "Base/Sha256.h"
#include "Support/ForkStarted.h"

// A child process rewrites one file in a loop and is killed with SIGKILL at random moments; after every kill
// the files on disk must still give a complete payload. Each payload carries its sequence number, its length
// and a SHA-256 of both plus the body, so a torn or mixed file cannot pass for a whole one.

namespace Velmora::Sdk {
namespace {

namespace fs = std::filesystem;

constexpr size_t HeaderBytes = 16;  // sequence (8) + body length (8)
constexpr size_t DigestBytes = 32;

void PutU64(Bytes& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t GetU64(const Bytes& in, size_t at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
  return value;
}

// Payload number seq: its size varies from a few bytes to about 96 KB so that writes of every length are cut.
Bytes MakePayload(uint64_t seq) {
  const size_t bodyBytes = static_cast<size_t>((seq * 2654435761u) % 98304);
  Bytes payload;
  payload.reserve(HeaderBytes + bodyBytes + DigestBytes);
  PutU64(payload, seq);
  PutU64(payload, bodyBytes);
  for (size_t i = 0; i < bodyBytes; ++i) payload.push_back(static_cast<uint8_t>((seq + i * 31) & 0xFF));
  const Sha256::DigestBytes digest = Sha256::Hash(std::span<const uint8_t>(payload));
  payload.insert(payload.end(), digest.begin(), digest.end());
  return payload;
}

// The sequence number of a complete payload, or nothing for a torn, mixed or foreign file.
std::optional<uint64_t> CompleteSequence(const Bytes& bytes) {
  if (bytes.size() < HeaderBytes + DigestBytes) return std::nullopt;
  const uint64_t bodyBytes = GetU64(bytes, 8);
  if (bytes.size() != HeaderBytes + bodyBytes + DigestBytes) return std::nullopt;
  const size_t contentBytes = bytes.size() - DigestBytes;
  const Sha256::DigestBytes digest = Sha256::Hash(std::span<const uint8_t>(bytes.data(), contentBytes));
  if (std::memcmp(digest.data(), bytes.data() + contentBytes, DigestBytes) != 0) return std::nullopt;
  return GetU64(bytes, 0);
}

[[noreturn]] void WriteForever(const std::string& path, uint64_t firstSeq) {
  std::string error;
  for (uint64_t seq = firstSeq;; ++seq) {
    const Bytes payload = MakePayload(seq);
    HostAtomicFile::TryWrite(path, &payload, error);
  }
}

TEST(AtomicFileCrashTest, KilledWriterAlwaysLeavesACompletePayload) {
  Kiln::Log::SetConsoleEnabled(false);
  std::string pattern = (fs::temp_directory_path() / "velmora-crash-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  const std::string path = dir + "/journal.json";
  const std::string backup = HostAtomicFile::BackupPath(path);

  std::string error;
  const Bytes initial = MakePayload(1);
  ASSERT_TRUE(HostAtomicFile::TryWrite(path, &initial, error)) << error;

  // Kill moments are spread over a few write times of this machine, so the kills land inside writes on a fast
  // disk and on a slow one alike (a fixed window would only ever hit the first write on a slow disk).
  const auto timingStart = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(HostAtomicFile::TryWrite(path, &initial, error)) << error;
  const auto writeMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - timingStart).count() / 5;
  const int maxDelayMicros = static_cast<int>(std::clamp<int64_t>(4 * writeMicros + 2000, 12000, 2000000));
  std::mt19937 random(20240611);
  // The window then follows the machine: a kill after which the main file did not advance widens it, one after
  // it did narrows it a little (never below the measured window), so a machine that slows down under other load
  // still lets children write.
  double windowMicros = maxDelayMicros;
  auto adapt = [&](bool advanced) {
    windowMicros = std::clamp(advanced ? windowMicros * 0.98 : windowMicros * 1.05, double(maxDelayMicros), 2000000.0);
  };
  uint64_t newestSeen = 1;
  uint64_t nextSeq = 2;
  int mainMissing = 0;
  int progressed = 0;
  constexpr int Kills = 300;
  for (int round = 0; round < Kills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t child = Kiln::Testing::ForkStarted([&] { WriteForever(path, nextSeq); });
    ASSERT_GE(child, 0);
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, static_cast<int>(windowMicros))(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    Bytes bytes;
    const bool hasMain = HostAtomicFile::TryRead(path, bytes, error);
    if (hasMain) {
      const std::optional<uint64_t> seq = CompleteSequence(bytes);
      ASSERT_TRUE(seq.has_value()) << "main file is torn (" << bytes.size() << " bytes)";
      ASSERT_GE(*seq, newestSeen) << "main file went back to an older payload";
      ASSERT_LT(*seq, nextSeq + 1000000);
      if (*seq > newestSeen) ++progressed;
      adapt(*seq > newestSeen);
      newestSeen = *seq;
    } else {
      // The one state with no main file: between the two renames, the backup holds the previous payload.
      ++mainMissing;
      adapt(false);
      Bytes previous;
      ASSERT_TRUE(HostAtomicFile::TryRead(backup, previous, error)) << error;
      const std::optional<uint64_t> seq = CompleteSequence(previous);
      ASSERT_TRUE(seq.has_value()) << "backup is torn while the main file is missing";
      ASSERT_GE(*seq, newestSeen - 1);
    }
    Bytes readable;
    bool usedBackup = false;
    ASSERT_TRUE(HostAtomicFile::TryReadWithBackup(path, readable, error, usedBackup)) << error;
    ASSERT_TRUE(CompleteSequence(readable).has_value());
    EXPECT_EQ(usedBackup, !hasMain);

    // Stray temporary files are expected after a kill; clear them so the directory stays small.
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename().string().find(".tmp-") != std::string::npos) fs::remove(entry.path());
    }
    nextSeq = newestSeen + 1000;
  }
  // The kills must have landed in the middle of real work, not only before the first write of each child.
  EXPECT_GT(progressed, Kills / 10);
  std::error_code ec;
  fs::remove_all(dir, ec);
  Kiln::Log::SetConsoleEnabled(true);
  std::printf("kills: %d, main file missing after %d, main advanced after %d\n", Kills, mainMissing, progressed);
}

}  // namespace
}  // namespace Velmora::Sdk
