// A hand-rolled binary layout rather than JSON for the outer record: the containers already hold JSON text,
// and a length-prefixed form keeps their bytes exact without a second layer of escaping. The CRC-32 over
// the payload (zlib's) makes any torn or flipped byte fail the read instead of yielding a plausible save.

#include "Save/SaveFileCodec.h"

#include <zlib.h>

#include <bit>
#include <cstring>
#include <string>

#include "Engine/Errors.h"

namespace Velmora {
namespace {

class ByteWriter {
 public:
  void U8(uint8_t v) { out.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I64(int64_t v) {
    auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Text(const std::string& text) {
    U32(static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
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

void WriteList(ByteWriter& w, const std::optional<std::vector<ContainerPtr>>& list) {
  w.U8(list ? 1 : 0);
  if (!list) return;
  w.U32(static_cast<uint32_t>(list->size()));
  for (const ContainerPtr& c : *list) {
    w.U32(static_cast<uint32_t>(c->hash));
    w.Text(c->json);
    w.U8(c->Restored ? 1 : 0);
  }
}

std::optional<std::vector<ContainerPtr>> ReadList(ByteReader& r) {
  if (!r.Bool("list presence")) return std::nullopt;
  uint32_t count = r.U32();
  if (count > r.Remaining() / MinContainerBytes) {
    throw Kiln::FormatError("container count " + std::to_string(count) + " exceeds the payload");
  }
  std::vector<ContainerPtr> list;
  list.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    auto hash = static_cast<int32_t>(r.U32());
    std::string json = r.Text();
    auto container = std::make_shared<SavedDataContainer>(hash, std::move(json));
    container->Restored = r.Bool("Restored");
    list.push_back(std::move(container));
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
  ByteWriter payload;
  WriteList(payload, save.saveObjects);
  WriteList(payload, save.saveObjectsList);
  payload.F32(save.gameTime);
  payload.I64(save.lastExitTime.ticks);
  payload.U8(static_cast<uint8_t>(save.lastExitTime.kind));
  payload.F32(save.lastFlushTime);
  payload.F32(save.time);
  if (payload.out.size() > UINT32_MAX) throw Kiln::ArgumentError("save payload is larger than 4 GiB");

  ByteWriter file;
  file.out.insert(file.out.end(), Magic, Magic + 8);
  file.U32(Version);
  file.U32(static_cast<uint32_t>(payload.out.size()));
  file.U32(Crc32(payload.out));
  file.out.insert(file.out.end(), payload.out.begin(), payload.out.end());
  return file.out;
}

GlobalSave SaveFileCodec::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < HeaderSize) {
    throw Kiln::FormatError("save file is too short (" + std::to_string(bytes.size()) + " bytes)");
  }
  if (std::memcmp(bytes.data(), Magic, 8) != 0) throw Kiln::FormatError("not a save file (bad magic)");
  ByteReader header(bytes.subspan(8, HeaderSize - 8));
  uint32_t version = header.U32();
  if (version != Version) throw Kiln::FormatError("unsupported save file version " + std::to_string(version));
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
  save.saveObjectsList = ReadList(r);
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
