#pragma once
// The data directory a program is given on its command line: checked before anything is written into it.

#include <string>

namespace Velmora {

// True when path is a directory, made here (with its parents) when missing; else false with why ("it is not a
// directory", or what refused to make it). A directory that exists but cannot be written is accepted: the
// program then goes on and reports each write it cannot make, as on a full phone.
bool UsableDataDirectory(const std::string& path, std::string& why);

}  // namespace Velmora
