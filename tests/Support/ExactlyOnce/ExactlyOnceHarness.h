#pragma once
// The exactly-once property check of paid rewards. A driver plays the platform (the store that starts,
// verifies, cancels and re-delivers purchases) against the game's real commerce services running in a child
// process over one data directory, and kills that child with SIGKILL at random moments. After every
// sequence of random operations it checks the wallet on disk against a model:
//   - no double grant: the coins equal the initial amount plus each handled transaction once;
//   - no lost grant: a verification the game may grant (its purchase was started under the account now
//     signed in, verified by the direct authority) that completes without a kill is finished as handled, and
//     after the final re-delivery every such transaction is handled;
//   - nothing on pending, nothing for a purchase of another account, nothing for an order the game did not
//     start.
//
// Gift codes ride along: codes asked and answered (again, late, across a session reset, after an account
// switch or a kill), with recovery of pending receipts at every start. A gift pays one coin, only to the request
// of the process that asked, unreset, under its account, once per transaction.
//
// Operations are rows of a table (OperationKind): a weight, a generator that turns the model into one
// command line for the child, and a reader of what the child answered. Adding a kind of operation (gift
// codes, say) means one more row and, in the child, one more command.
//
// The child is a fork() of the driver made before the driver touches any game state, so each child starts
// like a fresh process; its lines on a pipe are the platform's view of what the game did (purchases started,
// orders finished as handled or kept). A line is written whole before the call returns, so a kill never
// leaves half a line.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace Velmora::Testing {

struct ExactlyOnceOptions {
  uint64_t seed = 1;
  int sequences = 100;
  // Operations per sequence, before the final re-delivery.
  int operationsPerSequence = 16;
  // Parent of the data directories ("" → /dev/shm when it exists, else the temporary directory).
  std::string workRoot;
  // Writes each sequence's commands to stderr.
  bool verbose = false;
  // Driver processes running sequences side by side (each with its own child and data directory); the work is
  // mostly waiting on the child, so a few drivers per core keep it busy.
  int workers = 4;
  // This run's share of the sequences when several runs split one range: shard `shard` of `shards` runs the
  // sequences whose index modulo shards is shard (each index has its own seed, so shards never repeat one).
  int shard = 0;
  int shards = 1;
  // Runs only the sequence with this index (its seed derived from `seed` as in a whole run), to replay a
  // reported failure; -1: all of them.
  int only = -1;
  // Stops starting sequences after this many seconds of wall time (0: no limit); the report counts those run.
  double secondsBudget = 0;
  // Every this many seconds each driver writes its progress to stderr (0: never).
  double progressSeconds = 0;
};

struct ExactlyOnceReport {
  int sequences = 0;
  int operations = 0;
  int kills = 0;
  int killsDuringVerification = 0;
  int restarts = 0;
  int granted = 0;        // transactions finished as handled
  int keptForManual = 0;  // orders finished as not handled
  int childProcesses = 0;
  int redeemsGranted = 0;     // gift transactions granted
  int redeemsRecovered = 0;   // of those, resolved after a kill cut their answer short
  int killsDuringRedeem = 0;  // kills while a gift answer was being handled
  double seconds = 0;
  // The run stopped at its time budget before every sequence had run.
  bool stoppedAtBudget = false;
  // Empty when every sequence held; else the first violation with its seed and sequence.
  std::string failure;
  double MillisecondsPerSequence() const { return sequences > 0 ? seconds * 1000.0 / sequences : 0; }
};

// Runs the sequences; stops at the first violation.
ExactlyOnceReport RunExactlyOnce(const ExactlyOnceOptions& options);

}  // namespace Velmora::Testing
