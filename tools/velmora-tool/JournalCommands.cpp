// velmora-tool journal dump FILE: every entry of an operation journal (the backup when the main file cannot
// be read or parsed). Transaction keys are shown as short hashes only.

#include "VelmoraTool.h"

#include <ostream>

#include "Base/HostAtomicFile.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostJournal.h"

namespace Velmora::Tool {
namespace {

int JournalDump(const std::string& path, Io& io) {
  if (RefuseDirectory(path, Sdk::HostJournal::DefaultFileName, io)) return ExitBadInput;
  Sdk::Bytes bytes;
  std::string mainError;
  Sdk::HostJournalData data;
  bool usedBackup = false;
  if (!Sdk::HostAtomicFile::TryRead(path, bytes, mainError) || !Sdk::HostJournal::TryParseJournal(bytes, data, mainError)) {
    Sdk::Bytes backup;
    std::string backupError;
    if (!Sdk::HostAtomicFile::TryRead(Sdk::HostAtomicFile::BackupPath(path), backup, backupError) ||
        !Sdk::HostJournal::TryParseJournal(backup, data, backupError)) {
      io.err << "velmora-tool: journal " << path << " is unreadable: " << mainError << " (backup: " << backupError << ")\n";
      return ExitBadInput;
    }
    usedBackup = true;
  }
  io.out << "file: " << (usedBackup ? Sdk::HostAtomicFile::BackupPath(path) + " (main file: " + mainError + ")" : path) << "\n";
  io.out << "version: " << data.version << "\n";
  io.out << "entries: " << data.entries.size() << "\n";
  for (const Sdk::HostJournalEntryPtr& e : data.entries) {
    io.out << "- kind=" << e->kind << " id=" << e->id << " state=" << e->state << " account=" << e->accountHash
        << " generation=" << e->generation << " createdAt=" << e->createdAt << " updatedAt=" << e->updatedAt;
    if (!e->productId.empty()) io.out << " product=" << e->productId;
    if (!e->rewardsJson.empty()) io.out << " rewards=" << e->rewardsJson;
    if (!e->transactionKey.empty()) io.out << " txn=" << Sdk::AccountScope::ShortHash(e->transactionKey);
    if (!e->rewardJson.empty()) io.out << " reward=" << e->rewardJson;
    if (!e->codeHash.empty()) io.out << " code=" << e->codeHash;
    if (e->kind != "purchase") io.out << " toastShown=" << (e->toastShown ? "true" : "false");
    io.out << "\n";
  }
  return ExitOk;
}

int Run(const std::vector<std::string>& args, Io& io) {
  if (int usage = ExpectOneOperand(args, "dump", "FILE", io); usage != ExitOk) return usage;
  return JournalDump(args[2], io);
}

}  // namespace

extern const CommandGroup JournalCommands{
    "journal", "  journal dump FILE   print every entry of an operation journal (falls back to FILE.bak)\n", &Run};

}  // namespace Velmora::Tool
