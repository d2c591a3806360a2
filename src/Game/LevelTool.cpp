#include "Game/LevelTool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <random>
#include <sstream>

#include "Engine/App.h"
#include "Engine/Application.h"
#include "Engine/Log.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/TextEngine.h"
#include "Framework/Tween.h"
#include "Game/Autoplayer.h"
#include "Game/BaseHoleBehavior.h"
#include "Game/BoardAssets.h"
#include "Game/BoardRig.h"
#include "Game/GameController.h"
#include "Game/LevelController.h"
#include "Game/LevelGenerator.h"
#include "Game/LevelSolver.h"
#include "Game/ScrewBehavior.h"
#include "Game/StageChecks.h"
#include "Game/StageLoader.h"

namespace Velmora {

namespace {

// ExitUsage means the command line itself was not understood. ExitBadInput covers everything that
// fails after that: unreadable files, levels with problems, a bench that does not start.
constexpr int ExitOk = 0;
constexpr int ExitBadInput = 1;
constexpr int ExitUsage = 2;

constexpr const char* Usage =
    "usage: velmora-tool level COMMAND\n"
    "  validate FILE...            check level files: schema, plank types in the skin, holes on the board and\n"
    "                              inside their planks, planks of one layer apart, solvable, par, and played\n"
    "                              through in real physics; every problem with its place, exit 1 if any\n"
    "  solve FILE [--level N]      print the solver's plan for every stage (all levels without --level)\n"
    "  generate [--planks N] [--layers N] [--shapes A,B,...] [--slack N] [--stages N] [--count N]\n"
    "           [--seed N] [--out FILE]\n"
    "                              new levels the solver clears and the autoplayer completes, as a levels file\n"
    "  generate --catalogue FIRST LAST [--candidates N] [--seed N] [--out FILE]\n"
    "                              the shipped catalogue's plan for displayed levels FIRST..LAST\n"
    "  report FILE --png OUT       draw par, dead ends and planks per level as a PNG\n";

int UsageError(std::ostream& err, const std::string& message) {
  err << "velmora-tool: level: " << message << " (see velmora-tool level --help)\n";
  return ExitUsage;
}

// Accepts only text that is a number to its last character, from 0 to 1000000000: "12" passes,
// while "12x", "-3" and the empty string fail. The upper limit keeps the cast to int exact and
// leaves callers room to add 1. `value` is left untouched on failure, so a default survives.
bool ParseInt(const std::string& text, int& value) {
  try {
    size_t used = 0;
    const long long v = std::stoll(text, &used);
    if (used != text.size() || v < 0 || v > 1000000000) return false;
    value = static_cast<int>(v);
    return true;
  } catch (...) {
    // std::stoll throws both for text without a number and for one too large for long long; either
    // is simply not a number here.
    return false;
  }
}

// A headless app with the shipped settings and a board rig on them, for one command.
class Bench {
 public:
  // The order matters: leftover tweens are dropped first, the app is created on its scratch
  // folder, and only then are settings loaded from the assets path and the rig built on them.
  // After a false return the bench must not be used, but its destructor still clears whatever had
  // been created.
  bool TryStart(std::string& error) {
    Kiln::Log::SetConsoleEnabled(false);
    Brindle::Tween::UnloadStatic();
    // The board keeps nothing: the app gets a scratch data folder, removed afterwards.
    std::error_code ignored;
    // The process id keeps two runs at the same time from sharing a folder, and from deleting each
    // other's at the end.
    dataDir = std::filesystem::temp_directory_path(ignored) / ("velmora-level-tool-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir, ignored);
    Kiln::AppOptions options;
    options.dataDirectory = dataDir.string();
    app = std::make_unique<Kiln::App>(options);
    if (!BoardAssets::TryLoadShippedSettings(Kiln::Application::AssetsPath(), settings, error)) return false;
    return BoardRig::TryCreate(settings, rig, error);
  }
  // Tears down in reverse order of creation. The resets are explicit because members are otherwise
  // destroyed only after this body, which would delete the folder and unload the static state
  // while the rig and the app were still alive.
  ~Bench() {
    rig.reset();
    app.reset();
    std::error_code ignored;
    // dataDir is still empty when TryStart never ran, and then there is no folder to remove.
    if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ignored);
    LevelController::UnloadStatic();
    ScrewBehavior::UnloadStatic();
    GameController::UnloadStatic();
    Brindle::Tween::UnloadStatic();
  }
  // Rig and Skin dereference what TryStart creates, so both are valid only after it has returned
  // true.
  BoardRig& Rig() { return *rig; }
  const PlanksSkinData& Skin() const { return *settings->boardData; }

 private:
  std::filesystem::path dataDir;
  std::unique_ptr<Kiln::App> app;
  std::shared_ptr<GameData> settings;
  std::unique_ptr<BoardRig> rig;
};

// "levels[3].stages[0].planksData[2].plankType" -> "level 4, stage 1, plank 3, plankType".
std::string Place(const std::string& path) {
  // Takes one name per turn, up to the next '[' or '.'. In "levels[3].stages[0]" the first turn
  // finds '[' at 6, reads index 3, adds "level 4" and continues at 10, past the dot; the second
  // adds ", stage 1".
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    const size_t open = path.find('[', i), dot = path.find('.', i);
    // npos is the largest size_t, so the minimum is whichever delimiter comes first, and npos only
    // when neither is left.
    const size_t end = std::min(open, dot);
    std::string name = path.substr(i, end == std::string::npos ? std::string::npos : end - i);
    if (end != std::string::npos && end == open) {
      const size_t close = path.find(']', open);
      int index = 0;
      // An index that is not closed or not a number gives the whole path back untranslated, so the
      // reader still gets the exact place.
      if (close == std::string::npos || !ParseInt(path.substr(open + 1, close - open - 1), index)) return path;
      const std::string word = name == "levels" ? "level" : name == "stages" ? "stage" : name == "planksData" ? "plank"
                               : name == "holePositions"                      ? "hole"
                                                                              : name;
      out += (out.empty() ? "" : ", ") + word + " " + std::to_string(index + 1);
      i = close + 1;
      if (i < path.size() && path[i] == '.') ++i;
    } else {
      if (!name.empty()) out += (out.empty() ? "" : ", ") + name;
      if (end == std::string::npos) break;
      i = end + 1;
    }
  }
  return out;
}

// Turns zero-based indices into the numbers a person counts with; a negative plank or hole means
// the problem is not about one. Level 0, stage 1, plank 2, hole 0 gives "level 1, stage 2, plank
// 3, plank hole 1", followed by the field.
std::string Where(int level, int stage, const StageProblem& p) {
  std::string w = "level " + std::to_string(level + 1) + ", stage " + std::to_string(stage + 1);
  if (p.plank >= 0) w += ", plank " + std::to_string(p.plank + 1);
  if (p.hole >= 0) w += (p.plank >= 0 ? ", plank hole " : ", hole ") + std::to_string(p.hole + 1);
  return w + ", " + p.field;
}

bool ReadLevels(const std::string& path, LevelDatabase& levels, std::vector<std::string>& problems) {
  std::string text, error;
  if (!BoardAssets::TryReadFile(path, text, error)) {
    // Every caller puts the file's name in front of a problem already.
    if (error.rfind(path + ": ", 0) == 0) error.erase(0, path.size() + 2);
    problems.push_back(error);
    return false;
  }
  return BoardAssets::TryParseLevels(text, levels, error, &problems);
}

// Each level passes a chain of gates: plank types, loading, checks on the loaded stage, solver
// score, play. A level that fails one skips the later ones, but the remaining levels and files are
// still examined, so one run reports as much as it can.
int Validate(const std::vector<std::string>& files, std::ostream& out, std::ostream& err) {
  Bench bench;
  std::string error;
  if (!bench.TryStart(error)) {
    err << "velmora-tool: level: " << error << "\n";
    return ExitBadInput;
  }
  bool anyProblem = false;
  for (const std::string& file : files) {
    LevelDatabase levels;
    std::vector<std::string> problems;
    if (!ReadLevels(file, levels, problems)) {
      for (const std::string& p : problems) {
        // Problems of the form "path: message" are cut at the first ": " so that only the path is
        // reworded: "levels[0].stages[1].planksData: bad" becomes "level 1, stage 2, planksData:
        // bad". Text without that separator is printed as it is.
        const size_t colon = p.find(": ");
        out << file << ": " << (colon == std::string::npos ? p : Place(p.substr(0, colon)) + p.substr(colon)) << "\n";
      }
      anyProblem = true;
      continue;
    }
    int fileProblems = 0;
    auto report = [&](const std::string& line) {
      out << file << ": " << line << "\n";
      ++fileProblems;
    };
    for (int l = 0; l < levels.AmountOfLevels(); ++l) {
      const LevelData& level = *levels.GetLevel(l);
      // Holds for the whole level and is not reset between stages: after a failure the later
      // stages still get their plank types checked, but they are no longer loaded.
      bool buildable = true;
      for (size_t s = 0; s < level.stages.size(); ++s) {
        const StageData& stage = level.stages[s];
        for (size_t p = 0; p < stage.planksData.size(); ++p) {
          // Looked up before loading, so that a stage naming a plank the skin lacks is reported by
          // plank and never reaches the rig.
          if (bench.Skin().GetPlankData(stage.planksData[p].plankType) == nullptr) {
            report(Where(l, static_cast<int>(s), {static_cast<int>(p), -1, "plankType", ""}) +
                   ": the skin has no plank " + std::string(PlankTypeName(stage.planksData[p].plankType)));
            buildable = false;
          }
        }
        if (!buildable) continue;
        if (!bench.Rig().LoadStage(stage)) {
          report(Where(l, static_cast<int>(s), {-1, -1, "stage", ""}) + ": physics did not resume");
          buildable = false;
          continue;
        }
        // Works on the stage LoadStage has just put into the loader, so it has to stay between
        // this load and the next one.
        for (const StageProblem& p : StageChecks::CheckLoaded(stage, bench.Rig().Loader())) {
          report(Where(l, static_cast<int>(s), p) + ": " + p.what);
          buildable = false;
        }
      }
      if (!buildable) continue;
      LevelScore score;
      if (!LevelGenerator::TryScore(bench.Rig(), level, score, error)) {
        report("level " + std::to_string(l + 1) + ", " + error);
        continue;
      }
      // The solver's plan rests on a model of the board; playing the level shows whether it can
      // also be finished when planks really swing and fall.
      const AutoplayResult played = Autoplayer(bench.Rig()).PlayLevel(level);
      if (!played.completed) {
        report("level " + std::to_string(l + 1) + ", " + played.reason + " (the autoplayer, in real physics)");
        continue;
      }
      out << file << ": level " << l + 1 << ": " << level.stages.size() << " stage(s), " << score.planks
          << " planks, par " << score.par << ", " << score.deadEnds << " dead ends in " << score.statesSearched
          << " boards, difficulty " << std::fixed << std::setprecision(1) << score.difficulty << std::defaultfloat
          << ", played through in " << played.moves << " moves\n";
    }
    out << file << ": " << levels.AmountOfLevels() << " levels, " << fileProblems << " problem(s)\n";
    anyProblem = anyProblem || fileProblems > 0;
  }
  return anyProblem ? ExitBadInput : ExitOk;
}

// Reads the position from the live loader, so the stage the plan was made for must still be
// loaded. Index 0 at (1.5, -2) prints as "hole 1 (1.50, -2.00)"; a negative index is a screw that
// stands in no board hole.
std::string HoleText(const StageLoader& loader, int hole) {
  if (hole < 0) return "a screw in no hole";
  const Kiln::Vector3 p = loader.BaseHoles()[static_cast<size_t>(hole)]->Position();
  std::ostringstream s;
  s << "hole " << hole + 1 << " (" << std::fixed << std::setprecision(2) << p.x << ", " << p.y << ")";
  return s.str();
}

// `only` is a level number counted from 1, and 0 stands for all levels. An unsolved stage is noted
// in the result while the run goes on; a stage that cannot be built ends the run at once.
int Solve(const std::string& file, int only, std::ostream& out, std::ostream& err) {
  LevelDatabase levels;
  std::vector<std::string> problems;
  if (!ReadLevels(file, levels, problems)) {
    err << "velmora-tool: level: " << file << ": " << problems.front() << "\n";
    return ExitBadInput;
  }
  if (only > 0 && levels.GetLevel(only - 1) == nullptr) {
    err << "velmora-tool: level: " << file << " has no level " << only << "\n";
    return ExitBadInput;
  }
  Bench bench;
  std::string error;
  if (!bench.TryStart(error)) {
    err << "velmora-tool: level: " << error << "\n";
    return ExitBadInput;
  }
  bool allSolved = true;
  // With `only` 3 the loop runs for l = 2 alone; with 0 it covers the whole file.
  for (int l = only > 0 ? only - 1 : 0; l < (only > 0 ? only : levels.AmountOfLevels()); ++l) {
    const LevelData& level = *levels.GetLevel(l);
    int par = 0;
    for (size_t s = 0; s < level.stages.size(); ++s) {
      BoardSnapshot board;
      // The snapshot is taken as not settled because the stage has just been built: planks hanging
      // on one screw are still going to swing, so the model must not count on where they are now.
      if (!bench.Rig().LoadStage(level.stages[s]) ||
          !BoardSnapshot::TryCapture(bench.Rig().Loader(), false, board, error)) {
        err << "velmora-tool: level: level " << l + 1 << ", stage " << s + 1 << ": cannot be built\n";
        return ExitBadInput;
      }
      // Runs the full search rather than stopping at the first plan, since the dead ends are
      // printed too. The plan is a shortest one, so its number of moves is the stage's par.
      const StagePlan plan = LevelSolver::Solve(board);
      out << "level " << l + 1 << ", stage " << s + 1 << ": ";
      if (!plan.solved) {
        // The two texts differ in what is known: with the budget hit a solution may still exist,
        // otherwise the search saw every reachable board and none was clear.
        out << (plan.budgetHit ? "not solved: the search ran out of room" : "no move sequence clears it") << " ("
            << plan.statesSearched << " boards searched, " << plan.deadEnds << " dead ends)\n";
        allSolved = false;
        continue;
      }
      out << "par " << plan.moves.size() << " (" << plan.statesSearched << " boards searched, " << plan.deadEnds
          << " dead ends)\n";
      for (size_t m = 0; m < plan.moves.size(); ++m) {
        out << "  " << m + 1 << ". " << HoleText(bench.Rig().Loader(), plan.moves[m].from) << " -> "
            << HoleText(bench.Rig().Loader(), plan.moves[m].to) << "\n";
      }
      par += static_cast<int>(plan.moves.size());
    }
    out << "level " << l + 1 << ": par " << par << "\n";
  }
  return allSolved ? ExitOk : ExitBadInput;
}

int WriteLevels(const std::vector<LevelData>& levels, const std::string& path, std::ostream& out, std::ostream& err) {
  const std::string json = BoardAssets::LevelsToJson(levels);
  if (path.empty()) {
    out << json;
    return ExitOk;
  }
  // Written beside and renamed over: a run stopped while writing (a long generate rewrites the file after
  // every level) leaves the last whole file, never a cut one.
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
  file << json;
  file.close();
  std::error_code ec;
  if (file) std::filesystem::rename(temporary, path, ec);
  if (!file || ec) {
    std::filesystem::remove(temporary, ec);
    err << "velmora-tool: level: cannot write " << path << "\n";
    return ExitBadInput;
  }
  return ExitOk;
}

int Generate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  GeneratorRequest request;
  int count = 1, seed = 1, first = 0, last = 0, candidates = 4;
  std::string outPath;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    int* target = a == "--planks" ? &request.planks : a == "--layers" ? &request.layers : a == "--slack" ? &request.holeSlack
                  : a == "--stages" ? &request.stages : a == "--count" ? &count : a == "--seed" ? &seed
                  : a == "--candidates" ? &candidates : nullptr;
    if (target != nullptr) {
      if (!hasValue || !ParseInt(args[++i], *target)) return UsageError(err, a + " takes a whole number");
    } else if (a == "--out" && hasValue) {
      outPath = args[++i];
    } else if (a == "--catalogue" && i + 2 < args.size()) {
      if (!ParseInt(args[i + 1], first) || !ParseInt(args[i + 2], last) || first < 1 || last < first) {
        return UsageError(err, "--catalogue takes FIRST and LAST level numbers, FIRST <= LAST");
      }
      i += 2;
    } else if (a == "--shapes" && hasValue) {
      std::stringstream list(args[++i]);
      std::string name;
      while (std::getline(list, name, ',')) {
        const std::optional<PlankType> type = PlankTypeFromName(name);
        if (!type) return UsageError(err, "unknown plank shape " + name);
        request.shapes.push_back(*type);
      }
    } else {
      return UsageError(err, "unknown generate option " + a);
    }
  }
  if (request.planks < 1 || request.layers < 1 || request.stages < 1 || request.stages > 4 || count < 1 ||
      candidates < 1 || request.layers > request.planks) {
    return UsageError(err, "need planks >= layers >= 1, 1 to 4 stages and a count of at least 1");
  }
  // Levels take seconds to minutes each: a file that cannot be written is refused before the first one.
  if (!outPath.empty()) {
    const bool existed = std::filesystem::exists(outPath);
    std::ofstream probe(outPath, std::ios::binary | std::ios::app);
    if (!probe) {
      err << "velmora-tool: level: cannot write " << outPath << ": " << std::strerror(errno) << "\n";
      return ExitBadInput;
    }
    probe.close();
    std::error_code ignored;
    if (!existed) std::filesystem::remove(outPath, ignored);
  }
  Bench bench;
  std::string error;
  if (!bench.TryStart(error)) {
    err << "velmora-tool: level: " << error << "\n";
    return ExitBadInput;
  }
  std::mt19937_64 random(static_cast<uint64_t>(seed));
  LevelGenerator generator(bench.Rig(), random);
  std::vector<LevelData> made;
  const int total = first > 0 ? last - first + 1 : count;
  for (int i = 0; i < total; ++i) {
    LevelData level;
    LevelScore score;
    const bool ok = first > 0 ? generator.TryGenerateForCatalogue(first + i, candidates, level, score, error)
                              : generator.TryGenerate(request, 20, level, score, error);
    if (!ok) {
      err << "velmora-tool: level: " << (first > 0 ? "level " + std::to_string(first + i) + ": " : "") << error << "\n";
      return ExitBadInput;
    }
    err << "level " << (first > 0 ? first + i : i + 1) << ": " << level.stages.size() << " stage(s), " << score.planks
        << " planks, par " << score.par << ", " << score.deadEnds << " dead ends, difficulty " << score.difficulty
        << (first > 0 ? " (target " + std::to_string(LevelGenerator::TargetDifficulty(first + i)).substr(0, 5) + ")" : "")
        << "\n";
    made.push_back(std::move(level));
    // A long run keeps what it has made so far on disk.
    if (!outPath.empty() && WriteLevels(made, outPath, out, err) != ExitOk) return ExitBadInput;
  }
  return WriteLevels(made, outPath, out, err);
}

// The report's picture: three panels that share the level axis (par, dead ends on a log scale as they
// span orders of magnitude, planks); levels with more than one stage are marked under their bars.
constexpr int Width = 1600;
constexpr int Height = 1000;
constexpr float Left = 110, Right = 40, Top = 90, Gap = 40, Bottom = 70;

const Kiln::Color Background{0.97f, 0.96f, 0.93f, 1};
const Kiln::Color Ink{0.15f, 0.15f, 0.18f, 1};
const Kiln::Color GridColor{0.82f, 0.80f, 0.76f, 1};
const Kiln::Color ParColor{0.18f, 0.37f, 0.67f, 1};
const Kiln::Color DeadColor{0.84f, 0.55f, 0.26f, 1};
const Kiln::Color PlankColor{0.21f, 0.63f, 0.55f, 1};

// One level's numbers, summed up for the whole level. ReportPng fills it by position, so the order
// of the fields must match the order there.
struct Row {
  int par = 0, deadEnds = 0, planks = 0, stages = 0;
};

void Label(Kiln::Renderer& r, const std::string& text, Kiln::RectF box, float size, Kiln::HorizontalAlign align,
           const Kiln::Color& color = Ink) {
  Kiln::TextStyle style;
  style.fontSize = size;
  style.color = color;
  style.horizontalAlign = align;
  style.verticalAlign = Kiln::VerticalAlign::Middle;
  // The heading contains the file name as the user typed it, so the text stays on one line and is
  // not read as markup.
  style.wrap = false;
  style.richText = false;
  r.DrawText(text, box, style);
}

// One panel: bars per level, a few grid lines with their values, the panel's name.
void Panel(Kiln::Renderer& r, const std::vector<float>& values, float top, float height, const std::string& name,
           const Kiln::Color& color, bool logScale, const std::vector<Row>& rows) {
  const float plotWidth = Width - Left - Right;
  // Starting at 1 keeps the axis from having zero height when there are no levels or all values
  // are 0; niceMax is a divisor below.
  float maxValue = 1;
  for (float v : values) maxValue = std::max(maxValue, logScale ? std::log10(1 + v) : v);
  // Rounds the axis up to a full decade or a multiple of 5. A largest value of 1500 gives
  // log10(1501) = 3.18 and so 4 decades; on the linear scale 23 gives 25, whose five steps have
  // the whole labels 5, 10, 15, 20 and 25.
  const float niceMax = logScale ? std::ceil(maxValue) : std::ceil(maxValue / 5.0f) * 5.0f;
  const int steps = logScale ? static_cast<int>(niceMax) : 5;
  for (int i = 0; i <= steps; ++i) {
    // y grows downwards, so step 0 is the base line at the bottom of the panel.
    const float y = top + height - height * static_cast<float>(i) / static_cast<float>(steps);
    r.DrawLine({Left, y}, {Left + plotWidth, y}, 1.0f, GridColor);
    // Bars are drawn at log10(1 + v), which puts 0 on the base line. Line i therefore lies at 10^i
    // - 1; the first is labelled exactly, as 0, and the others with the round power.
    const std::string value = logScale ? std::to_string(static_cast<long long>(std::pow(10.0f, static_cast<float>(i)) - (i == 0 ? 1 : 0)))
                                       : std::to_string(static_cast<int>(niceMax * static_cast<float>(i) / static_cast<float>(steps)));
    Label(r, value, {0, y - 12, Left - 12, 24}, 18, Kiln::HorizontalAlign::Right);
  }
  // Every level gets an equal share of the width: 100 levels on 1450 pixels have 14.5 each. The
  // lower limit of 1 avoids dividing by zero for an empty file.
  const float slot = plotWidth / static_cast<float>(std::max<size_t>(1, values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    const float v = logScale ? std::log10(1 + values[i]) : values[i];
    const float h = height * v / niceMax;
    const float x = Left + slot * static_cast<float>(i);
    r.FillRect({x + slot * 0.12f, top + height - h, slot * 0.76f, h}, color);
    // `rows` and `values` are indexed together, so they must have the same length and order.
    if (rows[i].stages > 1) r.FillRect({x + slot * 0.12f, top + height + 3, slot * 0.76f, 4}, Ink);
  }
  r.DrawLine({Left, top + height}, {Left + plotWidth, top + height}, 2.0f, Ink);
  Label(r, name, {Left + 10, top - 28, plotWidth, 26}, 22, Kiln::HorizontalAlign::Left, color);
}

// Scores all levels before drawing anything, so one that cannot be scored ends the command without
// writing a PNG.
int ReportPng(const std::string& file, const std::string& png, std::ostream& out, std::ostream& err) {
  LevelDatabase levels;
  std::string error;
  if (!BoardAssets::TryLoadLevelsFile(file, levels, error)) {
    err << "velmora-tool: level: " << error << "\n";
    return 1;
  }
  std::vector<Row> rows;
  Bench bench;
  if (!bench.TryStart(error)) {
    err << "velmora-tool: level: " << error << "\n";
    return 1;
  }
  for (int l = 0; l < levels.AmountOfLevels(); ++l) {
    LevelScore score;
    if (!LevelGenerator::TryScore(bench.Rig(), *levels.GetLevel(l), score, error)) {
      err << "velmora-tool: level: level " << l + 1 << ", " << error << "\n";
      return 1;
    }
    rows.push_back({score.par, score.deadEnds, score.planks, static_cast<int>(levels.GetLevel(l)->stages.size())});
  }

  std::unique_ptr<Kiln::Renderer> r = Kiln::Renderer::CreateHeadless(Width, Height, error);
  if (r == nullptr) {
    err << "velmora-tool: level: " << error << "\n";
    return 1;
  }
  r->BeginFrame(Background);
  Label(*r, "Difficulty curve of " + file + " (" + std::to_string(rows.size()) + " levels)", {Left, 20, Width - Left - Right, 40},
        30, Kiln::HorizontalAlign::Left);
  // What the margins and the two gaps leave, in three equal parts: (1000 - 90 - 70 - 80) / 3,
  // about 253 pixels.
  const float panelHeight = (Height - Top - Bottom - 2 * Gap) / 3.0f;
  std::vector<float> par, dead, planks;
  for (const Row& row : rows) {
    par.push_back(static_cast<float>(row.par));
    dead.push_back(static_cast<float>(row.deadEnds));
    planks.push_back(static_cast<float>(row.planks));
  }
  Panel(*r, par, Top, panelHeight, "Par (moves a perfect player needs)", ParColor, false, rows);
  Panel(*r, dead, Top + panelHeight + Gap, panelHeight, "Dead ends met by the solver (log scale)", DeadColor, true, rows);
  Panel(*r, planks, Top + 2 * (panelHeight + Gap), panelHeight, "Planks (all stages)", PlankColor, false, rows);
  const float plotWidth = Width - Left - Right;
  const float slot = plotWidth / static_cast<float>(std::max<size_t>(1, rows.size()));
  // Thins out the level numbers so they do not run into each other: 100 levels are numbered in
  // tens, 45 in fives, 20 or fewer one by one.
  const int every = rows.size() > 60 ? 10 : rows.size() > 20 ? 5 : 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The first level is numbered whatever the step, so 100 levels show 1, 10, 20 and so on.
    if ((i + 1) % static_cast<size_t>(every) != 0 && i != 0) continue;
    // The box is 40 wide and starts 20 left of the slot's middle, which centres the number under
    // its bar.
    Label(*r, std::to_string(i + 1), {Left + slot * static_cast<float>(i) - 20 + slot / 2, Height - Bottom + 8, 40, 24}, 18,
          Kiln::HorizontalAlign::Center);
  }
  Label(*r, "level  (a dark mark under a bar: more than one stage)", {Left, Height - 36, plotWidth, 28}, 20,
        Kiln::HorizontalAlign::Center);
  r->EndFrame();
  // Saving comes after EndFrame, when the picture is complete.
  if (!r->SavePng(png, error)) {
    err << "velmora-tool: level: " << error << "\n";
    return 1;
  }
  out << "wrote " << png << ": " << rows.size() << " levels\n";
  return 0;
}

}  // namespace

// Asking for help is a success and prints to `out`; giving no command prints the same text to
// `err` and counts as a usage error.
int RunLevelTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? err : out) << Usage;
    return args.empty() ? ExitUsage : ExitOk;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "validate") {
    if (rest.empty()) return UsageError(err, "validate takes one or more FILEs");
    return Validate(rest, out, err);
  }
  if (command == "solve") {
    int level = 0;
    // The form is fixed: FILE first, then --level N. Without it `level` stays 0, which Solve takes
    // as all levels, hence the refusal of 0 as a number.
    if (rest.size() == 3 && rest[1] == "--level") {
      if (!ParseInt(rest[2], level) || level < 1) return UsageError(err, "--level takes a level number from 1");
    } else if (rest.size() != 1) {
      return UsageError(err, "solve takes FILE [--level N]");
    }
    return Solve(rest[0], level, out, err);
  }
  if (command == "generate") return Generate(rest, out, err);
  if (command == "report") {
    if (rest.size() != 3 || rest[1] != "--png") return UsageError(err, "report takes FILE --png OUT");
    return ReportPng(rest[0], rest[2], out, err);
  }
  return UsageError(err, "unknown level command " + command);
}

}  // namespace Velmora
