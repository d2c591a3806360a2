// The command groups of velmora-tool, in the order --help lists them. A new group: its own file defining a
// CommandGroup, declared and listed here.

#include "VelmoraTool.h"

namespace Velmora::Tool {

extern const CommandGroup HashCommands;
extern const CommandGroup JsonCommands;
extern const CommandGroup SaveCommands;
extern const CommandGroup BlobCommands;
extern const CommandGroup JournalCommands;
extern const CommandGroup CatalogCommands;
extern const CommandGroup SnapshotCommands;
extern const CommandGroup LevelCommands;

const std::vector<CommandGroup>& CommandGroups() {
  static const std::vector<CommandGroup> groups = {
      HashCommands, JsonCommands, SaveCommands, BlobCommands, JournalCommands, CatalogCommands, SnapshotCommands, LevelCommands,
  };
  return groups;
}

}  // namespace Velmora::Tool
