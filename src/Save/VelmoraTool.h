#pragma once
// The command logic of velmora-tool, kept in the library so it can be tested without running the binary.
// Commands: hash TEXT | json canon FILE|- | save dump FILE | blob decode TEXT | --help.
// Exit codes: 0 success, 1 bad input (unreadable file, invalid JSON, corrupt blob), 2 bad usage.
// Errors are one line on err; results go to out.

#include <iosfwd>
#include <string>
#include <vector>

namespace Velmora {

// Runs one command; args excludes the program name. in is read for "json canon -".
int RunVelmoraTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace Velmora
