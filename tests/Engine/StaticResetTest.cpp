#include "Engine/StaticReset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Kiln {
namespace {

// Three entries of this test, registered like any class's: they record the order they run in, and one
// throws while `failing` is set.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}
bool failing = false;

void EngineReset() { Journal().push_back("engine"); }
void SessionReset() { Journal().push_back("session"); }
void FailingProcessReset() {
  if (failing) throw std::runtime_error("cannot reset");
  Journal().push_back("process");
}
std::string NoState() { return ""; }

}  // namespace

// Registered out of order on purpose: the run order comes from the scope, not from registration.
KILN_STATIC_RESET("test engine", ResetScope::Engine, &EngineReset, &NoState, 1000)
KILN_STATIC_RESET("test process", ResetScope::Process, &FailingProcessReset, &NoState, 1000)
KILN_STATIC_RESET("test session", ResetScope::Session, &SessionReset, &NoState, 1000)

namespace {

std::vector<std::string> OwnEntries() {
  std::vector<std::string> names;
  for (const StaticReset::Entry& entry : StaticReset::Entries()) {
    if (std::string(entry.name).rfind("test ", 0) == 0) names.push_back(entry.name);
  }
  return names;
}

TEST(StaticResetRegistryTest, ResetAllRunsSessionThenProcessThenEngineAndSkipsAFailingReset) {
  EXPECT_EQ(OwnEntries(), (std::vector<std::string>{"test session", "test process", "test engine"}));
  const int everything = static_cast<int>(StaticReset::Entries().size());

  Journal().clear();
  EXPECT_EQ(StaticReset::ResetAll(), everything);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"session", "process", "engine"}));

  Journal().clear();
  failing = true;
  EXPECT_EQ(StaticReset::ResetAll(), everything - 1) << "the failing reset is not counted";
  failing = false;
  EXPECT_EQ(Journal(), (std::vector<std::string>{"session", "engine"})) << "the others still ran";

  Journal().clear();
  StaticReset::Reset(ResetScope::Session);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"session"})) << "one scope resets only its own entries";
}

}  // namespace
}  // namespace Kiln
