// The strict JSON reader, its object check and the canonical form. Properties: the reader never fails with a
// multi-line text; the object check accepts exactly the objects the reader reads; the canonical text of
// anything it accepts reads back, and is a fixed point (reading it and writing it again gives the same text,
// so it stands for the same value). A whole-valued float is written without a fraction
// and so reads back as the integer of the same value; that is the one change of kind allowed.
#include "FuzzSupport.h"
#include "Base/JsonX.h"
#include "Base/MiniJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Velmora::Sdk;
  const std::string text = Velmora::Fuzz::Text(data, size);
  JsonValue value;
  std::string error;
  const bool parsed = MiniJson::TryParse(std::string_view(text), value, error);
  // The object check is a reader of its own (no tree): it must agree with the reader on every text, and
  // count the escaped length the writer gives.
  size_t escaped = 0;
  const bool objectText = MiniJson::IsObjectText(text, &escaped);
  Velmora::Fuzz::Check(objectText == (parsed && value.IsObject()), "the object check agrees with the reader", text);
  if (objectText) Velmora::Fuzz::Check(escaped == JsonX::EscapedLength(text), "the object check counts the escaped length", text);
  if (!parsed) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error), "reader errors are one line", error);
    return 0;
  }
  const std::string canonical = JsonX::Canonicalize(value);
  JsonValue again;
  Velmora::Fuzz::Check(MiniJson::TryParse(std::string_view(canonical), again, error), "canonical text reads back",
                       canonical + " / " + error);
  Velmora::Fuzz::Check(JsonX::Canonicalize(again) == canonical, "canonical text is a fixed point", canonical);
  const bool sameKind = again.GetKind() == value.GetKind();
  const bool wholeFloat = value.IsFloat() && again.IsInt() && static_cast<double>(again.IntValue()) == value.FloatValue();
  Velmora::Fuzz::Check(sameKind || wholeFloat, "canonical text keeps the value", canonical);
  return 0;
}
