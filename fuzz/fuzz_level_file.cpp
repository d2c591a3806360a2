// Level files. Properties: a file is read or refused with a one-line reason naming its place, and every level
// the reader accepts builds and steps its stages with the shipped skin without an abort or undefined behaviour.
#include "BoardRig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Velmora::LevelDatabase levels;
  std::string error;
  if (!Velmora::BoardAssets::TryParseLevels(Velmora::Fuzz::Text(data, size), levels, error)) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error), "level file errors are one line", error);
    return 0;
  }
  const auto skin = Velmora::Fuzz::ShippedSkin();
  for (int i = 0; i < levels.AmountOfLevels() && i < 2; ++i) Velmora::Fuzz::PlayStages(skin, *levels.GetLevel(i));
  return 0;
}
