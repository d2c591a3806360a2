// velmora-exactly-once: the long run of the exactly-once property check.
//   velmora-exactly-once [--sequences N] [--seed S] [--operations K] [--verbose]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Support/ExactlyOnce/ExactlyOnceHarness.h"

int main(int argc, char** argv) {
  Velmora::Testing::ExactlyOnceOptions options;
  options.sequences = 1000000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "velmora-exactly-once: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--sequences") options.sequences = std::atoi(value("--sequences"));
    else if (arg == "--seed") options.seed = std::strtoull(value("--seed"), nullptr, 10);
    else if (arg == "--operations") options.operationsPerSequence = std::atoi(value("--operations"));
    else if (arg == "--verbose") options.verbose = true;
    else if (arg == "--help") {
      std::printf("usage: velmora-exactly-once [--sequences N] [--seed S] [--operations K] [--verbose]\n");
      return 0;
    } else {
      std::fprintf(stderr, "velmora-exactly-once: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  const Velmora::Testing::ExactlyOnceReport report = Velmora::Testing::RunExactlyOnce(options);
  std::printf("%d sequences, %d operations, %d kills (%d during a verification), %d restarts, %d granted, "
              "%d kept for manual handling, %d child processes, %d gifts granted (%d resolved after a kill, "
              "%d kills in a gift answer), %.1f s, %.3f ms per sequence\n",
              report.sequences, report.operations, report.kills, report.killsDuringVerification, report.restarts,
              report.granted, report.keptForManual, report.childProcesses, report.redeemsGranted,
              report.redeemsRecovered, report.killsDuringRedeem, report.seconds,
              report.MillisecondsPerSequence());
  if (!report.failure.empty()) {
    std::fprintf(stderr, "velmora-exactly-once: %s\n", report.failure.c_str());
    return 1;
  }
  return 0;
}
