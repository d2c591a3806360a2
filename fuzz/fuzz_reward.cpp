// Reward payloads as the server sends them. Properties: the lenient and the strict reader never crash, the
// strict reader refuses with a one-line reason, and what the strict reader accepts the lenient one reads the same.
#include "FuzzSupport.h"
#include "Sdk/Commerce/RewardParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::Sdk::RewardParser;
  const std::string text = Velmora::Fuzz::Text(data, size);
  const auto lenient = RewardParser::ParsePayload(text);
  std::vector<Velmora::Sdk::RewardEntry> strict;
  std::string error;
  if (!RewardParser::TryParseStrictFromJson(text, strict, error)) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error), "reward errors are one line", error);
    return 0;
  }
  Velmora::Fuzz::Check(lenient.Entries == strict, "strict and lenient readers agree on an accepted reward", text);
  return 0;
}
