// The operation journal's file. Properties: bytes are read or refused with a one-line reason; a journal that
// was read encodes to a text that reads back to the same text.
#include "FuzzSupport.h"
#include "Sdk/Host/HostJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Velmora::Sdk::HostJournal;
  Velmora::Sdk::HostJournalData journal;
  std::string error;
  if (!HostJournal::TryParseJournal(std::span<const uint8_t>(data, size), journal, error)) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error), "journal errors are one line", error);
    return 0;
  }
  const std::string text = HostJournal::Encode(journal);
  Velmora::Sdk::HostJournalData again;
  Velmora::Fuzz::Check(HostJournal::TryParseJournal(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), again, error),
                       "an encoded journal reads back", error);
  Velmora::Fuzz::Check(HostJournal::Encode(again) == text, "an encoded journal round-trips", text);
  return 0;
}
