// MiniJson against RapidJSON's DOM parser on the same bytes in the same run: a cloud snapshot of about 560 KB
// (300 containers whose "json" member is escaped record text, some of it non-ASCII) and an event payload of
// about 1.4 KB with nested members. The last lines print MiniJson's time as a multiple of RapidJSON's.

#include <benchmark/benchmark.h>

#include "support/BenchTargets.h"
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Base/JsonX.h"
#include "Base/MiniJson.h"

namespace {

using Velmora::Sdk::JsonValue;
using Velmora::Sdk::JsonX;
using Velmora::Sdk::MiniJson;

// A small deterministic generator so every run parses the same documents.
class Lcg {
 public:
  // Keeps the top 31 bits of the new state, because the low bits of such a generator repeat after
  // short cycles. A result is therefore below 2^31 and stays non-negative when callers cast it to
  // int32_t.
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  // The bound must not be zero. Below(5) gives 0 to 4.
  uint32_t Below(uint32_t bound) { return Next() % bound; }

 private:
  // The fixed seed restarts the same sequence in each new Lcg.
  uint64_t state = 0x5eed;
};

// RecordText picks with Below(16), so the list must keep 16 entries or that bound must change with
// it. The non-ASCII words put multi-byte UTF-8 into keys and strings.
const char* const Words[] = {"level", "coins", "stage", "plank", "screw", "hole", "timer", "lives",
                             "Mädchen", "größe", "niveau", "étoile", "уровень", "монеты", "レベル", "星"};

// Record JSON of about targetChars characters: the kind of text a save container holds.
std::string RecordText(Lcg& rng, size_t targetChars) {
  std::string out = "{";
  int field = 0;
  // The length is tested before a field is added, so the text can run past the target by part of
  // one field.
  while (out.size() + 2 < targetChars) {
    if (field > 0) out += ",";
    // The running field number makes each key unique within its record, even when the same word is
    // drawn twice.
    out += "\"" + std::string(Words[rng.Below(16)]) + std::to_string(field++) + "\":";
    switch (rng.Below(5)) {
      case 0: out += std::to_string(static_cast<int32_t>(rng.Next())); break;
      case 1: out += rng.Below(2) ? "true" : "false"; break;
      case 2: out += "\"" + std::string(Words[rng.Below(16)]) + " " + Words[rng.Below(16)] + "\""; break;
      // The fraction is not zero-padded: 12 and 7 give 12.7, which is still a valid JSON number.
      case 3: out += std::to_string(rng.Below(100000)) + "." + std::to_string(rng.Below(1000)); break;
      default: {
        out += "[";
        const uint32_t n = 1 + rng.Below(8);
        for (uint32_t i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(rng.Below(5000));
        out += "]";
        break;
      }
    }
  }
  out += "}";
  return out;
}

std::string SnapshotDocument() {
  Lcg rng;
  std::string out = "{\"schemaVersion\":2,\"gameTime\":73214.5,\"lastExitTicks\":638541234567890123,\"saves\":[";
  for (int i = 0; i < 300; ++i) {
    // Below(2951) gives 0 to 2950, so a record aims at 50 to 3000 characters. Every fifth one gets
    // 600 more, up to 3600.
    const size_t chars = 50 + rng.Below(2951) + (i % 5 == 0 ? 600 : 0);
    if (i) out += ",";
    // The record goes in as an escaped string, not as a nested object, so a parser has to unescape
    // its quotes but builds just one string value from it.
    out += "{\"hash\":" + std::to_string(static_cast<int32_t>(rng.Next())) + ",\"json\":\"" +
           JsonX::Escape(RecordText(rng, chars)) + "\"}";
  }
  out += "]}";
  return out;
}

std::string EventPayload() {
  return R"({"event":"PurchaseVerified","requestId":"c0a8012e-4f1b-4d2a-9b7e-3f2d1c0b9a87","timestampMs":1718091234567,)"
         R"("account":{"userId":"u_5f2c9e1b7a3d","signedIn":true,"termsAccepted":true,"region":"eu-west",)"
         R"("displayName":"Spieler Größe \u00e9\u00e8","locale":"de-DE"},)"
         R"("purchase":{"clientPurchaseId":"cp-20240611-000123","transactionKey":"txn_9a8b7c6d5e4f3a2b1c0d",)"
         R"("productId":"coins_pack_1200","state":"verified","priceMicros":4990000,"currency":"EUR","price":4.99,)"
         R"("reward":{"items":[{"id":0,"amount":1200},{"id":3,"amount":2},{"id":5,"amount":1}],)"
         R"("bonus":{"items":[{"id":0,"amount":100}],"reason":"first purchase"}},)"
         R"("receipt":{"orderId":"GPA.3345-1198-2234-55667","purchaseToken":"opaque-token-abcdefghijklmnopqrstuvwxyz0123456789",)"
         R"("acknowledged":false,"quantity":1,"signature":"MEUCIQDk3n1x0vZ5p8nYt2bq9VwH4k0sLr7yZx1Q2w3e4r5t6AIgB7n8m9l0k1j2h3g4f5d6s7a8q9w0e1r2t3y4u5i6o7p8="}},)"
         R"("server":{"verifiedAt":1718091234999,"latencyMs":182,"node":"verify-eu-3","flags":[true,false,null],)"
         R"("limits":{"daily":20,"remaining":19,"ratio":0.95},"notes":["ok","cached:false","v2"]},)"
         R"("projection":{"coins":{"before":350,"after":1650},"lives":{"current":5,"max":5,"infiniteUntil":0},)"
         R"("powerUps":[{"type":"DestroyPlank","count":3},{"type":"AddHole","count":2},{"type":"RemoveScrew","count":1},)"
         R"({"type":"FreezeTimer","count":0}]},"telemetry":{"session":"s-77f1","seq":42,"tags":["store","iap","coins"]}})";
}

// Built on the first call and kept until the program ends, so the benchmarks can hold references
// to it and share the same bytes.
const std::string& Snapshot() {
  static const std::string text = SnapshotDocument();
  return text;
}

const std::string& Event() {
  static const std::string text = EventPayload();
  return text;
}

// The value is destroyed at the end of each pass, so the time covers freeing the tree as well as
// building it.
void MiniJsonParse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    JsonValue value = MiniJson::Parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void RapidJsonParse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // A new document in each pass makes RapidJSON pay for allocating and freeing its memory too,
    // as MiniJson does above. Reusing one would tilt the comparison.
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    // main tries the documents with MiniJson alone, so a refusal by RapidJSON is reported here.
    if (document.HasParseError()) state.SkipWithError("RapidJSON rejected the document");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_Snapshot_MiniJson(benchmark::State& state) { MiniJsonParse(state, Snapshot()); }
void BM_Snapshot_RapidJson(benchmark::State& state) { RapidJsonParse(state, Snapshot()); }
void BM_Event_MiniJson(benchmark::State& state) { MiniJsonParse(state, Event()); }
void BM_Event_RapidJson(benchmark::State& state) { RapidJsonParse(state, Event()); }

BENCHMARK(BM_Snapshot_MiniJson);
BENCHMARK(BM_Snapshot_RapidJson);
BENCHMARK(BM_Event_MiniJson);
BENCHMARK(BM_Event_RapidJson);

}  // namespace

// The check also builds both static documents before a benchmark runs. The second parse is skipped
// if the first fails, so the error printed belongs to the document that failed.
int main(int argc, char** argv) {
  // Both readers must accept both documents, or the comparison means nothing.
  std::string error;
  JsonValue check;
  if (!MiniJson::TryParse(Snapshot(), check, error) || !MiniJson::TryParse(Event(), check, error)) {
    std::fprintf(stderr, "MiniJson rejected a benchmark document: %s\n", error.c_str());
    return 1;
  }
  return VelmoraBench::RunBenchmarks(argc, argv);
}
