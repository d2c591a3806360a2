#pragma once
// A value with an on/off switch, as the authored settings hold them.

namespace Velmora {

template <class T>
struct Toggle {
  bool enabled = false;
  T value{};

  // value when enabled, otherwise fallback.
  T ValueOr(T fallback) const { return enabled ? value : fallback; }
  bool operator==(const Toggle&) const = default;
};

}  // namespace Velmora
