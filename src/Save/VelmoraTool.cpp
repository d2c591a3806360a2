/*
 * Runs one diagnostic command per call on the arguments and streams passed in and returns an exit
 * code. RunVelmoraTool wraps RunCommand, which checks the command words and their count before
 * handing over to a command function. In the commands implemented here, results go to out and
 * failures to err, except that a save dump reports a backup in use or an unreadable host state
 * within its normal output. Save files are opened at the path given, without Serializer's data
 * directory, but go through Serializer's own decoder.
 */
#include "Save/VelmoraTool.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

#include "Engine/Errors.h"
#include "Save/SaveFileCodec.h"
#include "Save/SaveKeyHash.h"
#include "Save/Serializer.h"
#include "Base/HostAtomicFile.h"
#include "Sdk/Commerce/CommerceTool.h"
#include "Sdk/Host/HostSdkSave.h"
#include "Base/JsonX.h"
#include "Base/KeyBlob.h"
#include "Base/MiniJson.h"
#include "Base/RecordJson.h"

namespace Velmora {
namespace {

constexpr const char* Usage =
    "usage: velmora-tool COMMAND\n"
    "  hash TEXT           print the save key hash of TEXT\n"
    "  json canon FILE|-   print the canonical form of a JSON file (- reads standard input)\n"
    "  save dump FILE      print every container of a save file (falls back to FILE.bak)\n"
    "  blob decode TEXT    print the keys of a processed-key blob, one per line\n"
    "  journal dump FILE   print every entry of an operation journal (falls back to FILE.bak)\n"
    "  catalog check FILE  check a store catalog file (cache, server answer or shipped fallback)\n"
    "  --help              print this help\n";

// 0 also covers a save shown from its backup; 1 means the input could not be read or decoded; 2
// means the command line was wrong.
constexpr int ExitOk = 0;
constexpr int ExitBadInput = 1;
constexpr int ExitUsage = 2;

int UsageError(std::ostream& err, const std::string& message) {
  err << "velmora-tool: " << message << " (see --help)\n";
  return ExitUsage;
}

// The unique names the game stores containers under, by hash.
const std::map<int32_t, std::string>& KnownNames() {
  // Built on the first call and kept, so the per-container lookup in SaveDump does not hash the
  // names again.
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
    // emplace keeps the first name if two ever hash alike, so list order decides which one is
    // shown.
    for (const std::string& name : list) byHash.emplace(SaveKeyHash(name), name);
    return byHash;
  }();
  return names;
}

// Decodes the blob to count its keys and prints the stored count beside it, so a mismatch shows,
// as in "11 keys (stored count 12)". A corrupt blob becomes text rather than an exception, which
// keeps the rest of the dump going.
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
    // The exit code stays unchanged: the container's raw json is already printed and the remaining
    // containers still follow.
    out << "  host state: unreadable: " << error << "\n";
    return;
  }
  // A missing layout-1 set prints as 0, the same as an empty one.
  out << "  host state: schema " << state.schemaVersion << ", purchases "
      << DescribeSet(state.processedPurchasesBlob, state.processedPurchasesCount) << ", redeems "
      << DescribeSet(state.processedRedeemsBlob, state.processedRedeemsCount) << ", layout-1 keys "
      << (state.processedPurchases ? state.processedPurchases->size() : 0) << "/"
      << (state.processedRedeems ? state.processedRedeems->size() : 0) << ", walletUpdatedAt "
      << state.walletUpdatedAt << ", lastCommitAt " << state.lastCommitAt << "\n";
}

// A read failure and a decode failure both end up in error, so SaveDump treats them alike and
// tries the backup.
bool TryLoadSave(const std::string& path, GlobalSave& save, std::string& error) {
  Sdk::Bytes bytes;
  if (!Sdk::HostAtomicFile::TryRead(path, bytes, error)) return false;
  return Serializer::TryDeserializeBytes(bytes, save, error);
}

int SaveDump(const std::string& path, std::ostream& out, std::ostream& err) {
  GlobalSave save;
  std::string mainError;
  std::string source = path;
  if (!TryLoadSave(path, save, mainError)) {
    std::string backup = Sdk::HostAtomicFile::BackupPath(path);
    std::string backupError;
    if (!TryLoadSave(backup, save, backupError)) {
      err << "velmora-tool: " << path << " is unreadable: " << mainError << " / backup is unreadable: " << backupError
          << "\n";
      return ExitBadInput;
    }
    // This goes to out, ahead of the listing, so captured output records that the data came from
    // the backup.
    out << "main file is unreadable (" << mainError << "); showing the backup " << backup << "\n";
    source = backup;
  }
  std::vector<ContainerPtr> containers = save.SavedContainers();
  out << "save " << source << ": " << containers.size() << " containers, game time "
      << Sdk::JsonX::FormatFloat(save.StoredGameTime()) << " s, last exit ticks " << save.LastExitTicks() << "\n";
  for (const ContainerPtr& container : containers) {
    // A hash with no known name prints as ?, for example a currency product keyed by an authored
    // id.
    auto known = KnownNames().find(container->hash);
    out << container->hash << " " << (known != KnownNames().end() ? known->second : "?") << " " << container->json
        << "\n";
    // The host state container gets a second, indented line, because its key sets are blobs that
    // the json line does not make readable.
    if (known != KnownNames().end() && known->second == Sdk::HostSdkSave::SaveKey) DumpHostState(container->json, out);
  }
  return ExitOk;
}

int JsonCanon(const std::string& source, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string text;
  if (source == "-") {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    // The atomic file reader never raises and reports a directory or a missing file as "file not found".
    Sdk::Bytes bytes;
    std::string readError;
    if (!Sdk::HostAtomicFile::TryRead(source, bytes, readError)) {
      err << "velmora-tool: cannot read " << source << ": " << readError << "\n";
      return ExitBadInput;
    }
    text.assign(bytes.begin(), bytes.end());
  }
  Sdk::JsonValue value;
  std::string error;
  if (!Sdk::MiniJson::TryParse(std::string_view(text), value, error)) {
    err << error << "\n";
    return ExitBadInput;
  }
  out << Sdk::JsonX::Canonicalize(value) << "\n";
  return ExitOk;
}

int BlobDecode(const std::string& blob, std::ostream& out, std::ostream& err) {
  Sdk::KeySet keys;
  try {
    keys = Sdk::KeyBlob::Decode(blob);
  } catch (const std::exception& failure) {
    err << "velmora-tool: processed key blob is corrupted: " << Kiln::DescribeError(failure) << "\n";
    return ExitBadInput;
  }
  // Copied out and sorted so the order does not depend on KeySet. The comparison is by byte, so
  // "B" comes before "a".
  std::vector<std::string> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& key : sorted) out << key << "\n";
  return ExitOk;
}

int RunCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // No arguments is a usage error, printed to err with code 2; asking for help prints the same
  // text to out with 0.
  if (args.empty()) {
    err << Usage;
    return ExitUsage;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << Usage;
    return ExitOk;
  }
  // Counts include the command words: hash TEXT is 2, save dump FILE is 3.
  auto expect = [&](size_t count) { return args.size() == count; };
  if (command == "hash") {
    if (!expect(2)) return UsageError(err, "hash takes one TEXT");
    out << SaveKeyHash(args[1]) << "\n";
    return ExitOk;
  }
  if (command == "json") {
    // The size test must come first, since args[1] does not exist for a bare json. That case
    // reports an unknown command, while json canon without a file passes here and fails the count
    // below.
    if (args.size() < 2 || args[1] != "canon") return UsageError(err, "unknown json command");
    if (!expect(3)) return UsageError(err, "json canon takes one FILE or -");
    return JsonCanon(args[2], in, out, err);
  }
  if (command == "save") {
    if (args.size() < 2 || args[1] != "dump") return UsageError(err, "unknown save command");
    if (!expect(3)) return UsageError(err, "save dump takes one FILE");
    return SaveDump(args[2], out, err);
  }
  if (command == "blob") {
    if (args.size() < 2 || args[1] != "decode") return UsageError(err, "unknown blob command");
    if (!expect(3)) return UsageError(err, "blob decode takes one TEXT");
    return BlobDecode(args[2], out, err);
  }
  if (command == "journal") {
    if (args.size() < 2 || args[1] != "dump") return UsageError(err, "unknown journal command");
    if (!expect(3)) return UsageError(err, "journal dump takes one FILE");
    return Sdk::JournalDump(args[2], out, err);
  }
  if (command == "catalog") {
    if (args.size() < 2 || args[1] != "check") return UsageError(err, "unknown catalog command");
    if (!expect(3)) return UsageError(err, "catalog check takes one FILE");
    return Sdk::CatalogCheck(args[2], out, err);
  }
  return UsageError(err, "unknown command \"" + command + "\"");
}

}  // namespace

int RunVelmoraTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // A failure nobody expected (an unreadable standard input, memory) is bad input, never a crash.
  try {
    return RunCommand(args, in, out, err);
  } catch (const std::exception& failure) {
    err << "velmora-tool: " << Kiln::DescribeError(failure) << "\n";
  } catch (...) {
    err << "velmora-tool: unknown failure\n";
  }
  // Both handlers fall through to here, so an exception gives exit code 1, not the 2 used for
  // usage errors.
  return ExitBadInput;
}

}  // namespace Velmora
