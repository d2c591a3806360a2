// velmora-exactly-once: the long run of the exactly-once property check.
//   velmora-exactly-once [--sequences N] [--seed S] [--operations K] [--jobs J] [--shard K/N] [--seconds T]
//                        [--progress T] [--only I] [--verbose]
// --jobs runs J driver processes side by side; --shard K/N runs the K-th of N disjoint parts of the sequences
// (for runs on several machines or at different times); --seconds stops starting sequences after T seconds and
// reports those that ran; --progress writes each driver's count every T seconds; --only I replays the sequence
// with index I of a run with the same --seed and --operations (a failure names its index).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Support/ExactlyOnce/ExactlyOnceHarness.h"

namespace {

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr, "velmora-exactly-once: %s\n", problem.c_str());
  std::exit(2);
}

long long Number(const char* text, const char* name, long long low, long long high) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) {
    Usage(std::string(name) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

// A seed is any 64-bit number; a mistyped one must not quietly replay another run.
uint64_t Seed(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || text[0] == '-' || errno == ERANGE) {
    Usage("--seed must be a whole number from 0 to 18446744073709551615");
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  Velmora::Testing::ExactlyOnceOptions options;
  options.sequences = 1000000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) Usage(std::string(name) + " needs a value");
      return argv[++i];
    };
    if (arg == "--sequences") options.sequences = static_cast<int>(Number(value("--sequences"), "--sequences", 0, 2000000000));
    else if (arg == "--seed") options.seed = Seed(value("--seed"));
    else if (arg == "--operations") options.operationsPerSequence = static_cast<int>(Number(value("--operations"), "--operations", 1, 100000));
    else if (arg == "--jobs") options.workers = static_cast<int>(Number(value("--jobs"), "--jobs", 1, 256));
    else if (arg == "--only") options.only = static_cast<int>(Number(value("--only"), "--only", 0, 2000000000));
    else if (arg == "--seconds") options.secondsBudget = static_cast<double>(Number(value("--seconds"), "--seconds", 1, 864000));
    else if (arg == "--progress") options.progressSeconds = static_cast<double>(Number(value("--progress"), "--progress", 1, 864000));
    else if (arg == "--shard") {
      const std::string text = value("--shard");
      const size_t slash = text.find('/');
      if (slash == std::string::npos) Usage("--shard takes K/N, for example 0/4");
      options.shards = static_cast<int>(Number(text.substr(slash + 1).c_str(), "the N of --shard", 1, 1000000));
      options.shard = static_cast<int>(Number(text.substr(0, slash).c_str(), "the K of --shard", 0, options.shards - 1));
    } else if (arg == "--verbose") options.verbose = true;
    else if (arg == "--help") {
      std::printf("usage: velmora-exactly-once [--sequences N] [--seed S] [--operations K] [--jobs J] [--shard K/N] "
                  "[--seconds T] [--progress T] [--only I] [--verbose]\n");
      return 0;
    } else {
      Usage("unknown argument " + arg);
    }
  }
  const Velmora::Testing::ExactlyOnceReport report = Velmora::Testing::RunExactlyOnce(options);
  std::printf("%d sequences, %d operations, %d kills (%d during a verification), %d restarts, %d granted, "
              "%d kept for manual handling, %d child processes, %d gifts granted (%d resolved after a kill, "
              "%d kills in a gift answer), %.1f s, %.3f ms per sequence%s\n",
              report.sequences, report.operations, report.kills, report.killsDuringVerification, report.restarts,
              report.granted, report.keptForManual, report.childProcesses, report.redeemsGranted,
              report.redeemsRecovered, report.killsDuringRedeem, report.seconds,
              report.MillisecondsPerSequence(), report.stoppedAtBudget ? " (stopped at the time budget)" : "");
  if (!report.failure.empty()) {
    std::fprintf(stderr, "velmora-exactly-once: %s\n", report.failure.c_str());
    return 1;
  }
  return 0;
}
