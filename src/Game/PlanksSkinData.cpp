/*
 * Looks up plank templates by scanning the list and layer colours and cues by wrapped index, and
 * translates cues to and from text through one shared table.
 */
#include "Game/PlanksSkinData.h"

#include <cassert>
#include <utility>

namespace Velmora {

// The pointer refers into planks, so adding or removing entries can invalidate it.
const PlankData* PlanksSkinData::GetPlankData(PlankType type) const {
  for (const PlankData& entry : planks) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

Kiln::Color PlanksSkinData::GetLayerColor(int layer) const {
  assert(!layerColors.empty() && "the skin's layer colour list must not be empty");
  if (layerColors.empty()) return Kiln::Color{};
  const int count = static_cast<int>(layerColors.size());
  // The C++ remainder keeps the dividend's sign, hence the second step: with 5 colours, layer -1
  // gives -1, then 4, and layer 7 gives 2.
  const int index = ((layer % count) + count) % count;
  return layerColors[static_cast<size_t>(index)];
}

std::optional<LayerCue> PlanksSkinData::GetLayerCue(int layer) const {
  if (layerCues.empty()) return std::nullopt;
  const int count = static_cast<int>(layerCues.size());
  return layerCues[static_cast<size_t>(((layer % count) + count) % count)];
}

namespace {

// Both conversions read this table, so a new cue needs one row here.
constexpr std::pair<LayerCue, const char*> CueNames[] = {
    {LayerCue::Dot, "dot"},         {LayerCue::Ring, "ring"},         {LayerCue::Bar, "bar"},
    {LayerCue::Cross, "cross"},     {LayerCue::Diamond, "diamond"},   {LayerCue::Triangle, "triangle"},
    {LayerCue::Pair, "pair"},
};

}  // namespace

const char* LayerCueName(LayerCue cue) {
  for (const auto& [value, name] : CueNames) {
    if (value == cue) return name;
  }
  return "";
}

std::optional<LayerCue> LayerCueFromName(std::string_view text) {
  for (const auto& [value, name] : CueNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

}  // namespace Velmora
