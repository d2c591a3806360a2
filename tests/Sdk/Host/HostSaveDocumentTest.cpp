#include "Sdk/Host/HostSaveDocument.h"

#include <gtest/gtest.h>

#include "Base/KeyBlob.h"
#include "Base/RecordJson.h"
#include "Engine/Errors.h"
#include "Save/SaveKeyHash.h"

namespace Velmora::Sdk {
namespace {

// The hash that a newly folded host state container is expected to carry, and under which the
// merge test stores its existing one.
const int32_t StateHash = SaveKeyHash("velmora_sdk_state");

// Turns a refusal into its message so tables can compare plain strings. A text that parses yields
// "(accepted)", which matches no expected message, and an exception of an unrelated type escapes
// and fails the test.
std::string ErrorOf(std::string_view json) {
  try {
    HostSaveDocument::FromJson(json);
  } catch (const Kiln::FormatError& failure) {
    return failure.what();
  }
  return "(accepted)";
}

// A schema-2 text with one container {hash 1, json} and exactly totalBytes long: the json is padded with a
// string field to reach the length.
std::string SnapshotOfLength(size_t totalBytes) {
  // The inner json sits inside a JSON string, so its quotes are already escaped here. The filler
  // 'x' needs no escape, so each one adds exactly one byte. totalBytes must be at least the
  // combined size of head and tail, because the unsigned subtraction wraps below that.
  const std::string head = "{\"schemaVersion\":2,\"gameTime\":0,\"lastExitTicks\":0,\"saves\":[{\"hash\":1,\"json\":\"{\\\"p\\\":\\\"";
  const std::string tail = "\\\"}\"}]}";
  return head + std::string(totalBytes - head.size() - tail.size(), 'x') + tail;
}

TEST(HostSaveDocumentTest, MalformedDocumentsAreRefusedWithTheirText) {
  struct Case {
    const char* name;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"blank", " \n\t ", "snapshot is empty"},
      {"no-break and ideographic spaces only", "\xC2\xA0 \xE3\x80\x80", "snapshot is empty"},
      {"not json", "{\"saves\":[}", "snapshot is not valid json: invalid number at 10"},
      {"trailing", "{} x", "snapshot is not valid json: trailing characters at 3"},
      {"array root", "[]", "snapshot root must be an object"},
      {"no list", "{\"schemaVersion\":2}", "snapshot has neither schemaVersion nor saves"},
      {"saves not array, no saveObjects", "{\"saves\":{}}", "snapshot has neither schemaVersion nor saves"},
      {"version 3", "{\"schemaVersion\":3,\"saves\":[]}", "unsupported snapshot schema version: 3"},
      {"version 0", "{\"schemaVersion\":0,\"saves\":[]}", "unsupported snapshot schema version: 0"},
      {"entry not object", "{\"saves\":[null]}", "snapshot save entry must be an object"},
      {"hash missing", "{\"saves\":[{\"json\":\"{}\"}]}", "snapshot save entry has no integer hash"},
      {"hash past int32", "{\"saves\":[{\"hash\":2147483648,\"json\":\"{}\"}]}",
       "snapshot save entry has no integer hash"},
      {"hash as float", "{\"saves\":[{\"hash\":1.0,\"json\":\"{}\"}]}", "snapshot save entry has no integer hash"},
      {"hash as text", "{\"saves\":[{\"hash\":\"1\",\"json\":\"{}\"}]}", "snapshot save entry has no integer hash"},
      {"json empty", "{\"saves\":[{\"hash\":1,\"json\":\"\"}]}", "snapshot save json is empty"},
      {"json not a string", "{\"saves\":[{\"hash\":1,\"json\":{}}]}", "snapshot save json is empty"},
      {"json not an object", "{\"saves\":[{\"hash\":1,\"json\":\"[1]\"}]}", "snapshot save json is not an object"},
      {"json not json", "{\"saves\":[{\"hash\":1,\"json\":\"{\\\"a\\\":}\"}]}", "snapshot save json is not an object"},
      {"duplicate hash",
       "{\"schemaVersion\":2,\"saves\":[{\"hash\":-7,\"json\":\"{}\"},{\"hash\":-7,\"json\":\"{\\\"a\\\":1}\"}]}",
       "duplicated save hash: -7"},
      {"unreadable legacy state",
       "{\"schemaVersion\":1,\"processedPurchases\":[\"tx\"],\"saves\":[{\"hash\":5,\"json\":"
       "\"{\\\"kind\\\":\\\"velmora.sdk.state\\\",\\\"walletUpdatedAt\\\":\\\"yesterday\\\"}\"}]}",
       "host state container is not readable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.json), c.error);
  }
  EXPECT_THROW(HostSaveDocument::FromJson(static_cast<const std::string*>(nullptr)), Kiln::ArgumentError);
}

TEST(HostSaveDocumentTest, SchemaTwoTextRoundTripsExactly) {
  const std::string text =
      "{\"schemaVersion\":2,\"gameTime\":12.5,\"lastExitTicks\":638000000000000000,\"saves\":["
      "{\"hash\":1099313834,\"json\":\"{\\\"amount\\\":5}\"},{\"hash\":-3,\"json\":\"{\\\"s\\\":\\\"a\\\\nb\\\"}\"}]}";
  // Surrounding white space of any kind is not part of the document.
  HostSaveDocument document = HostSaveDocument::FromJson("\xC2\xA0 " + text + "\n\xE3\x80\x80");
  EXPECT_FALSE(document.IsEmpty);
  EXPECT_EQ(document.SourceVersion, 2);
  EXPECT_EQ(document.GameTime, 12.5f);
  EXPECT_EQ(document.LastExitTicks, 638000000000000000);
  ASSERT_EQ(document.Containers.size(), 2u);
  EXPECT_EQ(document.Containers[1].json, "{\"s\":\"a\\nb\"}");
  EXPECT_EQ(document.ToJson(), text);
  EXPECT_EQ(document.Schema2Bytes(), text.size());
}

// A bare {} is accepted as empty, whereas an object that has a schemaVersion but no save list is
// refused in the table above.
TEST(HostSaveDocumentTest, EmptyObjectIsAnEmptyDocument) {
  HostSaveDocument document = HostSaveDocument::FromJson(" {} ");
  EXPECT_TRUE(document.IsEmpty);
  EXPECT_EQ(document.SourceVersion, 2);
  EXPECT_TRUE(document.Containers.empty());
}

TEST(HostSaveDocumentTest, RawSaveLayoutReadsAsSchemaOneAndIsRewrittenAsSchemaTwo) {
  HostSaveDocument document = HostSaveDocument::FromJson(
      "{\"gameTime\":30,\"lastExitTime\":{\"ticks\":99},\"saveObjects\":[{\"hash\":4,\"json\":\"{}\"}]}");
  EXPECT_EQ(document.SourceVersion, 2);
  EXPECT_EQ(document.GameTime, 30.0f);
  EXPECT_EQ(document.LastExitTicks, 99);
  EXPECT_EQ(document.ToJson(),
            "{\"schemaVersion\":2,\"gameTime\":30,\"lastExitTicks\":99,\"saves\":[{\"hash\":4,\"json\":\"{}\"}]}");

  // lastExitTicks wins over lastExitTime; negative values and odd game times become 0.
  HostSaveDocument other = HostSaveDocument::FromJson(
      "{\"gameTime\":\"5\",\"lastExitTicks\":-4,\"lastExitTime\":{\"ticks\":7},\"saves\":[]}");
  EXPECT_EQ(other.GameTime, 0.0f);
  // The fallback depends on lastExitTicks being absent, not on it being usable: -4 is present, so
  // it becomes 0 and the 7 is ignored.
  EXPECT_EQ(other.LastExitTicks, 0);
  EXPECT_EQ(HostSaveDocument::FromJson("{\"gameTime\":-2.5,\"lastExitTime\":{\"ticks\":7},\"saves\":[]}").LastExitTicks,
            7);
  // 1e300 is finite as a double but lies beyond the range of float, so it is read as 0 instead of
  // becoming infinity.
  EXPECT_EQ(HostSaveDocument::FromJson("{\"gameTime\":1e300,\"saves\":[]}").GameTime, 0.0f);
}

TEST(HostSaveDocumentTest, SchemaOneKeysAreFoldedIntoANewHostStateContainer) {
  HostSaveDocument document = HostSaveDocument::FromJson(
      "{\"schemaVersion\":1,\"walletUpdatedAt\":1700,\"processedPurchases\":[\"p1\",\"\",7,\"p2\",\"p1\"],"
      "\"processedRedeems\":[\"r1\"],\"saves\":[{\"hash\":4,\"json\":\"{}\"}]}");
  ASSERT_EQ(document.Containers.size(), 2u);
  // The text had no state container, so one is appended after the existing entries and their
  // positions do not change.
  EXPECT_EQ(document.Containers[1].hash, StateHash);
  SnapshotContainerDto* container = nullptr;
  std::optional<HostSdkSave> state;
  ASSERT_TRUE(document.TryGetStateContainer(container, state));
  ASSERT_TRUE(state.has_value());
  // The returned pointer refers to the element inside the document, not to a copy, so changing the
  // Containers vector can invalidate it.
  EXPECT_EQ(container, &document.Containers[1]);
  // Of "p1", "", 7, "p2", "p1" only two keys survive: the empty string, the number and the repeat
  // are dropped, and the stored count below must agree with the blob.
  EXPECT_EQ(KeyBlob::Decode(state->processedPurchasesBlob), (KeySet{"p1", "p2"}));
  EXPECT_EQ(state->processedPurchasesCount, 2);
  EXPECT_EQ(KeyBlob::Decode(state->processedRedeemsBlob), KeySet{"r1"});
  EXPECT_EQ(state->walletUpdatedAt, 1700);
  EXPECT_TRUE(document.HasRealIdempotencyFacts());
  // The re-written text is schema 2 and reads back to the same facts without folding again.
  HostSaveDocument again = HostSaveDocument::FromJson(document.ToJson());
  // Equal containers show that the written text no longer holds the root-level lists; their
  // content now lives only in the state container.
  EXPECT_EQ(again.Containers, document.Containers);
}

TEST(HostSaveDocumentTest, SchemaOneKeysMergeIntoTheExistingStateContainerAndKeepTheLaterStamp) {
  HostSdkSave existing;
  existing.TryAddProcessedPurchase("old");
  existing.walletUpdatedAt = 5000;
  const std::string stateJson = RecordJson::Write(existing);
  // The text has no schemaVersion, yet its root-level keys are still folded. The state json is
  // escaped because it is embedded as a string value.
  const std::string text = "{\"walletUpdatedAt\":1000,\"processedPurchases\":[\"new\"],\"saves\":[{\"hash\":" +
                           std::to_string(StateHash) + ",\"json\":\"" + JsonX::Escape(stateJson) + "\"}]}";
  HostSaveDocument document = HostSaveDocument::FromJson(text);
  // Folding reuses the container already there; adding a second one with the same hash would break
  // the rule against duplicates.
  ASSERT_EQ(document.Containers.size(), 1u);
  HostSdkSave folded = RecordJson::Read<HostSdkSave>(document.Containers[0].json);
  EXPECT_EQ(KeyBlob::Decode(folded.processedPurchasesBlob), (KeySet{"old", "new"}));
  // The later of the two stamps is kept, 5000 over 1000, so folding old keys cannot move the
  // wallet time backwards.
  EXPECT_EQ(folded.walletUpdatedAt, 5000);
}

TEST(HostSaveDocumentTest, SizeLimitIsExactToTheByte) {
  const std::string atLimit = SnapshotOfLength(HostSaveDocument::MaxSnapshotBytes);
  ASSERT_EQ(atLimit.size(), HostSaveDocument::MaxSnapshotBytes);
  HostSaveDocument accepted = HostSaveDocument::FromJson(atLimit);
  EXPECT_EQ(accepted.ToJson(), atLimit);

  EXPECT_EQ(ErrorOf(SnapshotOfLength(HostSaveDocument::MaxSnapshotBytes + 1)),
            "snapshot exceeds cloudSaveMaxBytes: 524289");
  // The limit is on the written text: characters that need escaping count with their escapes.
  accepted.Containers[0].json.back() = '\n';  // two bytes once escaped
  // The newline replaced the closing brace, so one written byte became two and the total is 524288
  // + 1. Schema2Bytes only measures; the refusal comes from ToJson.
  EXPECT_EQ(accepted.Schema2Bytes(), HostSaveDocument::MaxSnapshotBytes + 1);
  try {
    accepted.ToJson();
    ADD_FAILURE() << "ToJson accepted a text over the limit";
  } catch (const Kiln::FormatError& failure) {
    EXPECT_STREQ(failure.what(), "snapshot exceeds cloudSaveMaxBytes: 524289");
  }
  EXPECT_THROW(HostSaveDocument::FromContainers(accepted.Containers, 0, 0), Kiln::FormatError);
}

// The limit check sums each container's size from its hash's digits and the escaped length its object check
// counted: hashes of every width and sign, and texts with whitespace, escapes and control bytes, padded to
// exactly the limit and one byte past it.
TEST(HostSaveDocumentTest, SizeLimitCountsEveryHashWidthAndEscape) {
  std::vector<SnapshotContainerDto> containers;
  const int32_t hashes[] = {0, 9, 10, -1, -9, -10, 99999, 1000000000, -1000000000, INT32_MAX, INT32_MIN};
  const char* texts[] = {"{}", "{\"a\":\"x\ty\"}", " {\"q\":\"\\\"\\\\\"}\n", "{\"c\":\"\x01\x1f\"}", "{\r\n\"g\":\"\xc3\xa9\"}"};
  // The eleven hashes cycle through the five texts, so index 5 starts again at "{}".
  for (size_t i = 0; i < std::size(hashes); ++i) containers.push_back({hashes[i], texts[i % std::size(texts)]});
  containers.push_back({12345, "{\"f\":\"\"}"});
  // Measured while the last container's field is still empty. Every 'p' added later costs one
  // byte, so target - base of them reach the target exactly.
  const size_t base = HostSaveDocument::FromContainers(containers, 1.5f, 7).Schema2Bytes();
  for (const size_t target : {HostSaveDocument::MaxSnapshotBytes, HostSaveDocument::MaxSnapshotBytes + 1}) {
    SCOPED_TRACE(target);
    containers.back().json = "{\"f\":\"" + std::string(target - base, 'p') + "\"}";
    // Filled field by field so that an oversized document can exist and be measured before
    // Validate sees it. The times must equal those used for base, because their digits count
    // towards the size.
    HostSaveDocument document;
    document.Containers = containers;
    document.GameTime = 1.5f;
    document.LastExitTicks = 7;
    EXPECT_EQ(document.Schema2Bytes(), target);
    if (target == HostSaveDocument::MaxSnapshotBytes) {
      EXPECT_NO_THROW(document.Validate());
      EXPECT_EQ(document.ToJson().size(), target);
    } else {
      try {
        document.Validate();
        ADD_FAILURE() << "a text one byte over the limit was accepted";
      } catch (const Kiln::FormatError& failure) {
        EXPECT_STREQ(failure.what(), "snapshot exceeds cloudSaveMaxBytes: 524289");
      }
    }
  }
}

// FromJson reads the layout ToJson writes without building a tree; on every text it must give what the tree
// reader gives: the same document, or the same error. The shapes near the written one, where a quick reader
// could go wrong.
TEST(HostSaveDocumentTest, QuickReadOfTheWrittenLayoutAgreesWithTheTreeReader) {
  const std::string head = "{\"schemaVersion\":2,\"gameTime\":1.5,\"lastExitTicks\":9,\"saves\":[";
  auto entry = [](const std::string& hash, const std::string& json) {
    return "{\"hash\":" + hash + ",\"json\":\"" + json + "\"}";
  };
  const std::string one = entry("5", "{}");
  const std::vector<std::string> texts = {
      head + one + "]}",
      head + "]}",
      head + entry("-2147483648", "{}") + "," + entry("2147483647", "{\\\"a\\\":[1]}") + "," + entry("0", " {} ") + "]}",
      // Numbers at the edges of what the written form holds.
      head + entry("2147483648", "{}") + "]}",
      head + entry("-2147483649", "{}") + "]}",
      head + entry("-0", "{}") + "]}",
      head + entry("007", "{}") + "]}",
      head + entry("+5", "{}") + "]}",
      head + entry("5e0", "{}") + "]}",
      head + entry("5.0", "{}") + "]}",
      head + entry("12345678901", "{}") + "]}",
      "{\"schemaVersion\":2.0,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":02,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":+2,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":\"2\",\"saves\":[" + one + "]}",
      "{\"schemaVersion\":3,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"gameTime\":-0.0,\"lastExitTicks\":-5,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"gameTime\":1e400,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"gameTime\":1e-400,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"gameTime\":null,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"gameTime\":+,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"lastExitTicks\":9223372036854775807,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"lastExitTicks\":9223372036854775808,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"lastExitTicks\":9.5,\"lastExitTime\":{\"ticks\":3},\"saves\":[" + one + "]}",
      // Repeated and unexpected keys, other orders.
      "{\"saves\":[" + one + "],\"schemaVersion\":2}",
      "{\"schemaVersion\":2,\"saves\":[" + one + "],\"saves\":[" + entry("6", "{}") + "]}",
      "{\"schemaVersion\":2,\"schemaVersion\":1,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"saves\":[{\"hash\":1,\"hash\":2,\"json\":\"{}\"}]}",
      "{\"schemaVersion\":2,\"saves\":[{\"json\":\"{}\",\"hash\":2}]}",
      "{\"schemaVersion\":2,\"saves\":[{\"hash\":2,\"json\":\"{}\",\"extra\":0}]}",
      "{\"schemaVersion\":2,\"sav\\u0065s\":[" + one + "]}",
      "{\"schemaVersion\":2,\"saves\":[" + one + "],\"walletUpdatedAt\":5}",
      "{\"schemaVersion\":2,\"saves\":[" + one + "],\"processedRedeems\":[\"r\"]}",
      "{\"schemaVersion\":1,\"saves\":[" + one + "]}",
      "{\"schemaVersion\":2,\"saveObjects\":[" + one + "]}",
      "{\"schemaVersion\":2,\"saves\":[" + one + "," + one + "]}",
      // Whitespace the tree reader skips, and bytes it does not.
      "{ \"schemaVersion\" : 2 , \"saves\" : [ " + one + " ] }",
      "{\"schemaVersion\":2,\"saves\":[" + one + "]}\v",
      "{\"schemaVersion\":2,\"saves\":[" + one + "]} x",
      "{\"schemaVersion\":2,\"saves\":[" + one + "]",
      // Escapes in the container text.
      head + entry("5", "{\\\"s\\\":\\\"\\\\n\\\\u00e9\\\"}\\n\\t\\r\\/") + "]}",
      head + entry("5", "{\\\"s\\\":\\\"\\u00e9\\u0001\\u0000\\\"}") + "]}",
      head + entry("5", "{\\\"s\\\":\\\"\\ud83d\\ude00\\\"}") + "]}",
      head + entry("5", "{\\\"s\\\":\\\"\\ud83d\xed\xb8\x80\\\"}") + "]}",
      head + entry("5", "{\\\"s\\\":\\\"\xed\xa0\xbd\\ude00\\\"}") + "]}",
      head + entry("5", "{\\\"s\\\":\\\"\\udc00\\\"}") + "]}",
      head + entry("5", "{\\\"s\\\":\\\"\\u00zz\\\"}") + "]}",
      head + entry("5", "{\\\"s\\\":\\\"\\x\\\"}") + "]}",
      head + entry("5", "{\\\"s\\\":\\\"\x01\\\"}") + "]}",
      head + entry("5", "") + "]}",
      head + entry("5", "[]") + "]}",
      head + entry("5", "{\\\"a\\\":}") + "]}",
      head + "{\"hash\":5,\"json\":\"{}",
      head + "{\"hash\":5,\"json\":\"{}\\",
      // The size limit, at and one byte over.
      SnapshotOfLength(HostSaveDocument::MaxSnapshotBytes),
      SnapshotOfLength(HostSaveDocument::MaxSnapshotBytes + 1),
  };
  auto read = [](auto reader) -> std::string {
    try {
      const HostSaveDocument document = reader();
      std::string text = std::to_string(document.SourceVersion) + " " + std::to_string(document.GameTime) + " " +
                         std::to_string(document.LastExitTicks) + (document.IsEmpty ? " empty" : "");
      for (const SnapshotContainerDto& container : document.Containers) {
        text += " [" + std::to_string(container.hash) + " " + container.json + "]";
      }
      return text;
    } catch (const Kiln::FormatError& failure) {
      return std::string("error: ") + failure.what();
    }
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 160));
    EXPECT_EQ(read([&] { return HostSaveDocument::FromJson(text); }),
              read([&] { return HostSaveDocument::FromJsonTree(text); }));
  }
  // The written layout itself reads to what was written.
  EXPECT_EQ(read([&] { return HostSaveDocument::FromJson(texts[2]); }),
            "2 1.500000 9 [-2147483648 {}] [2147483647 {\"a\":[1]}] [0  {} ]");
}

TEST(HostSaveDocumentTest, FromContainersSkipsEmptyJsonAndClampsTimes) {
  HostSaveDocument document =
      HostSaveDocument::FromContainers({{1, "{}"}, {2, ""}, {3, "{\"a\":1}"}}, -1.0f, -20);
  // The entry with empty json is dropped without an error and the others keep their order,
  // although FromJson refuses an empty json.
  EXPECT_EQ(document.Containers, (std::vector<SnapshotContainerDto>{{1, "{}"}, {3, "{\"a\":1}"}}));
  EXPECT_EQ(document.GameTime, 0.0f);
  EXPECT_EQ(document.LastExitTicks, 0);
  EXPECT_THROW(HostSaveDocument::FromContainers({{1, "{}"}, {1, "{}"}}, 0, 0), Kiln::FormatError);

  HostSaveDocument edited = document;
  edited.GameTime = -1;
  // FromContainers corrects a negative time to 0, but Validate refuses one set directly on the
  // document.
  EXPECT_THROW(edited.Validate(), Kiln::FormatError);
}

TEST(HostSaveDocumentTest, StateJsonIsMarkedOrCarriesAStampWithKeys) {
  struct Case {
    const char* json;
    bool state;
  };
  // Either the exact, case-sensitive kind marker is enough, or walletUpdatedAt must appear
  // together with a processed-keys field. Presence counts, not value: a null stamp with an empty
  // blob qualifies, while a stamp or a blob alone does not. Arrays and unparsable text give false
  // instead of throwing.
  const Case cases[] = {
      {"{\"kind\":\"velmora.sdk.state\"}", true},
      {"{\"kind\":\"velmora.sdk.State\"}", false},
      {"{\"walletUpdatedAt\":5}", false},
      {"{\"walletUpdatedAt\":5,\"processedRedeems\":[]}", true},
      {"{\"walletUpdatedAt\":null,\"processedPurchasesBlob\":\"\"}", true},
      {"{\"processedPurchasesBlob\":\"\"}", false},
      {"[\"kind\"]", false},
      {"not json", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(HostSaveDocument::IsStateJson(c.json), c.state);
  }
}

}  // namespace
}  // namespace Velmora::Sdk
