// velmora-tool level ...: validate, solve, generate and report on level files (the logic is the game
// library's LevelTool, which its tests drive directly).

#include "VelmoraTool.h"

#include "Game/LevelTool.h"

namespace Velmora::Tool {
namespace {

int Run(const std::vector<std::string>& args, Io& io) {
  return RunLevelTool(std::vector<std::string>(args.begin() + 1, args.end()), io.out, io.err);
}

}  // namespace

extern const CommandGroup LevelCommands{
    "level", "  level ...           validate, solve, generate and report on level files (level --help)\n", &Run};

}  // namespace Velmora::Tool
