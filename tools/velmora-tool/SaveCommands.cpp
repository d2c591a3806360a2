// velmora-tool save dump FILE: every container of a save file, named where the game's names are known, with
// the host state record spelled out; the backup when the main file is unreadable.

#include "VelmoraTool.h"

#include <exception>
#include <map>
#include <ostream>

#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Base/KeyBlob.h"
#include "Base/RecordJson.h"
#include "Engine/Errors.h"
#include "Save/GlobalSave.h"
#include "Save/SaveKeyHash.h"
#include "Save/Serializer.h"
#include "Sdk/Host/HostSdkSave.h"

namespace Velmora::Tool {
namespace {

// The unique names the game stores containers under, by hash.
const std::map<int32_t, std::string>& KnownNames() {
  static const std::map<int32_t, std::string> names = [] {
    // "CurrencyProduct_" and "TimerProduct_" records are named after authored ids; only the timer's default
    // id is known here.
    std::vector<std::string> list = {"level", "Lives", "currency:0", "haptic", Sdk::HostSdkSave::SaveKey, "audio",
                                     "Skin Controller Save", "TimerProduct_uniqueTimerSaveID"};
    for (const char* pu : {"DestroyPlank", "AddExtraHole", "RemoveScrew", "Timer"}) {
      list.push_back(std::string("powerUp_") + pu);
    }
    for (const char* id : {"None", "FirstLevel", "PURemovePlank", "PUExtraHole", "PURemoveScrew", "PUTimer"}) {
      list.push_back(std::string("TUTORIAL:") + id);
    }
    std::map<int32_t, std::string> byHash;
    for (const std::string& name : list) byHash.emplace(SaveKeyHash(name), name);
    return byHash;
  }();
  return names;
}

std::string DescribeSet(const std::string& blob, int32_t storedCount) {
  try {
    size_t keys = Sdk::KeyBlob::Decode(blob).size();
    return std::to_string(keys) + " keys (stored count " + std::to_string(storedCount) + ")";
  } catch (const std::exception& failure) {
    return std::string("corrupt blob: ") + Kiln::ErrorTypeName(failure) + " (stored count " +
           std::to_string(storedCount) + ")";
  }
}

void DumpHostState(const std::string& json, std::ostream& out) {
  Sdk::HostSdkSave state;
  std::string error;
  if (!Sdk::RecordJson::TryOverwrite(json, state, error)) {
    out << "  host state: unreadable: " << error << "\n";
    return;
  }
  out << "  host state: schema " << state.schemaVersion << ", purchases "
      << DescribeSet(state.processedPurchasesBlob, state.processedPurchasesCount) << ", redeems "
      << DescribeSet(state.processedRedeemsBlob, state.processedRedeemsCount) << ", layout-1 keys "
      << (state.processedPurchases ? state.processedPurchases->size() : 0) << "/"
      << (state.processedRedeems ? state.processedRedeems->size() : 0) << ", walletUpdatedAt "
      << state.walletUpdatedAt << ", lastCommitAt " << state.lastCommitAt << "\n";
}

bool TryLoadSave(const std::string& path, GlobalSave& save, std::string& error) {
  Sdk::Bytes bytes;
  if (!Sdk::HostAtomicFile::TryRead(path, bytes, error)) return false;
  return Serializer::TryDeserializeBytes(bytes, save, error);
}

int SaveDump(const std::string& path, Io& io) {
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
  for (const ContainerPtr& container : containers) {
    auto known = KnownNames().find(container->hash);
    io.out << container->hash << " " << (known != KnownNames().end() ? known->second : "?") << " " << container->json
        << "\n";
    if (known != KnownNames().end() && known->second == Sdk::HostSdkSave::SaveKey) DumpHostState(container->json, io.out);
  }
  return ExitOk;
}

int Run(const std::vector<std::string>& args, Io& io) {
  if (int usage = ExpectOneOperand(args, "dump", "FILE", io); usage != ExitOk) return usage;
  return SaveDump(args[2], io);
}

}  // namespace

extern const CommandGroup SaveCommands{
    "save", "  save dump FILE      print every container of a save file (falls back to FILE.bak)\n", &Run};

}  // namespace Velmora::Tool
