#pragma once
// The `level` command group of velmora-tool: validate, solve, generate and report on level files, on the
// shipped settings and skin, headless. Kept in the library so that it can be tested without the binary.
//   level validate FILE...          every problem of each file with its place; exit 1 when there is any
//   level solve FILE [--level N]    the solver's plan for each stage
//   level generate [options]        new levels as a levels file (see --help)
//   level report FILE --png OUT     the catalogue's difficulty curve as a picture
// Exit codes: 0 success, 1 bad input, 2 bad usage. Results go to out, errors (one line each) to err.
// Starts its own headless app: call with no app running. Main thread only.

#include <iosfwd>
#include <string>
#include <vector>

namespace Velmora {

// args excludes the program name and the word "level".
int RunLevelTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Velmora
