#pragma once
// The in-memory form of a cloud snapshot: the global save's containers plus its two time values. Reading
// accepts every layout the game has written (schema 1 with the processed keys at the root, schema 2, and the
// raw save dump with "saveObjects"), checks it strictly, and folds the keys of the old layouts into the host
// state container, so that every document, whatever it came from, is in the current layout. Writing always
// gives schema 2 and refuses a text longer than MaxSnapshotBytes.
//
// Every failure is raised as Kiln::FormatError (Kiln::ArgumentError for an absent text) whose message is the
// one-line text the host SDK is given; nothing is logged here. Reading needs nothing but the text, so a fuzzer
// can drive it alone. Stateless apart from the document itself; safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sdk/Host/HostSdkSave.h"

namespace Velmora::Sdk {

class JsonValue;

// One save container inside a snapshot: the container hash and the save object's record JSON.
struct SnapshotContainerDto {
  int32_t hash = 0;
  std::string json;

  template <class V>
  static void Fields(V& v, SnapshotContainerDto& self) {
    v("hash", self.hash);
    v("json", self.json);
  }
  bool operator==(const SnapshotContainerDto&) const = default;
};

// The schema-2 record as written.
struct HostSnapshotDto {
  int32_t schemaVersion = 2;
  // Seconds.
  float gameTime = 0;
  // 100-ns ticks since 0001-01-01, local time.
  int64_t lastExitTicks = 0;
  std::vector<SnapshotContainerDto> saves;

  template <class V>
  static void Fields(V& v, HostSnapshotDto& self) {
    v("schemaVersion", self.schemaVersion);
    v("gameTime", self.gameTime);
    v("lastExitTicks", self.lastExitTicks);
    v("saves", self.saves);
  }
};

class HostSaveDocument {
 public:
  static constexpr int32_t CurrentSchemaVersion = 2;
  // The longest schema-2 text accepted, in UTF-8 bytes.
  static constexpr size_t MaxSnapshotBytes = 524288;

  // Layout of the document; 2 for every document this class hands out.
  int32_t SourceVersion = CurrentSchemaVersion;
  // Stored play time, seconds (never negative).
  float GameTime = 0;
  // Exit time in ticks (never negative).
  int64_t LastExitTicks = 0;
  std::vector<SnapshotContainerDto> Containers;
  // The snapshot was the empty object {}: nothing to judge or apply.
  bool IsEmpty = false;

  // A document of the containers with non-empty json, in order; negative times become 0. Validated.
  static HostSaveDocument FromContainers(const std::vector<SnapshotContainerDto>& containers, float gameTime,
                                         int64_t lastExitTicks);
  // Reads and validates a snapshot of any accepted layout.
  static HostSaveDocument FromJson(std::string_view dataJson);
  // The general reader FromJson stands on: builds the text's tree and reads any layout from it. FromJson
  // reads the schema-2 form that ToJson writes without the tree and gives the same document or error as
  // this for every text.
  static HostSaveDocument FromJsonTree(std::string_view dataJson);
  // The same as FromJson(string_view); a null text raises Kiln::ArgumentError("dataJson").
  static HostSaveDocument FromJson(const std::string* dataJson);

  // The schema-2 text; raises when it would be longer than MaxSnapshotBytes.
  std::string ToJson() const;
  // Raises on the first problem: negative times, an empty or non-object container json, a repeated hash, a
  // schema-2 text over the size limit.
  void Validate() const;
  // Length in UTF-8 bytes of the schema-2 text, computed without writing it.
  size_t Schema2Bytes() const;

  // The first container whose json is a host state record, and that record when it reads whole (nullopt
  // when it does not). False when no container holds the host state.
  bool TryGetStateContainer(SnapshotContainerDto*& container, std::optional<HostSdkSave>& state);
  // A host state container exists, reads, and has a wallet stamp or processed keys.
  bool HasRealIdempotencyFacts() const;
  // The text is an object marked as the host state ("kind"), or an unmarked object with a wallet stamp and
  // at least one set of processed keys (older records).
  static bool IsStateJson(std::string_view json);
  // The same for an already parsed node.
  static bool IsStateNode(const JsonValue& node);

 private:
  // Schema2Bytes of an empty list, and what container index adds to it given its escaped text's length.
  size_t FrameBytes() const;
  // Each container adds its frame ({"hash":,"json":""}), its hash's digits, its escaped text, and a comma
  // before every container but the first.
  static size_t ContainerBytes(size_t index, int32_t hash, size_t escapedJson);
  static size_t ContainerFrameBytes();
  static size_t ContainerBytesBeyondFrame(size_t index, int32_t hash, size_t escapedJson);
  const SnapshotContainerDto* FindState(std::optional<HostSdkSave>& state) const;
  void FoldLegacyState(const std::vector<std::string>& purchases, const std::vector<std::string>& redeems,
                       int64_t walletUpdatedAt);
};

}  // namespace Velmora::Sdk
