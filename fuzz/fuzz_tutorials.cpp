// The authored tutorials file. Properties: the reader never crashes; its error and every refused entry's line
// are one line; what it accepts is playable (a known class once each, a first message, a font size above 0,
// a second message exactly for the classes that show one).
#include <set>

#include "FuzzSupport.h"
#include "UI/Tutorials/TutorialDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Brindle::TutorialDatabase;
  const std::string text = Velmora::Fuzz::Text(data, size);
  TutorialDatabase db;
  std::vector<std::string> problems;
  std::string error;
  if (!TutorialDatabase::TryParse(text, db, problems, error)) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(error), "a refused file says why in one line", error);
    return 0;
  }
  for (const std::string& problem : problems) {
    Velmora::Fuzz::Check(Velmora::Fuzz::OneLine(problem), "a refused entry says why in one line", problem);
  }
  std::set<Brindle::TutorialID> seen;
  for (const Brindle::TutorialSettings& t : db.tutorials) {
    Velmora::Fuzz::Check(t.id != Brindle::TutorialID::None && seen.insert(t.id).second, "each class once", t.type);
    Velmora::Fuzz::Check(!t.firstMessage.empty() && t.fontSize > 0.0f, "a first message at a size above 0", t.type);
    Velmora::Fuzz::Check(t.secondMessage.empty() == (t.id == Brindle::TutorialID::PUTimer), "a second message where shown", t.type);
  }
  return 0;
}
