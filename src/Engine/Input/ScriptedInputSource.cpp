#include "Engine/Input/ScriptedInputSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Input/IWorldToScreen.h"
#include "Engine/Input/Input.h"
#include "Engine/Log.h"

namespace Kiln {
namespace {

// The longest wait a script can ask for, in frames (millennia at 60 a second). Longer waits are cut to it so
// the frame count stays a valid integer: a huge number in a script must wait, not overflow into no wait.
constexpr double MaxWaitFrames = 1e15;

// The whole word must be a number: strtod stops at the first character it can't use, so "12px"
// fails the end check. Infinities, NaN and overflows such as 1e400 are refused too. A refused word
// may still have changed out.
bool ParseNumber(const std::string& word, double& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  return end != nullptr && *end == '\0' && std::isfinite(out);
}

}  // namespace

bool ScriptedInputSource::TryParse(const std::string& text, std::vector<Command>& commands, std::string& error) {
  std::vector<Command> parsed;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '#') continue;
    auto fail = [&](const std::string& reason) {
      error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    };
    Command c;
    c.line = lineNumber;
    const std::string& op = w[0];
    auto numbers = [&](size_t minCount, size_t maxCount, double* out) {
      if (w.size() - 1 < minCount || w.size() - 1 > maxCount) return false;
      for (size_t i = 1; i < w.size(); ++i) {
        if (!ParseNumber(w[i], out[i - 1])) return false;
      }
      return true;
    };
    double v[3] = {0, 0, 0};
    if (op == "tap" || op == "press" || op == "release" || op == "move") {
      if (!numbers(2, 2, v)) return fail("\"" + op + "\" needs X Y in pixels");
      c.kind = op == "tap" ? Command::Kind::Tap
               : op == "press" ? Command::Kind::Press
               : op == "release" ? Command::Kind::Release
                                 : Command::Kind::Move;
      c.position = {static_cast<float>(v[0]), static_cast<float>(v[1]), 0};
    } else if (op == "tapworld") {
      if (!numbers(2, 3, v)) return fail("\"tapworld\" needs X Y [Z] in world units");
      c.kind = Command::Kind::TapWorld;
      c.position = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    } else if (op == "wheel") {
      if (!numbers(1, 1, v) || v[0] == 0) return fail("\"wheel\" needs a number of notches other than 0");
      c.kind = Command::Kind::Wheel;
      c.amount = v[0];
    } else if (op == "wait") {
      if (!numbers(1, 1, v) || v[0] < 0 || v[0] != std::floor(v[0])) return fail("\"wait\" needs a whole number of frames >= 0");
      c.kind = Command::Kind::Wait;
      c.amount = v[0];
    } else if (op == "waitsec") {
      if (!numbers(1, 1, v) || v[0] < 0) return fail("\"waitsec\" needs seconds >= 0");
      c.kind = Command::Kind::WaitSeconds;
      c.amount = v[0];
    } else if (op == "screenshot") {
      if (w.size() != 2) return fail("\"screenshot\" needs one file name without spaces");
      c.kind = Command::Kind::Screenshot;
      c.path = w[1];
    } else if (op == "focus") {
      if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("\"focus\" needs on or off");
      c.kind = Command::Kind::Focus;
      c.flag = w[1] == "on";
    } else if (op == "type") {
      const size_t start = line.find_first_not_of(" \t", line.find(op) + op.size());
      const size_t end = line.find_last_not_of(" \t");
      if (start == std::string::npos) return fail("\"type\" needs the text to type");
      c.kind = Command::Kind::Type;
      c.path = line.substr(start, end - start + 1);
    } else if (op == "pause" || op == "resume" || op == "quit" || op == "back") {
      if (w.size() != 1) return fail("\"" + op + "\" takes no arguments");
      c.kind = op == "pause"    ? Command::Kind::Pause
               : op == "resume" ? Command::Kind::Resume
               : op == "back"   ? Command::Kind::Back
                                : Command::Kind::Quit;
    } else {
      return fail("unknown command \"" + op + "\"");
    }
    parsed.push_back(std::move(c));
  }
  commands = std::move(parsed);
  return true;
}

bool ScriptedInputSource::TryLoadFile(const std::string& path, std::vector<Command>& commands, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // A directory opens like a file and reads as empty: it would pass for a script with nothing in it.
  if (!in || std::filesystem::is_directory(path, ec)) {
    error = "cannot open script \"" + path + "\"" + (in ? ": it is a directory" : "");
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string parseError;
  if (!TryParse(buffer.str(), commands, parseError)) {
    error = path + ": " + parseError;
    return false;
  }
  return true;
}

// A zero, negative or NaN delta falls back to 1/60, since Poll divides by it to turn seconds into
// frames.
ScriptedInputSource::ScriptedInputSource(std::vector<Command> script, float frameDeltaSeconds)
    : commands(std::move(script)), frameDelta(frameDeltaSeconds > 0 ? frameDeltaSeconds : 1.0f / 60.0f) {}

// Works in the middle of playback because the place is kept as an index, which survives the vector
// growing. Appending to a finished script makes it unfinished again.
void ScriptedInputSource::Append(const std::vector<Command>& more) {
  commands.insert(commands.end(), more.begin(), more.end());
}

// A tap as the last command keeps the source unfinished until the next Poll has delivered its
// release.
bool ScriptedInputSource::IsFinished() const {
  return next >= commands.size() && framesToWait <= 0 && !pendingRelease;
}

void ScriptedInputSource::Poll(std::vector<PlatformEvent>& out) {
  if (pendingRelease) {
    PlatformEvent up;
    up.kind = PlatformEvent::Kind::PointerUp;
    up.position = *pendingRelease;
    out.push_back(up);
    pendingRelease.reset();
  }
  if (framesToWait > 0) {
    --framesToWait;
    return;
  }
  while (next < commands.size()) {
    const Command& c = commands[next++];
    PlatformEvent e;
    switch (c.kind) {
      case Command::Kind::Tap:
      case Command::Kind::TapWorld: {
        Vector2 screen = c.position.XY();
        if (c.kind == Command::Kind::TapWorld) {
          const IWorldToScreen* camera = Input::WorldToScreen();
          if (camera == nullptr) {
            Log::Error("[Kiln] script line " + std::to_string(c.line) + ": tapworld needs a camera; tap skipped");
            continue;
          }
          screen = camera->WorldToScreen(c.position);
        }
        e.kind = PlatformEvent::Kind::PointerDown;
        e.position = screen;
        out.push_back(e);
        pendingRelease = screen;
        return;  // the release comes with the next frame
      }
      case Command::Kind::Press:
      case Command::Kind::Release:
      case Command::Kind::Move:
        e.kind = c.kind == Command::Kind::Press     ? PlatformEvent::Kind::PointerDown
                 : c.kind == Command::Kind::Release ? PlatformEvent::Kind::PointerUp
                                                    : PlatformEvent::Kind::PointerMove;
        e.position = c.position.XY();
        out.push_back(e);
        break;
      case Command::Kind::Wait:
      case Command::Kind::WaitSeconds: {
        double wanted = c.kind == Command::Kind::Wait ? c.amount : std::ceil(c.amount / frameDelta - 1e-6);
        long long frames = static_cast<long long>(std::min(wanted, MaxWaitFrames));
        if (frames <= 0) break;
        framesToWait = frames - 1;  // this frame is the first of them
        return;
      }
      case Command::Kind::Wheel:
        e.kind = PlatformEvent::Kind::Wheel;
        e.amount = static_cast<float>(c.amount);
        out.push_back(e);
        break;
      case Command::Kind::Screenshot:
        e.kind = PlatformEvent::Kind::Screenshot;
        e.path = c.path;
        out.push_back(e);
        break;
      case Command::Kind::Back:
        e.kind = PlatformEvent::Kind::Back;
        out.push_back(e);
        break;
      case Command::Kind::Type:
        e.kind = PlatformEvent::Kind::Text;
        e.text = c.path;
        out.push_back(e);
        break;
      case Command::Kind::Focus:
        e.kind = PlatformEvent::Kind::Focus;
        e.flag = c.flag;
        out.push_back(e);
        break;
      case Command::Kind::Pause:
      case Command::Kind::Resume:
        e.kind = PlatformEvent::Kind::Pause;
        e.flag = c.kind == Command::Kind::Pause;
        out.push_back(e);
        break;
      case Command::Kind::Quit:
        e.kind = PlatformEvent::Kind::Quit;
        out.push_back(e);
        break;
    }
  }
}

}  // namespace Kiln
