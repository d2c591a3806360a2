#pragma once
// Random identifiers for temporary files, request ids and transaction keys. Any thread.

#include <string>

namespace Velmora::Sdk {

// A new random 128-bit identifier as 32 lowercase hexadecimal digits, from the operating system's random
// source. Raises Kiln::IoError when that source fails.
std::string NewRandomHexId();

}  // namespace Velmora::Sdk
