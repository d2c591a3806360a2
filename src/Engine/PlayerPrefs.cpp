// The store is a small JSON document {"version":1,"ints":{},"floats":{},"strings":{}} so that a person can
// read it and a damaged one is recognised. It is written by the project's one JSON writer (which sits below the
// engine); the tiny reader here accepts exactly that shape (the engine does not depend on the rest of Base). Floats that JSON cannot hold (NaN, infinities) are stored as texts.
#include "Engine/PlayerPrefs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "Base/Text/JsonWriter.h"
#include "Engine/Application.h"
#include "Engine/DurableFileStore.h"
#include "Engine/Log.h"
#include "Engine/StaticReset.h"

namespace Kiln {
namespace {

using Value = std::variant<int32_t, float, std::string>;

// One map serves the three value types, so a key can hold only one type at a time. loaded means a
// read has been attempted, even if it failed; dirty means the map has changed since the last load
// or successful save.
struct PrefsState {
  std::map<std::string, Value> values;
  bool loaded = false;
  bool dirty = false;
};

// The state is built on the first call, so use during static initialisation of another file still
// finds a constructed map.
PrefsState& S() {
  static PrefsState state;
  return state;
}

// Worked out anew on each call, so a load after ResetStatic follows a changed data directory.
std::string PrefsPath() { return (std::filesystem::path(Application::PersistentDataPath()) / PlayerPrefs::FileName).string(); }


// Appends one code point as one to four bytes: the lead byte carries the length and the top bits,
// each following byte six more bits. U+00E9 gives C3 A9, and U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A single-pass parser with one cursor, pos. Any departure from the expected shape throws, and
// EnsureLoaded treats that as a damaged file. It holds a reference to the text, so the string must
// outlive the reader.
class Reader {
 public:
  explicit Reader(const std::string& t) : text(t) {}

  // Sections may come in any order or be absent. They all fill the same map, so a key repeated in
  // a later section replaces the earlier value.
  std::map<std::string, Value> ReadDocument() {
    std::map<std::string, Value> result;
    ReadMembers([&](const std::string& section) {
      if (section == "version") {
        ReadNumberText();
      } else if (section == "ints" || section == "floats" || section == "strings") {
        ReadSection(section, result);
      } else {
        throw std::runtime_error("unknown member \"" + section + "\"");
      }
    });
    SkipSpace();
    // Anything but white space after the closing brace counts as damage, so a valid document with
    // leftover bytes behind it is refused.
    if (pos != text.size()) throw std::runtime_error("text after the document");
    return result;
  }

 private:
  // Reads one JSON object, calling readValue(key) with the position at each member's value.
  template <class Fn>
  void ReadMembers(Fn&& readValue) {
    Expect('{');
    bool first = true;
    while (true) {
      SkipSpace();
      if (Peek() == '}') {
        ++pos;
        return;
      }
      // The comma is demanded before each member but the first. After a trailing comma, as in
      // {"a":1,}, ReadString meets the brace and throws.
      if (!first) Expect(',');
      first = false;
      std::string key = ReadString();
      Expect(':');
      SkipSpace();
      // The callback must consume exactly one value, because the loop goes on from wherever it
      // leaves pos.
      readValue(key);
    }
  }

  void ReadSection(const std::string& section, std::map<std::string, Value>& out) {
    ReadMembers([&](const std::string& key) {
      if (section == "strings") {
        out[key] = ReadString();
      } else if (section == "ints") {
        std::string n = ReadNumberText();
        size_t used = 0;
        long long v = std::stoll(n, &used);
        // stoll stops at the first character it cannot use: for "1.5" it reads 1 and sets used to
        // 1 of 3, so the value is refused. Parsing as long long lets the int32 range be checked
        // before the cast; numbers too large even for that make stoll throw.
        if (used != n.size() || v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("bad int for \"" + key + "\"");
        out[key] = static_cast<int32_t>(v);
      } else if (Peek() == '"') {
        std::string special = ReadString();
        if (special == "NaN") out[key] = std::nanf("");
        else if (special == "Infinity") out[key] = INFINITY;
        else if (special == "-Infinity") out[key] = -INFINITY;
        else throw std::runtime_error("bad float for \"" + key + "\"");
      } else {
        out[key] = std::stof(ReadNumberText());
      }
    });
  }

  void SkipSpace() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\t')) ++pos;
  }
  // Throws at the end of the text instead of returning a marker, which is what ends the endless
  // loops in ReadMembers and ReadString on truncated input. It does not skip white space.
  char Peek() {
    if (pos >= text.size()) throw std::runtime_error("unexpected end");
    return text[pos];
  }
  void Expect(char c) {
    SkipSpace();
    if (Peek() != c) throw std::runtime_error(std::string("expected '") + c + "' at offset " + std::to_string(pos));
    ++pos;
  }
  // Only gathers characters that can occur in a number; text such as "-" passes here and is
  // refused by stoll or stof in ReadSection.
  std::string ReadNumberText() {
    SkipSpace();
    size_t start = pos;
    while (pos < text.size() && (std::isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == '-' ||
                                 text[pos] == '+' || text[pos] == '.' || text[pos] == 'e' || text[pos] == 'E')) {
      ++pos;
    }
    if (start == pos) throw std::runtime_error("expected a number at offset " + std::to_string(start));
    return text.substr(start, pos - start);
  }
  uint32_t ReadHex4() {
    if (pos + 4 > text.size()) throw std::runtime_error("short \\u escape");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = text[pos++];
      // Each digit moves the earlier ones up four bits, so "00e9" ends as 0xE9.
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else throw std::runtime_error("bad \\u escape");
    }
    return v;
  }
  std::string ReadString() {
    Expect('"');
    std::string out;
    while (true) {
      char c = Peek();
      ++pos;
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      char e = Peek();
      ++pos;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp = ReadHex4();
          // Characters above U+FFFF are escaped as two halves: D83D then DE00 gives 0x10000 +
          // (0x3D << 10) + 0x200 = U+1F600. If the second escape is not a low half, pos goes back
          // so that it is read as a character of its own.
          if (cp >= 0xD800 && cp < 0xDC00 && pos + 6 <= text.size() && text[pos] == '\\' && text[pos + 1] == 'u') {
            size_t save = pos;
            pos += 2;
            uint32_t low = ReadHex4();
            if (low >= 0xDC00 && low < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else pos = save;
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          throw std::runtime_error("bad escape");
      }
    }
  }

  const std::string& text;
  size_t pos = 0;
};

std::string Serialize(const std::map<std::string, Value>& values) {
  // One pass per section, so each section's keys keep the map's order.
  Velmora::Sdk::JsonWriter writer;
  writer.BeginObject().Key("version").Int(1);
  writer.Key("ints").BeginObject();
  for (const auto& [key, value] : values) {
    if (const auto* i = std::get_if<int32_t>(&value)) writer.Key(key).Int(*i);
  }
  writer.EndObject().Key("floats").BeginObject();
  for (const auto& [key, value] : values) {
    const auto* f = std::get_if<float>(&value);
    if (f == nullptr) continue;
    writer.Key(key);
    // These spellings must stay the same as those ReadSection accepts; a differing one would make
    // the next load reject the whole file.
    if (std::isnan(*f)) writer.String("NaN");
    else if (std::isinf(*f)) writer.String(*f > 0 ? "Infinity" : "-Infinity");
    else writer.Float(*f);
  }
  writer.EndObject().Key("strings").BeginObject();
  for (const auto& [key, value] : values) {
    if (const auto* text = std::get_if<std::string>(&value)) writer.Key(key).String(*text);
  }
  return writer.Finish();
}

// Each operation that reads or changes the map calls this first. It never throws for a damaged
// file: the fallbacks are the backup copy, then an empty store.
void EnsureLoaded() {
  PrefsState& s = S();
  if (s.loaded) return;
  // Set before reading, so a failed read is not tried and logged again on every access; only
  // ResetStatic allows another attempt.
  s.loaded = true;
  s.values.clear();
  std::string path = PrefsPath();
  std::error_code ec;
  // Checked ahead of the read so that a first run, with no file yet, starts empty without an error
  // in the log.
  bool exists = std::filesystem::exists(path, ec);
  std::vector<uint8_t> bytes;
  std::string error;
  bool usedBackup = false;
  if (!DurableFileStore::Current().TryReadWithBackup(path, bytes, error, usedBackup)) {
    if (exists) Log::Error("[Kiln] preferences could not be read; starting empty: " + error);
    return;
  }
  std::string text(bytes.begin(), bytes.end());
  try {
    s.values = Reader(text).ReadDocument();
  } catch (const std::exception& e) {
    s.values.clear();
    // The bytes that failed to parse were already the backup, so there is no further copy to try.
    if (usedBackup) {
      Log::Error(std::string("[Kiln] preferences file is damaged; starting empty: ") + e.what());
      return;
    }
    // Keep the damaged bytes for inspection; the next save writes a fresh file. With the damaged file out of
    // the way, a store that keeps a backup copy can still give the previous preferences.
    std::filesystem::rename(path, path + ".corrupt", ec);
    // The second read counts only if it came from the backup. After a failed rename the damaged
    // file is still in place, and reading again could return the same bytes.
    if (!ec && DurableFileStore::Current().TryReadWithBackup(path, bytes, error, usedBackup) && usedBackup) {
      try {
        s.values = Reader(std::string(bytes.begin(), bytes.end())).ReadDocument();
        Log::Warning(std::string("[Kiln] preferences file is damaged; using the previous copy: ") + e.what());
        return;
      } catch (const std::exception&) {
        s.values.clear();
      }
    }
    Log::Error(std::string("[Kiln] preferences file is damaged; starting empty: ") + e.what());
  }
}

// A value of another type is treated as absent, not converted: an int stored under a key gives
// GetFloat its default.
template <class T>
std::optional<T> Lookup(const std::string& key) {
  EnsureLoaded();
  auto it = S().values.find(key);
  if (it == S().values.end()) return std::nullopt;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return std::nullopt;
}

// Loading must come first: a load clears the map, so a value stored before it would be lost at the
// next access. The store is marked dirty even when the new value equals the old one.
void Store(const std::string& key, Value value) {
  EnsureLoaded();
  S().values[key] = std::move(value);
  S().dirty = true;
}

}  // namespace

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  return Lookup<std::string>(key).value_or(defaultValue);
}
int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
  return Lookup<int32_t>(key).value_or(defaultValue);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
  return Lookup<float>(key).value_or(defaultValue);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Store(key, value); }
void PlayerPrefs::SetInt(const std::string& key, int32_t value) { Store(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { Store(key, value); }

bool PlayerPrefs::HasKey(const std::string& key) {
  EnsureLoaded();
  return S().values.count(key) != 0;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  EnsureLoaded();
  // Removing an absent key leaves dirty alone, so it does not cause a write.
  if (S().values.erase(key) != 0) S().dirty = true;
}

void PlayerPrefs::DeleteAll() {
  EnsureLoaded();
  // Must be tested before the clear, since afterwards the map is always empty.
  if (!S().values.empty()) S().dirty = true;
  S().values.clear();
}

bool PlayerPrefs::Save(std::string& error) {
  PrefsState& s = S();
  // A store that was never loaded has no changes, so saving it neither reads nor writes the file.
  if (!s.loaded || !s.dirty) return true;
  std::string text = Serialize(s.values);
  std::string writeError;
  std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // On failure dirty stays set, so the next Save tries again with the values still in memory.
  if (!DurableFileStore::Current().TryWrite(PrefsPath(), bytes, writeError)) {
    Log::Error("[Kiln] preferences could not be saved: " + writeError);
    error = writeError;
    return false;
  }
  s.dirty = false;
  return true;
}

// Changes not yet saved are dropped, as nothing is written here.
void PlayerPrefs::ResetStatic() { S() = PrefsState{}; }

// The state text reads S() directly, so reporting it does not trigger a load.
KILN_STATIC_RESET("PlayerPrefs", ResetScope::Engine, &PlayerPrefs::ResetStatic,
                  [] { return ResetStateText(S().values.size(), S().loaded, S().dirty); }, 7)

}  // namespace Kiln
