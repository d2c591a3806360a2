#include "Sdk/Host/HostSaveDocument.h"

// The size limit is checked on the length the schema-2 text would have, summed from its pieces, rather than
// on a written text: a snapshot is read, judged and applied far more often than it is written, and the limit
// check must not double the cost of reading a large one.

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

#include "Base/JsonScan.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"
#include "Base/RecordJson.h"
#include "Base/Utf16.h"
#include "Engine/Errors.h"
#include "Save/SaveKeyHash.h"

namespace Velmora::Sdk {
namespace {

[[noreturn]] void Fail(const std::string& text) { throw Kiln::FormatError(text); }

// The text without surrounding white space, white space as the platform's text type knows it. Only a text
// with a non-ASCII byte at either end can hold more of it (a no-break or ideographic space), so the usual text
// costs a look at its two ends.
std::string_view Trim(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty() || (static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80))
    return text;
  // The trimmed text is the text's own bytes with white space cut at the ends, so it starts where the cut
  // leading white space ends.
  const std::string trimmed = Utf16::Trim(text);
  if (trimmed.empty()) return {};
  return text.substr(text.find(trimmed), trimmed.size());
}

float ClampGameTime(double seconds) {
  const float value = static_cast<float>(seconds);
  return std::isfinite(value) && value > 0 ? value : 0.0f;
}

int64_t ClampTicks(int64_t ticks) { return ticks < 0 ? 0 : ticks; }

// A set of container hashes sized once for the document (open addressing): the duplicate check runs on every
// snapshot read and must stay cheap for thousands of containers.
class HashSet {
 public:
  explicit HashSet(size_t count) {
    size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    table.assign(slots, Empty);
  }
  // False when the hash was there already.
  bool Insert(int32_t hash) {
    const size_t mask = table.size() - 1;
    for (size_t slot = (static_cast<uint32_t>(hash) * 2654435761u) & mask;; slot = (slot + 1) & mask) {
      if (table[slot] == Empty) {
        table[slot] = hash;
        return true;
      }
      if (table[slot] == hash) return false;
    }
  }

 private:
  static constexpr int64_t Empty = INT64_MIN;  // outside the int32 range of hashes
  std::vector<int64_t> table;
};

// Characters of the decimal form of value, sign included (comparisons only: this runs for every container
// of every snapshot read).
size_t DecimalLength(int32_t value) {
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  static constexpr uint32_t Bounds[] = {10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u,
                                        1000000000u};
  size_t length = value < 0 ? 2 : 1;
  for (const uint32_t bound : Bounds) length += magnitude >= bound ? 1 : 0;
  return length;
}

// The non-empty strings of an array member (other items are skipped).
std::vector<std::string> ReadKeys(const JsonValue& root, std::string_view name) {
  std::vector<std::string> keys;
  const JsonValue* list = JsonX::AsArray(JsonX::Get(&root, name));
  if (list == nullptr) return keys;
  for (const JsonValue& item : list->Items()) {
    if (const std::string* key = JsonX::AsString(&item)) keys.push_back(*key);
  }
  return keys;
}

double ReadGameTime(const JsonValue& root) {
  const JsonValue* value = JsonX::Get(&root, "gameTime");
  if (value == nullptr) return 0;
  if (value->IsInt()) return static_cast<double>(value->IntValue());
  if (value->IsFloat()) return value->FloatValue();
  return 0;
}

int64_t ReadExitTicks(const JsonValue& root) {
  int64_t ticks = 0;
  if (JsonX::TryGetLong(JsonX::Get(&root, "lastExitTicks"), ticks)) return ticks;
  if (JsonX::TryGetLong(JsonX::Get(JsonX::AsObject(JsonX::Get(&root, "lastExitTime")), "ticks"), ticks)) return ticks;
  return 0;
}

// The containers of the list, in order; the list's strings are moved out of the parsed tree.
std::vector<SnapshotContainerDto> ReadContainers(JsonValue& list) {
  std::vector<SnapshotContainerDto> containers;
  containers.reserve(list.Items().size());
  for (const JsonValue& item : list.Items()) {
    if (!item.IsObject()) Fail("snapshot save entry must be an object");
    // One walk over the entry's members (each key appears once in a parsed object), as JsonX::Get and
    // JsonX::GetString would find them.
    const JsonValue* hashNode = nullptr;
    const JsonValue* jsonNode = nullptr;
    for (const JsonMember& member : item.Members()) {
      const std::string& key = member.first;
      if (key.size() != 4) continue;
      if (std::memcmp(key.data(), "hash", 4) == 0) hashNode = &member.second;
      else if (std::memcmp(key.data(), "json", 4) == 0) jsonNode = &member.second;
    }
    int32_t hash = 0;
    if (!JsonX::TryGetInt(hashNode, hash)) Fail("snapshot save entry has no integer hash");
    if (jsonNode == nullptr || !jsonNode->IsString() || jsonNode->StringValue().empty()) {
      Fail("snapshot save json is empty");
    }
    // The tree is thrown away afterwards, so its text can be taken instead of copied.
    containers.push_back({hash, std::move(const_cast<std::string&>(jsonNode->StringValue()))});
  }
  return containers;
}


// Reads a schema-2 text in the exact form ToJson writes it, straight into a document, without building the
// text's tree: reading a large snapshot is dominated by the thousands of small containers, and the tree's
// nodes for them are thrown away at once. The form: no whitespace; the root keys schemaVersion (the integer
// 2), gameTime, lastExitTicks and saves, each at most once, nothing else; entries {"hash":…,"json":"…"} in
// that order; a hash written plainly in the int32 range; a non-empty json string whose escapes are the
// simple ones or \u of a character outside the surrogates. Every such text reads to the same document
// through the tree, so anything else — another layout, a repeated key, a surprising number or escape,
// whatever would fail — is declined, and the tree path reads it and gives its own answer or error text.
class WrittenSnapshotReader {
 public:
  explicit WrittenSnapshotReader(std::string_view text) : p(text.data()), end(text.data() + text.size()) {}

  // Fills gameTime, ticks and containers; false when the text is not in the written form.
  bool Read(double& gameTime, int64_t& ticks, std::vector<SnapshotContainerDto>& containers) {
    enum : unsigned { Version = 1, GameTime = 2, Ticks = 4, Saves = 8 };
    unsigned seen = 0;
    gameTime = 0;
    ticks = 0;
    if (!Eat('{')) return false;
    while (true) {
      std::string_view key;
      if (!ReadKey(key)) return false;
      unsigned field = 0;
      if (key == "schemaVersion") field = Version;
      else if (key == "gameTime") field = GameTime;
      else if (key == "lastExitTicks") field = Ticks;
      else if (key == "saves") field = Saves;
      if (field == 0 || (seen & field) != 0) return false;
      seen |= field;
      switch (field) {
        case Version:
          if (!Eat('2')) return false;  // a following digit or number character fails the separator below
          break;
        case GameTime: {
          JsonValue number;
          if (!ReadNumber(number)) return false;
          if (number.IsInt()) gameTime = static_cast<double>(number.IntValue());
          else if (number.IsFloat()) gameTime = number.FloatValue();
          else return false;
          break;
        }
        case Ticks: {
          JsonValue number;
          if (!ReadNumber(number) || !number.IsInt()) return false;
          ticks = number.IntValue();
          break;
        }
        default:
          if (!ReadSaves(containers)) return false;
          break;
      }
      if (Eat(',')) continue;
      if (!Eat('}')) return false;
      break;
    }
    return p == end && (seen & Version) != 0 && (seen & Saves) != 0;
  }

 private:
  bool Eat(char c) {
    if (p == end || *p != c) return false;
    ++p;
    return true;
  }

  // A quoted key without escapes, and the ':' after it.
  bool ReadKey(std::string_view& key) {
    if (!Eat('"')) return false;
    const char* start = p;
    p = JsonScan::FindQuoteOrBackslash(p, end);
    if (p == end || *p != '"') return false;
    key = std::string_view(start, static_cast<size_t>(p - start));
    ++p;
    return Eat(':');
  }

  // A number value, read by MiniJson itself from exactly the characters the tree reader takes for it.
  bool ReadNumber(JsonValue& number) {
    const char* start = p;
    while (p < end && JsonScan::IsNumberChar(*p)) ++p;
    if (p == start) return false;
    std::string error;
    return MiniJson::TryParse(std::string_view(start, static_cast<size_t>(p - start)), number, error);
  }

  // "[" entries "]", each {"hash":H,"json":"…"}.
  bool ReadSaves(std::vector<SnapshotContainerDto>& containers) {
    containers.clear();
    if (!Eat('[')) return false;
    if (Eat(']')) return true;
    while (true) {
      int32_t hash = 0;
      std::string json;
      if (!EatText("{\"hash\":") || !ReadHash(hash) || !EatText(",\"json\":") || !ReadJson(json)) return false;
      if (!Eat('}')) return false;
      containers.push_back({hash, std::move(json)});
      if (Eat(',')) continue;
      return Eat(']');
    }
  }

  bool EatText(std::string_view text) {
    if (static_cast<size_t>(end - p) < text.size() || std::memcmp(p, text.data(), text.size()) != 0) return false;
    p += text.size();
    return true;
  }

  // An integer in the int32 range written plainly: an optional '-', then 0 alone or up to ten digits without
  // a leading zero, not followed by anything the tree would read as more of the number.
  bool ReadHash(int32_t& hash) {
    const bool negative = Eat('-');
    const char* digits = p;
    int64_t magnitude = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - digits < 11) magnitude = magnitude * 10 + (*p++ - '0');
    const ptrdiff_t count = p - digits;
    if (count == 0 || count > 10 || (*digits == '0' && (count > 1 || negative))) return false;
    if (p < end && JsonScan::IsNumberChar(*p)) return false;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    hash = static_cast<int32_t>(value);
    return true;
  }

  // A non-empty string value, decoded into json. The bytes are written by hand into a buffer kept from
  // entry to entry: container texts are mostly short runs between escaped quotes, where the bookkeeping of
  // string appends costs more than the bytes themselves.
  bool ReadJson(std::string& json) {
    if (!Eat('"')) return false;
    size_t length = 0;
    while (true) {
      const char* stop = JsonScan::FindQuoteOrBackslash(p, end);
      if (stop == end) return false;
      const size_t run = static_cast<size_t>(stop - p);
      // Room for the run copied sixteen bytes at a time, and for the longest decoded escape after it.
      if (buffer.size() < length + run + 16) buffer.resize(std::max(length + run + 16, buffer.size() * 2));
      char* out = buffer.data() + length;
      if (run <= 16 && end - p >= 16) {
        std::memcpy(out, p, 16);
      } else {
        std::memcpy(out, p, run);
      }
      length += run;
      out += run;
      p = stop + 1;
      if (*stop == '"') {
        if (length == 0) return false;
        json.assign(buffer.data(), length);
        return true;
      }
      if (p == end) return false;
      switch (*p++) {
        case '"': *out = '"'; break;
        case '\\': *out = '\\'; break;
        case '/': *out = '/'; break;
        case 'b': *out = '\b'; break;
        case 'f': *out = '\f'; break;
        case 'n': *out = '\n'; break;
        case 'r': *out = '\r'; break;
        case 't': *out = '\t'; break;
        case 'u': {
          // A surrogate may join its neighbour into one character: the tree path decides those.
          if (end - p < 4) return false;
          uint32_t unit = 0;
          for (int i = 0; i < 4; ++i) {
            const int digit = JsonScan::HexDigit(p[i]);
            if (digit < 0) return false;
            unit = (unit << 4) | static_cast<uint32_t>(digit);
          }
          if (unit >= 0xD800 && unit <= 0xDFFF) return false;
          p += 4;
          // UTF-8 of a character of the basic plane, as Utf16::AppendCodePoint writes it.
          if (unit < 0x80) {
            *out = static_cast<char>(unit);
          } else if (unit < 0x800) {
            out[0] = static_cast<char>(0xC0 | (unit >> 6));
            out[1] = static_cast<char>(0x80 | (unit & 0x3F));
            ++length;
          } else {
            out[0] = static_cast<char>(0xE0 | (unit >> 12));
            out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (unit & 0x3F));
            length += 2;
          }
          break;
        }
        default: return false;
      }
      ++length;
    }
  }

  const char* p;
  const char* end;
  // Where the json string being read is decoded; only its size ever matters between entries.
  std::string buffer;
};
}  // namespace

HostSaveDocument HostSaveDocument::FromContainers(const std::vector<SnapshotContainerDto>& containers,
                                                  float gameTime, int64_t lastExitTicks) {
  HostSaveDocument document;
  document.Containers.reserve(containers.size());
  for (const SnapshotContainerDto& container : containers) {
    if (!container.json.empty()) document.Containers.push_back(container);
  }
  document.SourceVersion = CurrentSchemaVersion;
  document.GameTime = ClampGameTime(gameTime);
  document.LastExitTicks = ClampTicks(lastExitTicks);
  document.Validate();
  return document;
}

HostSaveDocument HostSaveDocument::FromJson(const std::string* dataJson) {
  if (dataJson == nullptr) throw Kiln::ArgumentError("dataJson");
  return FromJson(std::string_view(*dataJson));
}

HostSaveDocument HostSaveDocument::FromJson(std::string_view dataJson) {
  const std::string_view text = Trim(dataJson);
  HostSaveDocument document;
  double gameTime = 0;
  int64_t ticks = 0;
  if (!WrittenSnapshotReader(text).Read(gameTime, ticks, document.Containers)) return FromJsonTree(text);
  // What the tree path does for a schema-2 text from "saves" without legacy keys.
  document.GameTime = ClampGameTime(gameTime);
  document.LastExitTicks = ClampTicks(ticks);
  document.Validate();
  return document;
}

HostSaveDocument HostSaveDocument::FromJsonTree(std::string_view dataJson) {
  const std::string_view text = Trim(dataJson);
  if (text.empty()) Fail("snapshot is empty");

  JsonValue root;
  std::string parseError;
  if (!MiniJson::TryParse(text, root, parseError)) Fail("snapshot is not valid json: " + parseError);
  if (!root.IsObject()) Fail("snapshot root must be an object");

  HostSaveDocument document;
  if (root.Members().empty()) {
    document.IsEmpty = true;
    return document;
  }

  int32_t version = 0;
  const bool hasVersion = JsonX::TryGetInt(JsonX::Get(&root, "schemaVersion"), version);
  const double gameTime = ReadGameTime(root);
  const int64_t ticks = ReadExitTicks(root);
  JsonValue* list = const_cast<JsonValue*>(JsonX::AsArray(JsonX::Get(&root, "saves")));
  const bool fromSaves = list != nullptr;
  if (!fromSaves) list = const_cast<JsonValue*>(JsonX::AsArray(JsonX::Get(&root, "saveObjects")));
  if (list == nullptr) Fail("snapshot has neither schemaVersion nor saves");

  if (!hasVersion) version = 1;
  if (version != 1 && version != 2) Fail("unsupported snapshot schema version: " + std::to_string(version));

  document.Containers = ReadContainers(*list);

  int64_t walletUpdatedAt = 0;
  JsonX::TryGetLong(JsonX::Get(&root, "walletUpdatedAt"), walletUpdatedAt);
  const std::vector<std::string> purchases = ReadKeys(root, "processedPurchases");
  const std::vector<std::string> redeems = ReadKeys(root, "processedRedeems");

  document.GameTime = ClampGameTime(gameTime);
  document.LastExitTicks = ClampTicks(ticks);

  const bool current = fromSaves && version == 2 && purchases.empty() && redeems.empty() && walletUpdatedAt <= 0;
  if (!current) document.FoldLegacyState(purchases, redeems, walletUpdatedAt);

  document.SourceVersion = CurrentSchemaVersion;
  document.Validate();
  return document;
}

void HostSaveDocument::FoldLegacyState(const std::vector<std::string>& purchases,
                                       const std::vector<std::string>& redeems, int64_t walletUpdatedAt) {
  if (purchases.empty() && redeems.empty() && walletUpdatedAt <= 0) return;
  SnapshotContainerDto* container = nullptr;
  std::optional<HostSdkSave> state;
  if (TryGetStateContainer(container, state)) {
    if (!state) Fail("host state container is not readable");
  } else {
    state.emplace();
    state->MigrateLegacy();
    Containers.push_back({SaveKeyHash(HostSdkSave::SaveKey), RecordJson::Write(*state)});
    container = &Containers.back();
  }
  state->ApplyLegacyKeys(purchases, redeems, walletUpdatedAt);
  container->json = RecordJson::Write(*state);
}

size_t HostSaveDocument::FrameBytes() const {
  HostSnapshotDto frame;
  frame.gameTime = GameTime;
  frame.lastExitTicks = LastExitTicks;
  return RecordJson::Write(frame).size();  // ends in "[]}"
}

size_t HostSaveDocument::ContainerFrameBytes() {
  // {"hash":0,"json":""} less its one hash digit.
  static const size_t containerFrame = RecordJson::Write(SnapshotContainerDto{}).size() - 1;
  return containerFrame;
}

size_t HostSaveDocument::ContainerBytes(size_t index, int32_t hash, size_t escapedJson) {
  return ContainerFrameBytes() + ContainerBytesBeyondFrame(index, hash, escapedJson);
}

size_t HostSaveDocument::ContainerBytesBeyondFrame(size_t index, int32_t hash, size_t escapedJson) {
  return DecimalLength(hash) + escapedJson + (index > 0 ? 1 : 0);
}

size_t HostSaveDocument::Schema2Bytes() const {
  size_t bytes = FrameBytes();
  for (size_t i = 0; i < Containers.size(); ++i) {
    bytes += ContainerBytes(i, Containers[i].hash, JsonX::EscapedLength(Containers[i].json));
  }
  return bytes;
}

std::string HostSaveDocument::ToJson() const {
  const size_t bytes = Schema2Bytes();
  if (bytes > MaxSnapshotBytes) Fail("snapshot exceeds cloudSaveMaxBytes: " + std::to_string(bytes));
  HostSnapshotDto dto;
  dto.gameTime = GameTime;
  dto.lastExitTicks = LastExitTicks;
  dto.saves = Containers;
  std::string text = RecordJson::Write(dto);
  return text;
}

void HostSaveDocument::Validate() const {
  if (GameTime < 0) Fail("snapshot.gameTime is negative");
  if (LastExitTicks < 0) Fail("snapshot.lastExitTicks is negative");
  HashSet seen(Containers.size());
  // The object check also counts each text's escaped length, so the size is summed in the same pass.
  size_t bytes = FrameBytes() + Containers.size() * ContainerFrameBytes();
  for (size_t i = 0; i < Containers.size(); ++i) {
    const SnapshotContainerDto& container = Containers[i];
    if (container.json.empty()) Fail("snapshot save json is empty");
    if (!seen.Insert(container.hash)) Fail("duplicated save hash: " + std::to_string(container.hash));
    size_t escaped = 0;
    if (!MiniJson::IsObjectText(container.json, &escaped)) Fail("snapshot save json is not an object");
    bytes += ContainerBytesBeyondFrame(i, container.hash, escaped);
  }
  if (bytes > MaxSnapshotBytes) Fail("snapshot exceeds cloudSaveMaxBytes: " + std::to_string(bytes));
}

const SnapshotContainerDto* HostSaveDocument::FindState(std::optional<HostSdkSave>& state) const {
  state.reset();
  for (const SnapshotContainerDto& candidate : Containers) {
    JsonValue root;
    std::string error;
    if (!MiniJson::TryParse(candidate.json, root, error) || !IsStateNode(root)) continue;
    HostSdkSave record;
    if (RecordJson::TryReadStrict(root, record, error)) state = std::move(record);
    return &candidate;
  }
  return nullptr;
}

bool HostSaveDocument::TryGetStateContainer(SnapshotContainerDto*& container, std::optional<HostSdkSave>& state) {
  container = const_cast<SnapshotContainerDto*>(FindState(state));
  return container != nullptr;
}

bool HostSaveDocument::HasRealIdempotencyFacts() const {
  std::optional<HostSdkSave> state;
  if (FindState(state) == nullptr || !state) return false;
  return state->walletUpdatedAt > 0 || state->processedPurchasesCount > 0 || state->processedRedeemsCount > 0;
}

bool HostSaveDocument::IsStateJson(std::string_view json) {
  JsonValue root;
  std::string error;
  return MiniJson::TryParse(json, root, error) && IsStateNode(root);
}

bool HostSaveDocument::IsStateNode(const JsonValue& node) {
  if (!node.IsObject()) return false;
  const JsonValue* kind = JsonX::Get(&node, "kind");
  if (kind != nullptr && kind->IsString() && kind->StringValue() == HostSdkSave::StateMarker) return true;
  return JsonX::Has(&node, "walletUpdatedAt") &&
         (JsonX::Has(&node, "processedPurchasesBlob") || JsonX::Has(&node, "processedPurchases") ||
          JsonX::Has(&node, "processedRedeemsBlob") || JsonX::Has(&node, "processedRedeems"));
}

}  // namespace Velmora::Sdk
