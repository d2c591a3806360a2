/*
 * Turns a benchmark run into verdicts against the targets table. RunBenchmarks sets the order: it
 * loads the table first, so a malformed row ends the program before time is spent measuring. The
 * library then hands finished runs to ReportRuns, which stores them under the names the table
 * uses, and PrintTargets looks those names up through TryFigure. Times are converted to seconds
 * both when a limit is parsed and when a run is stored, so the two compare directly.
 */
#include "BenchTargets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef VELMORA_BENCH_TARGETS
// A relative path, so without a definition from the build the table is looked up from the working
// directory.
#define VELMORA_BENCH_TARGETS "bench/targets.tsv"
#endif

namespace VelmoraBench {
namespace {

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty,
// because n / 2 - 1 would wrap around; TryFigure tests for that first. An even count averages the
// middle pair: 1, 2, 3, 10 gives 2.5.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double SecondsPerUnit(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return 1e-9;
    case benchmark::kMicrosecond: return 1e-6;
    case benchmark::kMillisecond: return 1e-3;
    case benchmark::kSecond: return 1.0;
  }
  return 1e-9;
}

// "BM_Name/arg1/arg2": the benchmark as the table names it, whatever repetitions or fixed iterations add.
std::string KeyOf(const benchmark::BenchmarkReporter::Run& run) {
  return run.run_name.args.empty() ? run.run_name.function_name
                                   : run.run_name.function_name + "/" + run.run_name.args;
}

// A time for the console: the figure in the largest unit that keeps it at 1 or more.
std::string TimeText(double seconds) {
  char buffer[32];
  if (seconds >= 1.0) std::snprintf(buffer, sizeof buffer, "%.2f s", seconds);
  else if (seconds >= 1e-3) std::snprintf(buffer, sizeof buffer, "%.2f ms", seconds * 1e3);
  else if (seconds >= 1e-6) std::snprintf(buffer, sizeof buffer, "%.2f us", seconds * 1e6);
  else std::snprintf(buffer, sizeof buffer, "%.0f ns", seconds * 1e9);
  return buffer;
}

std::string NumberText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3g", value);
  return buffer;
}

// Reads an operator, a number and an optional unit. "<3ms" becomes op "<", limit 0.003 and isTime
// true, while "<=1.2" keeps 1.2 as a plain figure.
bool TryParseLimit(const std::string& text, Target& target) {
  size_t at = 0;
  // Longest operator first, so "<=" is not read as "<" followed by "=".
  static const char* const ops[] = {"<=", ">=", "<", ">"};
  bool known = false;
  for (const char* op : ops) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (text.rfind(op, 0) == 0) {
      target.op = op;
      at = std::strlen(op);
      known = true;
      break;
    }
  }
  if (!known) return false;
  const char* begin = text.c_str() + at;
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  // strtod leaves end at begin when it finds no number, as in "<ms".
  if (end == begin) return false;
  const std::string unit(end);
  static const std::map<std::string, double> units = {{"s", 1.0}, {"ms", 1e-3}, {"us", 1e-6}, {"ns", 1e-9}};
  // isTime stays false here, which is what allows the row to name a peer.
  if (unit.empty() || unit == "x") {
    target.limit = value;
  } else if (auto u = units.find(unit); u != units.end()) {
    target.limit = value * u->second;
    target.isTime = true;
  } else {
    return false;
  }
  target.text = text;
  return true;
}

}  // namespace

// Rows are appended as they are read, so after a failure out still holds the rows before the bad
// line.
bool TryLoadTargets(const std::string& path, std::vector<Target>& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the targets table " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in an error matches the line in the file.
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::vector<std::string> words;
    // Fields split at any whitespace, so a label cannot contain a space.
    for (std::string w; fields >> w;) words.push_back(w);
    if (words.empty()) continue;
    Target t;
    if (words.size() != 5 || !TryParseLimit(words[4], t)) {
      error = path + ":" + std::to_string(number) +
              ": expected: program label measured peer-or-dash target (<=1.2, <3ms, <=0, >=500)";
      return false;
    }
    t.program = words[0];
    t.label = words[1];
    t.measured = words[2];
    t.peer = words[3] == "-" ? "" : words[3];
    // PrintTargets divides the measured figure by its peer, and a limit in seconds could not be
    // compared with that ratio.
    if (t.isTime && !t.peer.empty()) {
      error = path + ":" + std::to_string(number) + ": a target beside a peer is a ratio, not a time";
      return false;
    }
    out.push_back(std::move(t));
  }
  return true;
}

// Repetitions of one benchmark share a key, so their samples gather in one entry for the median.
void TargetReporter::ReportRuns(const std::vector<Run>& reported) {
  for (const Run& run : reported) {
    // A failed run adds no sample; if no other run supplies one, its rows print as "not run".
    if (run.error_occurred) continue;
    Samples& s = runs[KeyOf(run)];
    const double seconds = run.GetAdjustedRealTime() * SecondsPerUnit(run.time_unit);
    if (run.run_type == Run::RT_Iteration) {
      s.seconds.push_back(seconds);
      for (const auto& [name, counter] : run.counters) s.counters[name].push_back(counter.value);
    } else if (run.aggregate_name == "median") {
      // Only the aggregates are shown under --benchmark_report_aggregates_only.
      s.haveMedian = true;
      s.medianSeconds = seconds;
      for (const auto& [name, counter] : run.counters) s.medianCounters[name] = counter.value;
    }
  }
  ConsoleReporter::ReportRuns(reported);
}

// "Step/300:frames" splits into the key "Step/300" and the counter "frames"; with no colon the
// whole name is the key. Medians over collected samples take precedence over the library's own
// median.
bool TargetReporter::TryFigure(const std::string& name, double& out) const {
  const size_t colon = name.find(':');
  const std::string key = name.substr(0, colon);
  const auto found = runs.find(key);
  if (found == runs.end()) return false;
  const Samples& s = found->second;
  if (colon == std::string::npos) {
    if (!s.seconds.empty()) out = Median(s.seconds);
    else if (s.haveMedian) out = s.medianSeconds;
    else return false;
    return true;
  }
  const std::string counter = name.substr(colon + 1);
  if (auto c = s.counters.find(counter); c != s.counters.end() && !c->second.empty()) {
    out = Median(c->second);
    return true;
  }
  if (auto c = s.medianCounters.find(counter); s.haveMedian && c != s.medianCounters.end()) {
    out = c->second;
    return true;
  }
  return false;
}

int TargetReporter::PrintTargets(const std::string& program, const std::vector<Target>& targets) const {
  std::FILE* rows = nullptr;
  if (const char* path = std::getenv("VELMORA_BENCH_ROWS"); path != nullptr && *path != '\0') {
    // Append mode keeps the rows of programs that ran earlier. If the file cannot be opened, rows
    // stays null and only the console gets the table.
    rows = std::fopen(path, "a");
  }
  int missed = 0;
  bool header = false;
  for (const Target& t : targets) {
    if (t.program != program) continue;
    if (!header) {
      std::printf("\nTargets (medians over repetitions):\n");
      header = true;
    }
    double measured = 0;
    double peer = 0;
    std::string value;
    std::string beside;
    std::string status;
    const bool isTime = t.measured.find(':') == std::string::npos;
    // A row lacking either figure is neither met nor missed, so it does not add to the count.
    if (!TryFigure(t.measured, measured) || (!t.peer.empty() && !TryFigure(t.peer, peer))) {
      status = "not run";
    } else {
      // Without a peer the measured figure itself meets the limit. With one the ratio does: 3 ms
      // beside 2 ms gives 1.5, which misses "<=1.2".
      double figure = measured;
      if (!t.peer.empty()) {
        figure = peer > 0 ? measured / peer : 0;
        value = NumberText(figure) + "x";
        beside = (isTime ? TimeText(measured) : NumberText(measured)) + " vs " +
                 (t.peer.find(':') == std::string::npos ? TimeText(peer) : NumberText(peer));
      } else {
        value = isTime ? TimeText(measured) : NumberText(measured);
      }
      const bool met = t.op == "<="   ? figure <= t.limit
                       : t.op == ">=" ? figure >= t.limit
                       : t.op == ">"  ? figure > t.limit
                                      : figure < t.limit;
      status = met ? "met" : "MISSED";
      missed += met ? 0 : 1;
    }
    const std::string peerText = t.peer.empty() ? "-" : t.peer;
    std::printf("  %-26s %-12s %-26s %-40s beside %-28s target %-8s %s\n", t.label.c_str(), value.c_str(),
                beside.c_str(), t.measured.c_str(), peerText.c_str(), t.text.c_str(), status.c_str());
    if (rows != nullptr) {
      std::fprintf(rows, "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", program.c_str(), t.label.c_str(), value.c_str(),
                   beside.c_str(), t.measured.c_str(), peerText.c_str(), t.text.c_str(), status.c_str());
    }
  }
  if (rows != nullptr) std::fclose(rows);
  return missed;
}

int RunBenchmarks(int argc, char** argv) {
  std::string program = argc > 0 ? argv[0] : "";
  // "build/bench_snapshot" becomes "bench_snapshot" and then "snapshot", the form compared with
  // the table's first column.
  if (const size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
  if (program.rfind("bench_", 0) == 0) program.erase(0, 6);
  std::vector<Target> targets;
  std::string error;
  if (!TryLoadTargets(VELMORA_BENCH_TARGETS, targets, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Initialize removes the flags it recognises from argv, so whatever remains is reported as
  // unrecognised.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTargets(program, targets);
  benchmark::Shutdown();
  return 0;
}

}  // namespace VelmoraBench
