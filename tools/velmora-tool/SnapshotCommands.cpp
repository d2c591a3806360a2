// velmora-tool snapshot dump FILE|- and snapshot check FILE: a cloud snapshot as the game reads it — the
// layout it came in, its containers (named where the game's names are known, the host state spelled out),
// its size as the game would send it against the limit — or the exact text the game refuses it with. FILE may
// also be a cloud copy from the host SDK stand-in's cloud folder.

#include "VelmoraTool.h"
#include "SaveNames.h"

#include <exception>
#include <ostream>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Sdk/Host/HostSaveDocument.h"

namespace Velmora::Tool {
namespace {

// The layout the text was written in (the document itself is always schema 2 once read).
std::string LayoutOf(const std::string& text) {
  const Sdk::JsonValue root = Sdk::MiniJson::Parse(text);
  int32_t version = 1;
  const bool hasVersion = Sdk::JsonX::TryGetInt(Sdk::JsonX::Get(&root, "schemaVersion"), version);
  const bool saves = Sdk::JsonX::AsArray(Sdk::JsonX::Get(&root, "saves")) != nullptr;
  std::string layout = "schema " + std::to_string(hasVersion ? version : 1);
  layout += saves ? " (saves)" : " (raw save layout: saveObjects)";
  return layout;
}

// A file of the host SDK stand-in's cloud folder wraps the snapshot text with its account, revision and
// upload: such a file is read as the snapshot it holds, after a line saying whose copy it is. A snapshot
// itself never has a root "snapshot" text (its members are schemaVersion, gameTime, lastExitTicks, saves or
// the raw layout's), so nothing the game reads is mistaken for one.
void UnwrapCloudCopy(std::string& text, Io& io) {
  Sdk::JsonValue root;
  std::string error;
  if (!Sdk::MiniJson::TryParse(std::string_view(text), root, error) || !root.IsObject()) return;
  const Sdk::JsonValue* snapshot = root.Find("snapshot");
  const Sdk::JsonValue* revision = root.Find("revision");
  if (snapshot == nullptr || !snapshot->IsString() || revision == nullptr || !revision->IsInt()) return;
  for (const char* member : {"schemaVersion", "saves", "saveObjects"}) {
    if (root.Find(member) != nullptr) return;
  }
  auto textOf = [&](const char* member) {
    const Sdk::JsonValue* value = root.Find(member);
    return value != nullptr && value->IsString() ? value->StringValue() : std::string("?");
  };
  const Sdk::JsonValue* savedAt = root.Find("savedAtUnixMs");
  io.out << "cloud copy of account " << textOf("userId") << ", revision " << revision->IntValue() << ", uploaded by device "
         << textOf("deviceId") << " at unix ms " << (savedAt != nullptr && savedAt->IsInt() ? std::to_string(savedAt->IntValue()) : "?")
         << " (" << textOf("reason") << "); the snapshot it holds:\n";
  text = snapshot->StringValue();
}

// Reads the document; false after writing the game's refusal text.
bool TryRead(const std::string& source, Io& io, std::string& text, Sdk::HostSaveDocument& document) {
  if (!ReadSource(source, io, text)) return false;
  UnwrapCloudCopy(text, io);
  try {
    document = Sdk::HostSaveDocument::FromJson(text);
    return true;
  } catch (const std::exception& failure) {
    io.err << "velmora-tool: snapshot refused: " << failure.what() << "\n";
    return false;
  }
}

void Summary(const std::string& text, const Sdk::HostSaveDocument& document, std::ostream& out) {
  out << LayoutOf(text) << ", " << document.Containers.size() << " containers, " << document.Schema2Bytes() << " of "
      << Sdk::HostSaveDocument::MaxSnapshotBytes << " bytes as schema 2, game time "
      << Sdk::JsonX::FormatFloat(document.GameTime) << " s, last exit ticks " << document.LastExitTicks << "\n";
}

int Dump(const std::string& source, Io& io) {
  std::string text;
  Sdk::HostSaveDocument document;
  if (!TryRead(source, io, text, document)) return ExitBadInput;
  io.out << "snapshot " << source << ": ";
  if (document.IsEmpty) {
    io.out << "the empty object (no progress; the game refuses to apply it)\n";
    return ExitOk;
  }
  Summary(text, document, io.out);
  for (const Sdk::SnapshotContainerDto& container : document.Containers) {
    PrintContainer(container.hash, container.json, io.out);
  }
  return ExitOk;
}

int Check(const std::string& source, Io& io) {
  std::string text;
  Sdk::HostSaveDocument document;
  if (!TryRead(source, io, text, document)) return ExitBadInput;
  io.out << "ok: ";
  if (document.IsEmpty) io.out << "the empty object (no progress; the game refuses to apply it)\n";
  else Summary(text, document, io.out);
  return ExitOk;
}

int Run(const std::vector<std::string>& args, Io& io) {
  if (args.size() >= 2 && args[1] == "check") {
    if (int usage = ExpectOneOperand(args, "check", "FILE", io); usage != ExitOk) return usage;
    return Check(args[2], io);
  }
  if (int usage = ExpectOneOperand(args, "dump", "FILE or -", io); usage != ExitOk) return usage;
  return Dump(args[2], io);
}

}  // namespace

extern const CommandGroup SnapshotCommands{"snapshot",
                                           "  snapshot dump FILE|- print a cloud snapshot's layout, size and containers\n"
                                           "  snapshot check FILE|- say whether the game accepts a snapshot, or why not\n",
                                           &Run};

}  // namespace Velmora::Tool
