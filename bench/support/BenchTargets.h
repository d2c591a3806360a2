#pragma once
// Targets of the benchmark programs, all in one table (bench/targets.tsv), and the reporter that checks them.
//
// Every program runs through RunBenchmarks: it reports as Google Benchmark's console does and then prints the
// rows of the table that belong to it, each measured figure beside its peer and its target. Under
// --benchmark_repetitions a figure is the median over the repetitions (of the time per iteration, or of a
// counter), never a mean or a deviation. When VELMORA_BENCH_ROWS names a file, the rows are also appended
// to it tab-separated, which is how scripts/bench gathers one table over every program.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace VelmoraBench {

// One line of the table. measured and peer name a benchmark with its arguments ("Step/300"); a name with
// ":counter" reads that counter instead of the time. Without a peer the target is absolute.
struct Target {
  std::string program;
  std::string label;
  std::string measured;
  std::string peer;  // empty: none
  std::string op;    // "<=", "<", ">=" or ">"
  double limit = 0;  // a ratio or counter, or seconds when the target is a time
  bool isTime = false;
  std::string text;  // the target as written
};

// Reads the table; false with a reason on a malformed line.
bool TryLoadTargets(const std::string& path, std::vector<Target>& out, std::string& error);

class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // The median time per iteration (seconds) or counter of name; false when it was not run.
  bool TryFigure(const std::string& name, double& out) const;
  // Prints this program's rows (and appends them to VELMORA_BENCH_ROWS); returns the number missed.
  int PrintTargets(const std::string& program, const std::vector<Target>& targets) const;

 private:
  struct Samples {
    std::vector<double> seconds;
    std::map<std::string, std::vector<double>> counters;
    bool haveMedian = false;
    double medianSeconds = 0;
    std::map<std::string, double> medianCounters;
  };
  std::map<std::string, Samples> runs;
};

// Initialises Google Benchmark, runs the selected benchmarks with the target reporter and prints the
// program's targets (the program's name in the table is the executable's without "bench_"). Returns 1 on
// bad arguments or an unreadable table, else 0 (missed targets are reported, not failed).
int RunBenchmarks(int argc, char** argv);

}  // namespace VelmoraBench

// Replaces BENCHMARK_MAIN() in the programs.
#define VELMORA_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return VelmoraBench::RunBenchmarks(argc, argv); }
