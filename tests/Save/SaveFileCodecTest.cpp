#include "Save/SaveFileCodec.h"

#include <gtest/gtest.h>

#include <bit>

#include "Save/Serializer.h"
#include "Save/SimpleSave.h"

namespace Velmora {
namespace {

// A save with every member set to a value that would show a swap or a lost bit.
GlobalSave RichSave() {
  GlobalSave save;
  save.AddContainer(-5, "{\"a\":1}");
  save.AddContainer(7, std::string("bytes\0\xff kept", 12));
  save.AddContainer(8, "");
  save.GetSaveObject<SimpleIntSave>(9)->SetValue(3);
  save.SetTime(-0.0f);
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
      EXPECT_FALSE(b[i]->HasLiveObject());
    }
  }
  EXPECT_TRUE(back.GetContainers()[3]->Restored);
  EXPECT_EQ(back.GetContainers()[3]->json, "{\"value\":3}");
  EXPECT_EQ(std::bit_cast<uint32_t>(back.StoredGameTime()), std::bit_cast<uint32_t>(7.25f));
  EXPECT_EQ(back.LastExitTime(), (SaveDateTime{638000000000000123, DateTimeKind::Local}));
  EXPECT_EQ(std::bit_cast<uint32_t>(back.LastFlushTime()), std::bit_cast<uint32_t>(-0.0f));
  EXPECT_EQ(back.Time(), 9.75f);
  EXPECT_EQ(SaveFileCodec::Encode(back), SaveFileCodec::Encode(save));
}

TEST(SaveFileCodecTest, AbsentListsStayAbsent) {
  GlobalSave back = SaveFileCodec::Decode(SaveFileCodec::Encode(GlobalSave{}));
  EXPECT_TRUE(back.SavedContainers().empty());
  EXPECT_EQ(SaveFileCodec::Encode(back), SaveFileCodec::Encode(GlobalSave{}));
}

TEST(SaveFileCodecTest, EveryTruncationFlippedBitAndAppendedByteIsUnreadable) {
  const std::vector<uint8_t> good = SaveFileCodec::Encode(RichSave());
  auto expectUnreadable = [](const std::vector<uint8_t>& bytes) {
    GlobalSave value;
    std::string error;
    EXPECT_FALSE(Serializer::TryDeserializeBytes(bytes, value, error));
    EXPECT_EQ(error.rfind("FormatError: ", 0), 0u) << error;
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
      flipped[i] ^= static_cast<uint8_t>(1u << bit);
      expectUnreadable(flipped);
    }
  }
  std::vector<uint8_t> longer = good;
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
      {"version", 8, 2, "unsupported save file version 2"},
      {"length", 12, 0, "payload length mismatch"},
      {"checksum", 16, 0, "checksum mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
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
