// velmora-tool save dump FILE: every container of a save file, named where the game's names are known, with
// the host state record spelled out; the backup when the main file is unreadable.

#include "VelmoraTool.h"
#include "SaveNames.h"

#include <ostream>

#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Save/GlobalSave.h"
#include "Save/SaveController.h"
#include "Save/Serializer.h"

namespace Velmora::Tool {
namespace {

// Reading and decoding share one error text; the first step to fail sets it and ends the attempt.
bool TryLoadSave(const std::string& path, GlobalSave& save, std::string& error) {
  Sdk::Bytes bytes;
  if (!Sdk::HostAtomicFile::TryRead(path, bytes, error)) return false;
  return Serializer::TryDeserializeBytes(bytes, save, error);
}

int SaveDump(const std::string& path, Io& io) {
  if (RefuseDirectory(path, SaveController::SAVE_FILE_NAME, io)) return ExitBadInput;
  GlobalSave save;
  std::string mainError;
  std::string source = path;
  if (!TryLoadSave(path, save, mainError)) {
    std::string backup = Sdk::HostAtomicFile::BackupPath(path);
    std::string backupError;
    if (!TryLoadSave(backup, save, backupError)) {
      io.err << "velmora-tool: " << path << " is unreadable: " << mainError << " / backup is unreadable: " << backupError
          << "\n";
      return ExitBadInput;
    }
    io.out << "main file is unreadable (" << mainError << "); showing the backup " << backup << "\n";
    source = backup;
  }
  std::vector<ContainerPtr> containers = save.SavedContainers();
  io.out << "save " << source << ": " << containers.size() << " containers, game time "
      << Sdk::JsonX::FormatFloat(save.StoredGameTime()) << " s, last exit ticks " << save.LastExitTicks() << "\n";
  for (const ContainerPtr& container : containers) PrintContainer(container->hash, container->json, io.out);
  return ExitOk;
}

int Run(const std::vector<std::string>& args, Io& io) {
  // After this check args has exactly three elements, which makes args[2] valid.
  if (int usage = ExpectOneOperand(args, "dump", "FILE", io); usage != ExitOk) return usage;
  return SaveDump(args[2], io);
}

}  // namespace

extern const CommandGroup SaveCommands{
    "save", "  save dump FILE      print every container of a save file (falls back to FILE.bak)\n", &Run};

}  // namespace Velmora::Tool
