#pragma once
// What the save and snapshot commands share: the game's container names by hash, and the one-container
// listing (hash, name, json, and the host state record spelled out).

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>

namespace Velmora::Tool {

// The unique names the game stores containers under, by hash.
const std::map<int32_t, std::string>& KnownNames();
// Writes "HASH NAME JSON" ("?" for an unknown name) and, for the host state record, a line describing it.
void PrintContainer(int32_t hash, const std::string& json, std::ostream& out);

}  // namespace Velmora::Tool
