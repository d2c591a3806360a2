/*
 * Checks the binary save format by encoding stores, editing the bytes and decoding them again. A
 * store has two container lists, a saved array and a working list, and the current layout writes
 * shared containers once and lets the working list refer to them by position. Tests that edit the
 * payload call Reseal before decoding, since otherwise the length or checksum test would reject
 * the bytes before the part under test is reached. Encoding a decoded store again and comparing
 * bytes catches differences that the single checks miss.
 */
#include "Save/SaveFileCodec.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <string_view>

#include "Save/Serializer.h"
#include "Save/SimpleSave.h"

namespace Velmora {
namespace {

// A save with every member set to a value that would show a swap or a lost bit.
GlobalSave RichSave() {
  GlobalSave save;
  save.AddContainer(-5, "{\"a\":1}");
  // The length is given because the text holds a zero byte, where a plain C string would end: 5
  // letters, 2 raw bytes, a space and 4 letters make 12.
  save.AddContainer(7, std::string("bytes\0\xff kept", 12));
  save.AddContainer(8, "");
  save.GetSaveObject<SimpleIntSave>(9)->SetValue(3);
  // Negative zero equals zero in a normal comparison, so only a bit comparison shows a lost sign.
  // SetTimeline below takes this as the last flush time, so it has to be set before that call;
  // 9.75 then makes the current time differ.
  save.SetTime(-0.0f);
  // Brings container 9 into the saved array and writes its live object as JSON; until then it is
  // in the working list only.
  save.SyncContainers();
  save.SetTimeline(7.25f, 638000000000000123);
  save.SetTime(9.75f);
  return save;
}

TEST(SaveFileCodecTest, RoundTripsEveryPersistedMember) {
  GlobalSave save = RichSave();
  GlobalSave back = SaveFileCodec::Decode(SaveFileCodec::Encode(save));
  for (const auto& [a, b] : {std::pair{save.SavedContainers(), back.SavedContainers()},
                             std::pair{save.GetContainers(), back.GetContainers()}}) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]->hash, b[i]->hash);
      EXPECT_EQ(a[i]->json, b[i]->json);
      EXPECT_EQ(a[i]->Restored, b[i]->Restored);
      // Decoding restores text only; typed objects are built when a record is first asked for.
      EXPECT_FALSE(b[i]->HasLiveObject());
    }
  }
  // Index 3 is container 9, the fourth one added and the only one made through a typed record.
  EXPECT_TRUE(back.GetContainers()[3]->Restored);
  EXPECT_EQ(back.GetContainers()[3]->json, "{\"value\":3}");
  EXPECT_EQ(std::bit_cast<uint32_t>(back.StoredGameTime()), std::bit_cast<uint32_t>(7.25f));
  EXPECT_EQ(back.LastExitTime(), (SaveDateTime{638000000000000123, DateTimeKind::Local}));
  EXPECT_EQ(std::bit_cast<uint32_t>(back.LastFlushTime()), std::bit_cast<uint32_t>(-0.0f));
  EXPECT_EQ(back.Time(), 9.75f);
  EXPECT_EQ(SaveFileCodec::Encode(back), SaveFileCodec::Encode(save));
}

// Occurrences of text in the bytes.
size_t CountOf(const std::vector<uint8_t>& bytes, std::string_view text) {
  size_t count = 0;
  for (auto it = bytes.begin();; ++it) {
    // The loop's own increment moves one byte past a hit, so overlapping matches count too and the
    // same hit is not found twice.
    it = std::search(it, bytes.end(), text.begin(), text.end());
    if (it == bytes.end()) return count;
    ++count;
  }
}

// Rewrites the header's length and checksum after a test has edited the payload.
void Reseal(std::vector<uint8_t>& bytes) {
  const auto put = [&](size_t offset, uint32_t v) {
    // Stores the number with its lowest byte first, so 0x0102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(12, static_cast<uint32_t>(bytes.size() - SaveFileCodec::HeaderSize));
  // The checksum covers the payload only, so a change to the header does not alter it.
  put(16, static_cast<uint32_t>(crc32(0L, bytes.data() + SaveFileCodec::HeaderSize,
                                      static_cast<uInt>(bytes.size() - SaveFileCodec::HeaderSize))));
}

TEST(SaveFileCodecTest, EachContainerTextIsStoredOnceAndTheListSharesTheArraysObjects) {
  GlobalSave save = RichSave();
  const std::string marker = "{\"marker\":\"" + std::string(300, 'm') + "\"}";
  save.AddContainer(12, marker);
  save.GetSaveObject<SimpleIntSave>(14)->SetValue(4);  // in the working list only, until the next flush
  const std::vector<uint8_t> bytes = SaveFileCodec::Encode(save);
  EXPECT_EQ(CountOf(bytes, marker), 1u);

  GlobalSave back = SaveFileCodec::Decode(bytes);
  const std::vector<ContainerPtr> list = back.GetContainers();
  const std::vector<ContainerPtr> saved = back.SavedContainers();
  // RichSave leaves four containers in the array and the marker makes five. Container 14 has not
  // been flushed, so it is the sixth entry of the working list and missing here.
  ASSERT_EQ(saved.size(), 5u);
  ASSERT_EQ(list.size(), 6u);
  // Comparing addresses, not contents: a copy would let the two lists drift apart after loading.
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(list[i].get(), saved[i].get()) << i;
  EXPECT_EQ(list[4]->json, marker);
  EXPECT_EQ(list[5]->hash, 14);
  EXPECT_TRUE(list[5]->Restored);
  EXPECT_EQ(SaveFileCodec::Encode(back), bytes);
}

TEST(SaveFileCodecTest, WorkingListReferencesAnyArrayPositionAndNothingOutsideIt) {
  GlobalSave save;
  save.AddContainer(1, "{}");
  save.AddContainer(2, "{}");
  std::vector<uint8_t> bytes = SaveFileCodec::Encode(save);
  // Header, array (presence, count, two containers of 11 bytes), then the list's presence and count.
  const size_t firstReference = SaveFileCodec::HeaderSize + 5 + 22 + 5;
  // Positions count from 1 and each reference takes four bytes, so the second one starts at offset
  // 4.
  ASSERT_EQ(bytes[firstReference], 1);
  ASSERT_EQ(bytes[firstReference + 4], 2);
  // The list now names container 2 and then container 1, while the array keeps its order.
  std::swap(bytes[firstReference], bytes[firstReference + 4]);
  Reseal(bytes);
  GlobalSave back = SaveFileCodec::Decode(bytes);
  ASSERT_EQ(back.GetContainers().size(), 2u);
  EXPECT_EQ(back.GetContainers()[0].get(), back.SavedContainers()[1].get());
  EXPECT_EQ(back.GetContainers()[1].get(), back.SavedContainers()[0].get());
  EXPECT_EQ(SaveFileCodec::Encode(back), bytes);

  bytes[firstReference + 4] = 3;
  Reseal(bytes);
  try {
    SaveFileCodec::Decode(bytes);
    ADD_FAILURE() << "decoded";
  } catch (const Kiln::FormatError& error) {
    // Entries are counted from 0 but containers from 1, so the second entry is "entry 1", and 3 is
    // just past the last valid position.
    EXPECT_STREQ(error.what(), "working list entry 1 refers to container 3 of 2");
  }
}

// A file as earlier builds wrote it (version 1: the working list stored in full, here with one container
// the array does not hold yet).
TEST(SaveFileCodecTest, ReadsFilesOfTheEarlierLayout) {
  const char* hex =
      "564c4d52534156450100000077000000e84321b80102000000fbffffff070000007b2261223a317d00090000000b0000007b227661"
      "6c7565223a337d010103000000fbffffff070000007b2261223a317d00090000000b0000007b2276616c7565223a337d010b0000"
      "00070000007b2262223a327d000000e8407b00b3a69ea1da08020000008000001c41";
  std::vector<uint8_t> bytes;
  // Takes two hex digits per byte, so the text must have an even number of digits.
  for (const char* p = hex; p[0] != '\0'; p += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  GlobalSave back = SaveFileCodec::Decode(bytes);
  const std::vector<ContainerPtr> saved = back.SavedContainers();
  const std::vector<ContainerPtr> list = back.GetContainers();
  ASSERT_EQ(saved.size(), 2u);
  // The third entry, hash 11, exists in the working list alone and must not be dropped when the
  // array is read.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(saved[0]->hash, -5);
  EXPECT_EQ(saved[0]->json, "{\"a\":1}");
  EXPECT_FALSE(saved[0]->Restored);
  EXPECT_EQ(saved[1]->json, "{\"value\":3}");
  EXPECT_TRUE(saved[1]->Restored);
  EXPECT_EQ(list[1]->json, "{\"value\":3}");
  EXPECT_EQ(list[2]->hash, 11);
  EXPECT_EQ(list[2]->json, "{\"b\":2}");
  EXPECT_EQ(back.StoredGameTime(), 7.25f);
  EXPECT_EQ(back.LastExitTime(), (SaveDateTime{638000000000000123, DateTimeKind::Local}));
  EXPECT_EQ(std::bit_cast<uint32_t>(back.LastFlushTime()), std::bit_cast<uint32_t>(-0.0f));
  EXPECT_EQ(back.Time(), 9.75f);
  // Written again, it takes this build's layout and reads back the same.
  const std::vector<uint8_t> again = SaveFileCodec::Encode(back);
  // The version starts at byte 8 of the header; its low byte is enough for small version numbers.
  EXPECT_EQ(again[8], SaveFileCodec::Version);
  GlobalSave reread = SaveFileCodec::Decode(again);
  ASSERT_EQ(reread.GetContainers().size(), 3u);
  EXPECT_EQ(reread.GetContainers()[2]->json, "{\"b\":2}");
  EXPECT_EQ(SaveFileCodec::Encode(reread), again);
}

TEST(SaveFileCodecTest, AbsentListsStayAbsent) {
  GlobalSave back = SaveFileCodec::Decode(SaveFileCodec::Encode(GlobalSave{}));
  EXPECT_TRUE(back.SavedContainers().empty());
  // The list reads as empty whether it is absent or has no entries, so the byte comparison is what
  // shows that absence is kept.
  EXPECT_EQ(SaveFileCodec::Encode(back), SaveFileCodec::Encode(GlobalSave{}));
}

TEST(SaveFileCodecTest, EveryTruncationFlippedBitAndAppendedByteIsUnreadable) {
  const std::vector<uint8_t> good = SaveFileCodec::Encode(RichSave());
  auto expectUnreadable = [](const std::vector<uint8_t>& bytes) {
    GlobalSave value;
    std::string error;
    EXPECT_FALSE(Serializer::TryDeserializeBytes(bytes, value, error));
    EXPECT_EQ(error.rfind("FormatError: ", 0), 0u) << error;
    // A failed decode must leave the caller's store empty and not half filled.
    EXPECT_TRUE(value.GetContainers().empty());
  };
  for (size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE("truncated to " + std::to_string(length));
    expectUnreadable({good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)});
  }
  for (size_t i = 0; i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE("byte " + std::to_string(i) + " bit " + std::to_string(bit));
      std::vector<uint8_t> flipped = good;
      // CRC-32 detects any single flipped bit in the payload; flips in the header have to be
      // caught by the checks on its own fields.
      flipped[i] ^= static_cast<uint8_t>(1u << bit);
      expectUnreadable(flipped);
    }
  }
  std::vector<uint8_t> longer = good;
  // The original payload and its checksum are unchanged here, so the stored length is what gives
  // the extra byte away.
  longer.push_back(0);
  expectUnreadable(longer);
}

TEST(SaveFileCodecTest, HeaderFailuresSayWhatIsWrong) {
  std::vector<uint8_t> good = SaveFileCodec::Encode(GlobalSave{});
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    const char* fragment;
  };
  const Case cases[] = {
      {"magic", 0, 'X', "bad magic"},
      {"version", 8, 3, "unsupported save file version 3"},
      {"length", 12, 0, "payload length mismatch"},
      {"checksum", 16, 0, "checksum mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    // Makes sure the byte really changes: if the checksum's low byte already is 0, writing 0 would
    // leave a valid file, so 1 is written instead.
    bytes[c.offset] = c.value == bytes[c.offset] ? static_cast<uint8_t>(c.value + 1) : c.value;
    try {
      SaveFileCodec::Decode(bytes);
      ADD_FAILURE() << "decoded";
    } catch (const Kiln::FormatError& error) {
      EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace Velmora
