// A hand-rolled binary layout rather than JSON for the outer record: the containers already hold JSON text,
// and a length-prefixed form keeps their bytes exact without a second layer of escaping. The working list
// refers to the array's containers by position instead of repeating their text, which halves the file. The CRC-32 over
// the payload (zlib's) makes any torn or flipped byte fail the read instead of yielding a plausible save.

#include "Save/SaveFileCodec.h"

#include <zlib.h>

#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>

#include "Engine/Errors.h"

namespace Velmora {
namespace {

class ByteWriter {
 public:
  void U8(uint8_t v) { out.push_back(v); }
  void U32(uint32_t v) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
    out.insert(out.end(), bytes, bytes + 4);
  }
  void I64(int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    U32(static_cast<uint32_t>(u));
    U32(static_cast<uint32_t>(u >> 32));
  }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Text(const std::string& text) {
    U32(static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
  // Overwrites four bytes written earlier (a length or checksum known only once the payload is written).
  void PatchU32(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> out;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes(bytes) {}
  uint8_t U8() {
    Need(1, "byte");
    return bytes[pos++];
  }
  bool Bool(const char* what) {
    uint8_t v = U8();
    if (v > 1) throw Kiln::FormatError(std::string("invalid ") + what + " flag " + std::to_string(v));
    return v == 1;
  }
  uint32_t U32() {
    Need(4, "32-bit value");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{bytes[pos++]} << (8 * i);
    return v;
  }
  int64_t I64() {
    Need(8, "64-bit value");
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{bytes[pos++]} << (8 * i);
    return static_cast<int64_t>(v);
  }
  float F32() { return std::bit_cast<float>(U32()); }
  std::string Text() {
    uint32_t length = U32();
    Need(length, "text");
    std::string text(reinterpret_cast<const char*>(bytes.data()) + pos, length);
    pos += length;
    return text;
  }
  size_t Remaining() const { return bytes.size() - pos; }

 private:
  void Need(size_t count, const char* what) {
    if (bytes.size() - pos < count) {
      throw Kiln::FormatError(std::string("save payload ends inside a ") + what + " at byte " + std::to_string(pos));
    }
  }
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

// Smallest encoded container: hash, json length, Restored.
constexpr size_t MinContainerBytes = 9;
// Smallest encoded entry of the working list: a reference.
constexpr size_t MinEntryBytes = 4;

void WriteContainer(ByteWriter& w, const SavedDataContainer& c) {
  w.U32(static_cast<uint32_t>(c.hash));
  w.Text(c.json);
  w.U8(c.Restored ? 1 : 0);
}

ContainerPtr ReadContainer(ByteReader& r) {
  auto hash = static_cast<int32_t>(r.U32());
  auto container = std::make_shared<SavedDataContainer>(hash, r.Text());
  container->Restored = r.Bool("Restored");
  return container;
}

uint32_t ReadCount(ByteReader& r, size_t minBytes) {
  const uint32_t count = r.U32();
  if (count > r.Remaining() / minBytes) {
    throw Kiln::FormatError("container count " + std::to_string(count) + " exceeds the payload");
  }
  return count;
}

void WriteList(ByteWriter& w, const std::optional<std::vector<ContainerPtr>>& list) {
  w.U8(list ? 1 : 0);
  if (!list) return;
  w.U32(static_cast<uint32_t>(list->size()));
  for (const ContainerPtr& c : *list) WriteContainer(w, *c);
}

std::optional<std::vector<ContainerPtr>> ReadList(ByteReader& r) {
  if (!r.Bool("list presence")) return std::nullopt;
  const uint32_t count = ReadCount(r, MinContainerBytes);
  std::vector<ContainerPtr> list;
  list.reserve(count);
  for (uint32_t i = 0; i < count; ++i) list.push_back(ReadContainer(r));
  return list;
}

// The working list: entries that are containers of the array become references to them. After a flush the
// list and the array hold the same objects in the same order, so the position is tried first and the lookup
// table is only built when the two differ.
void WriteWorkingList(ByteWriter& w, const std::optional<std::vector<ContainerPtr>>& list,
                      const std::optional<std::vector<ContainerPtr>>& array) {
  w.U8(list ? 1 : 0);
  if (!list) return;
  w.U32(static_cast<uint32_t>(list->size()));
  const std::vector<ContainerPtr> none;
  const std::vector<ContainerPtr>& saved = array ? *array : none;
  std::unordered_map<const SavedDataContainer*, uint32_t> positions;
  for (size_t i = 0; i < list->size(); ++i) {
    const SavedDataContainer* c = (*list)[i].get();
    if (i < saved.size() && saved[i].get() == c) {
      w.U32(static_cast<uint32_t>(i + 1));
      continue;
    }
    if (positions.empty()) {
      for (size_t k = saved.size(); k-- > 0;) positions[saved[k].get()] = static_cast<uint32_t>(k + 1);
    }
    const auto found = positions.find(c);
    if (found != positions.end()) {
      w.U32(found->second);
    } else {
      w.U32(0);
      WriteContainer(w, *c);
    }
  }
}

std::optional<std::vector<ContainerPtr>> ReadWorkingList(ByteReader& r,
                                                         const std::optional<std::vector<ContainerPtr>>& array) {
  if (!r.Bool("list presence")) return std::nullopt;
  const uint32_t count = ReadCount(r, MinEntryBytes);
  const size_t saved = array ? array->size() : 0;
  std::vector<ContainerPtr> list;
  list.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t reference = r.U32();
    if (reference == 0) {
      list.push_back(ReadContainer(r));
    } else if (reference <= saved) {
      list.push_back((*array)[reference - 1]);
    } else {
      throw Kiln::FormatError("working list entry " + std::to_string(i) + " refers to container " +
                              std::to_string(reference) + " of " + std::to_string(saved));
    }
  }
  return list;
}

uint32_t Crc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; feed large buffers in pieces.
  size_t offset = 0;
  while (offset < bytes.size()) {
    size_t piece = std::min<size_t>(bytes.size() - offset, 1u << 30);
    crc = crc32(crc, bytes.data() + offset, static_cast<uInt>(piece));
    offset += piece;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

std::vector<uint8_t> SaveFileCodec::Encode(const GlobalSave& save) {
  // One buffer for header and payload, sized for the containers' texts up front: a large save is written
  // without regrowing, and the length and checksum are filled in once the payload stands.
  size_t estimate = HeaderSize + 64;
  if (save.saveObjects) {
    for (const ContainerPtr& c : *save.saveObjects) estimate += c->json.size() + MinContainerBytes + MinEntryBytes;
  }
  ByteWriter file;
  file.out.reserve(estimate);
  file.out.insert(file.out.end(), Magic, Magic + 8);
  file.U32(Version);
  file.U32(0);  // payload length
  file.U32(0);  // checksum
  WriteList(file, save.saveObjects);
  WriteWorkingList(file, save.saveObjectsList, save.saveObjects);
  file.F32(save.gameTime);
  file.I64(save.lastExitTime.ticks);
  file.U8(static_cast<uint8_t>(save.lastExitTime.kind));
  file.F32(save.lastFlushTime);
  file.F32(save.time);
  const size_t payloadSize = file.out.size() - HeaderSize;
  if (payloadSize > UINT32_MAX) throw Kiln::ArgumentError("save payload is larger than 4 GiB");
  file.PatchU32(12, static_cast<uint32_t>(payloadSize));
  file.PatchU32(16, Crc32(std::span<const uint8_t>(file.out).subspan(HeaderSize)));
  return std::move(file.out);
}

GlobalSave SaveFileCodec::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < HeaderSize) {
    throw Kiln::FormatError("save file is too short (" + std::to_string(bytes.size()) + " bytes)");
  }
  if (std::memcmp(bytes.data(), Magic, 8) != 0) throw Kiln::FormatError("not a save file (bad magic)");
  ByteReader header(bytes.subspan(8, HeaderSize - 8));
  uint32_t version = header.U32();
  if (version != Version && version != Version1) {
    throw Kiln::FormatError("unsupported save file version " + std::to_string(version));
  }
  uint32_t length = header.U32();
  uint32_t checksum = header.U32();
  std::span<const uint8_t> payloadBytes = bytes.subspan(HeaderSize);
  if (payloadBytes.size() != length) {
    throw Kiln::FormatError("payload length mismatch (" + std::to_string(payloadBytes.size()) +
                            " != " + std::to_string(length) + ")");
  }
  if (Crc32(payloadBytes) != checksum) throw Kiln::FormatError("save file checksum mismatch");

  ByteReader r(payloadBytes);
  GlobalSave save;
  save.saveObjects = ReadList(r);
  save.saveObjectsList = version == Version1 ? ReadList(r) : ReadWorkingList(r, save.saveObjects);
  save.gameTime = r.F32();
  save.lastExitTime.ticks = r.I64();
  uint8_t kind = r.U8();
  if (kind > 2) throw Kiln::FormatError("invalid date-time kind " + std::to_string(kind));
  save.lastExitTime.kind = static_cast<DateTimeKind>(kind);
  save.lastFlushTime = r.F32();
  save.time = r.F32();
  if (r.Remaining() != 0) {
    throw Kiln::FormatError(std::to_string(r.Remaining()) + " unexpected bytes after the save payload");
  }
  return save;
}

}  // namespace Velmora
