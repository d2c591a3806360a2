#pragma once
// Error texts and log lines are one line each: a text that came from outside (a file's member name, a product
// id, a character a reader refused) may hold line feeds or other control characters, and those are written as
// "<U+000A>" and the like before the text goes into a message.

#include <string>
#include <string_view>

namespace Velmora::Sdk {

// The text with every control character (below 0x20, and 0x7F) written as "<U+" + four hex digits + ">".
std::string OneLine(std::string_view text);

}  // namespace Velmora::Sdk
