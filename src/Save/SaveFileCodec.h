#pragma once
// The byte form of a GlobalSave in the save file. All integers little-endian.
//
//   offset  size  field
//   0       8     magic "VLMRSAVE"
//   8       4     format version (u32) = 2
//   12      4     payload length in bytes (u32), must equal the rest of the file
//   16      4     CRC-32 (zlib polynomial) of the payload (u32)
//   20      n     payload:
//                   saveObjects      container list (below)
//                   saveObjectsList  working list (below)
//                   gameTime         f32 IEEE-754 bit pattern (u32)
//                   lastExitTime     ticks (i64), kind (u8: 0 unspecified, 1 UTC, 2 local)
//                   lastFlushTime    f32 bit pattern
//                   time             f32 bit pattern
//   container list: present (u8 0/1); when present: count (u32), then per container
//                   hash (i32), json byte length (u32), json bytes (UTF-8), Restored (u8 0/1)
//   working list:   present (u8 0/1); when present: count (u32), then per entry a reference (u32): 0 is
//                   followed by a container as above; k > 0 is the container at index k - 1 of saveObjects,
//                   the very object the array holds. The array and the list share their containers, so each
//                   container's text is stored once.
//
// Version 1 files (written by earlier builds) hold the working list as a second container list; they are
// still read.
//
// Decoding is strict: wrong magic, version, length, checksum, a byte out of range or any byte left over
// raises Kiln::FormatError, so a torn or altered file is reported unreadable and never half-read.
// Stateless; any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "Save/GlobalSave.h"

namespace Velmora {

class SaveFileCodec {
 public:
  // First bytes of every save file.
  static constexpr char Magic[9] = "VLMRSAVE";
  // The layout written by this build.
  static constexpr uint32_t Version = 2;
  // The layout of earlier builds (the working list stored in full), still read.
  static constexpr uint32_t Version1 = 1;
  // Bytes before the payload.
  static constexpr size_t HeaderSize = 20;

  // The bytes of a save (containers as they stand; the caller flushes first).
  static std::vector<uint8_t> Encode(const GlobalSave& save);
  // A save from its bytes (either version); raises Kiln::FormatError when they do not decode. Containers
  // come back without live objects; the list is as stored (Init rebuilds it from the array), its entries
  // that reference the array being the array's own container objects.
  static GlobalSave Decode(std::span<const uint8_t> bytes);
};

}  // namespace Velmora
