/*
 * Translates plank types to and from names and numbers, with one table behind every lookup. The
 * lookups search it from the top, and whatever has no entry gives an empty result. A new type
 * therefore needs a row there, or it has no name, cannot be read back and is left out of the full
 * list.
 */
#include "Game/PlankType.h"

#include <utility>

namespace Velmora {

namespace {

// Built on the first call, so it is ready even when another static initialiser asks for it. The
// names are literals, so views of them stay valid for the whole run.
const std::vector<std::pair<PlankType, std::string_view>>& Table() {
  static const std::vector<std::pair<PlankType, std::string_view>> table = {
      {PlankType::Normal_size_1, "Normal_size_1"},
      {PlankType::Normal_size_2, "Normal_size_2"},
      {PlankType::Normal_size_3, "Normal_size_3"},
      {PlankType::Normal_size_4, "Normal_size_4"},
      {PlankType::Normal_size_5, "Normal_size_5"},
      {PlankType::Normal_size_6, "Normal_size_6"},
      {PlankType::Custom_size_C, "Custom_size_C"},
      {PlankType::Custom_size_Circle, "Custom_size_Circle"},
      {PlankType::Custom_size_Donut, "Custom_size_Donut"},
      {PlankType::Custom_shape_Dot, "Custom_shape_Dot"},
      {PlankType::Custom_shape_Plus, "Custom_shape_Plus"},
      {PlankType::Custom_shape_L, "Custom_shape_L"},
      {PlankType::Custom_shape_Rect, "Custom_shape_Rect"},
      {PlankType::Custom_shape_Rhombus, "Custom_shape_Rhombus"},
      {PlankType::Custom_shape_U, "Custom_shape_U"},
      {PlankType::Custom_shape_Square_big, "Custom_shape_Square_big"},
      {PlankType::Custom_shape_Square_small, "Custom_shape_Square_small"},
      {PlankType::Custom_shape_Triangle, "Custom_shape_Triangle"},
      {PlankType::Custom_shape_E, "Custom_shape_E"},
      {PlankType::Custom_shape_Star, "Custom_shape_Star"},
  };
  return table;
}

}  // namespace

std::string_view PlankTypeName(PlankType type) {
  for (const auto& [t, name] : Table()) {
    if (t == type) return name;
  }
  return {};
}

// Searching instead of casting keeps out numbers that belong to no type.
std::optional<PlankType> PlankTypeFromValue(int value) {
  for (const auto& [t, name] : Table()) {
    if (static_cast<int>(t) == value) return t;
  }
  return std::nullopt;
}

// The match is exact, including case: "normal_size_1" finds nothing.
std::optional<PlankType> PlankTypeFromName(std::string_view name) {
  for (const auto& [t, n] : Table()) {
    if (n == name) return t;
  }
  return std::nullopt;
}

// Filled once, in table order; the returned reference stays valid.
const std::vector<PlankType>& AllPlankTypes() {
  static const std::vector<PlankType> all = [] {
    std::vector<PlankType> v;
    for (const auto& [t, name] : Table()) v.push_back(t);
    return v;
  }();
  return all;
}

}  // namespace Velmora
