#include "Base/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Velmora::Sdk {
namespace {

struct Vector {
  const char* name;
  std::string message;
  const char* digest;
};

// The standard short messages, and runs of 'a' whose padding falls on each side of a block boundary (55 bytes
// leave room for the length in one block, 56 do not; 64 fill a block exactly).
const std::vector<Vector>& Vectors() {
  static const std::vector<Vector> vectors = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"55 bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 bytes", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"63 bytes", std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"65 bytes", std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {"one million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  return vectors;
}

TEST(Sha256Test, OneShotDigestsMatchTheStandardVectors) {
  for (const Vector& v : Vectors()) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(Sha256::HashHex(v.message), v.digest);
    const std::vector<uint8_t> bytes(v.message.begin(), v.message.end());
    EXPECT_EQ(Sha256::HashHex(bytes), v.digest);
    EXPECT_EQ(Sha256::ToHex(Sha256::Hash(v.message)), v.digest);
  }
}

// Pieces of every size up to a block and a half, so pieces end on, before and after block boundaries; the
// hasher starts over after each Finish, so one object serves every message.
TEST(Sha256Test, IncrementalDigestIsTheSameWhateverThePieces) {
  Sha256 hasher;
  for (const Vector& v : Vectors()) {
    SCOPED_TRACE(v.name);
    const size_t largest = v.message.size() > 1000 ? 97 : 96;
    for (size_t piece = 1; piece <= largest; piece += v.message.size() > 1000 ? 32 : 1) {
      for (size_t at = 0; at < v.message.size(); at += piece) {
        hasher.Update(std::string_view(v.message).substr(at, piece));
        hasher.Update(nullptr, 0);
      }
      ASSERT_EQ(Sha256::ToHex(hasher.Finish()), v.digest) << "pieces of " << piece;
    }
  }
  EXPECT_EQ(Sha256::ToHex(hasher.Finish()), Vectors()[0].digest) << "nothing added since the last Finish";
}

TEST(Sha256Test, HexIsTwoLowercaseDigitsPerByte) {
  EXPECT_EQ(Sha256::ToHex(std::vector<uint8_t>{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
  EXPECT_EQ(Sha256::ToHex(std::vector<uint8_t>{}), "");
}

}  // namespace
}  // namespace Velmora::Sdk
