/*
 * Turns a journal or catalog file into a readable report for a command line, with the report on
 * one stream and a one-line reason for failure on the other. Both commands load raw bytes, parse
 * them and print only after parsing has succeeded, so bad input produces no partial report. The
 * dump does its own reading because an unusable main file is not yet an error there.
 */
#include "Sdk/Commerce/CommerceTool.h"

#include "Base/HostAtomicFile.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Sdk/Commerce/StoreCatalogParser.h"
#include "Sdk/Host/AccountScope.h"
#include "Sdk/Host/HostJournal.h"

namespace Velmora::Sdk {

namespace {

constexpr int ExitOk = 0;
constexpr int ExitBadInput = 1;

bool ReadFile(const std::string& path, Bytes& bytes, std::ostream& err) {
  std::string error;
  if (HostAtomicFile::TryRead(path, bytes, error)) return true;
  err << "velmora-tool: cannot read " << path << ": " << error << "\n";
  return false;
}

}  // namespace

int JournalDump(const std::string& path, std::ostream& out, std::ostream& err) {
  Bytes bytes;
  std::string mainError;
  HostJournalData data;
  bool usedBackup = false;
  // mainError keeps the reason from whichever step failed, reading or parsing, and is printed even
  // when the backup then succeeds.
  if (!HostAtomicFile::TryRead(path, bytes, mainError) || !HostJournal::TryParseJournal(bytes, data, mainError)) {
    Bytes backup;
    std::string backupError;
    if (!HostAtomicFile::TryRead(HostAtomicFile::BackupPath(path), backup, backupError) ||
        !HostJournal::TryParseJournal(backup, data, backupError)) {
      err << "velmora-tool: journal is unreadable: " << mainError << " (backup: " << backupError << ")\n";
      return ExitBadInput;
    }
    usedBackup = true;
  }
  out << "file: " << (usedBackup ? HostAtomicFile::BackupPath(path) + " (main file: " + mainError + ")" : path) << "\n";
  out << "version: " << data.version << "\n";
  out << "entries: " << data.entries.size() << "\n";
  for (const HostJournalEntryPtr& e : data.entries) {
    out << "- kind=" << e->kind << " id=" << e->id << " state=" << e->state << " account=" << e->accountHash
        << " generation=" << e->generation << " createdAt=" << e->createdAt << " updatedAt=" << e->updatedAt;
    if (!e->productId.empty()) out << " product=" << e->productId;
    if (!e->rewardsJson.empty()) out << " rewards=" << e->rewardsJson;
    // PurchaseService logs kept orders with the same short hash, so a line here can be matched to
    // a log line without showing the key.
    if (!e->transactionKey.empty()) out << " txn=" << AccountScope::ShortHash(e->transactionKey);
    if (!e->rewardJson.empty()) out << " reward=" << e->rewardJson;
    if (!e->codeHash.empty()) out << " code=" << e->codeHash;
    if (e->kind != "purchase") out << " toastShown=" << (e->toastShown ? "true" : "false");
    out << "\n";
  }
  return ExitOk;
}

int CatalogCheck(const std::string& path, std::ostream& out, std::ostream& err) {
  Bytes bytes;
  if (!ReadFile(path, bytes, err)) return ExitBadInput;
  JsonValue root;
  std::string error;
  if (!MiniJson::TryParse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), root, error)) {
    err << "velmora-tool: not JSON: " << error << "\n";
    return ExitBadInput;
  }
  const JsonValue* data = &root;
  const char* form = "fallback file";
  // The envelope is tested before the revision because its catalog sits one level down:
  // {"httpStatus":200,"data":{...}} passes the inner object to the parser, while
  // {"revision":7,...} passes the root itself.
  if (JsonX::Has(&root, "httpStatus") || JsonX::Has(&root, "error_code")) {
    data = JsonX::Get(&root, "data");
    form = "server answer";
  } else if (JsonX::Has(&root, "revision")) {
    form = "cache or server data";
  }
  StoreCatalog catalog;
  // The first letter of form decides: "fallback file" starts with f and needs no revision, while
  // "server answer" and "cache or server data" do. Renaming a form, or adding one that starts with
  // f, changes this rule.
  const bool requireRevision = form[0] != 'f';
  if (!StoreCatalogParser::TryParse(data, requireRevision, catalog, error)) {
    err << "velmora-tool: catalog rejected (" << form << "): " << error << "\n";
    return ExitBadInput;
  }
  out << "ok: " << form << ", revision " << catalog.Revision << ", " << catalog.Offers.size() << " offers\n";
  for (const StoreOffer& offer : catalog.Offers) {
    out << "- " << offer.ProductId << " price=" << offer.DisplayPrice() << " layout=" << offer.Layout
        << " rewards=" << offer.RewardsJson << (offer.Enabled ? "" : " disabled");
    if (offer.Description) out << " description=\"" << *offer.Description << "\"";
    out << "\n";
  }
  return ExitOk;
}

}  // namespace Velmora::Sdk
