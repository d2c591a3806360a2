#include "Engine/StaticReset.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace Kiln {
namespace {

// Function-local so registrations from any translation unit's static initialisers find it constructed.
std::vector<StaticReset::Entry>& Registry() {
  static std::vector<StaticReset::Entry> entries;
  return entries;
}

bool RunsBefore(const StaticReset::Entry& a, const StaticReset::Entry& b) {
  if (a.scope != b.scope) return a.scope < b.scope;
  if (a.order != b.order) return a.order < b.order;
  return std::strcmp(a.name, b.name) < 0;
}

}  // namespace

bool StaticReset::Register(const char* name, ResetScope scope, ResetFunction reset, StateFunction state,
                           int order) {
  std::vector<Entry>& entries = Registry();
  assert(std::none_of(entries.begin(), entries.end(), [name](const Entry& e) { return std::strcmp(e.name, name) == 0; }) &&
         "a static reset is registered twice under one name");
  Entry entry{name, scope, reset, state, order};
  entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, RunsBefore), entry);
  return true;
}

int StaticReset::Reset(ResetScope scope) {
  // A copy: a reset may load code that registers more (it then runs at the next reset).
  const std::vector<Entry> entries = Registry();
  int completed = 0;
  for (const Entry& entry : entries) {
    if (entry.scope != scope || entry.reset == nullptr) continue;
    try {
      entry.reset();
      ++completed;
    } catch (...) {
      // A failing reset is skipped; the rest still run, and the count tells the caller.
    }
  }
  return completed;
}

int StaticReset::ResetAll() {
  return Reset(ResetScope::Session) + Reset(ResetScope::Process) + Reset(ResetScope::Engine);
}

std::vector<StaticReset::Entry> StaticReset::Entries() { return Registry(); }

}  // namespace Kiln
