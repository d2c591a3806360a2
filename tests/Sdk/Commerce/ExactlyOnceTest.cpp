// The exactly-once property of paid rewards under random purchases, duplicate and late verifications, pending
// and canceled purchases, account switches, restarts and SIGKILLs of the process at random moments (see
// Support/ExactlyOnce/ExactlyOnceHarness.h). The long run is build/tests/velmora-exactly-once --sequences N.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Support/ExactlyOnce/ExactlyOnceHarness.h"

namespace Velmora::Testing {
namespace {

TEST(ExactlyOnceProperty, RandomSequencesWithKillsNeverGrantTwiceOrLose) {
  ExactlyOnceOptions options;
  options.seed = 20261224;
  options.sequences = 2000;
  if (const char* n = std::getenv("VELMORA_EXACTLY_ONCE_SEQUENCES")) options.sequences = std::atoi(n);
  const ExactlyOnceReport report = RunExactlyOnce(options);
  std::printf("exactly-once: %d sequences, %d operations, %d kills (%d during a verification), %d restarts, "
              "%d granted, %d kept, %d processes, %d gifts granted (%d resolved after a kill, %d kills in a gift "
              "answer), %.2f ms per sequence\n",
              report.sequences, report.operations, report.kills, report.killsDuringVerification, report.restarts,
              report.granted, report.keptForManual, report.childProcesses, report.redeemsGranted,
              report.redeemsRecovered, report.killsDuringRedeem, report.MillisecondsPerSequence());
  EXPECT_EQ(report.failure, "");
  EXPECT_EQ(report.sequences, options.sequences);
  // The kills must really land inside verifications, or the property says little.
  EXPECT_GT(report.killsDuringVerification, options.sequences / 20);
  EXPECT_GT(report.granted, options.sequences);
  EXPECT_GT(report.redeemsGranted, options.sequences / 4);
  EXPECT_GT(report.killsDuringRedeem, options.sequences / 50);
}

}  // namespace
}  // namespace Velmora::Testing
