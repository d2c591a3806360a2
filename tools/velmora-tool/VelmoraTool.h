#pragma once
// velmora-tool: inspects what the game stores, for developers and support staff. Commands come in groups
// ("save dump", "json canon", ...); each group lives in its own source file and is listed once in
// CommandGroups.cpp, so adding one is a new file and one line there.
//
// Results go to out; an error is one line on err. Exit codes: 0 success, 1 bad input (unreadable file,
// invalid JSON, corrupt blob), 2 bad usage.

#include <iosfwd>
#include <string>
#include <vector>

namespace Velmora::Tool {

constexpr int ExitOk = 0;
constexpr int ExitBadInput = 1;
constexpr int ExitUsage = 2;

// The streams a command reads and writes.
struct Io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// One command group: the word that selects it, its help lines (each "  WORDS  what it does\n") and its runner.
// The runner gets every argument, the group's word first.
struct CommandGroup {
  const char* name;
  const char* usage;
  int (*run)(const std::vector<std::string>& args, Io& io);
};

// Every group, in the order --help lists them (CommandGroups.cpp).
const std::vector<CommandGroup>& CommandGroups();

// Writes "velmora-tool: message (see --help)" and returns ExitUsage.
int UsageError(std::ostream& err, const std::string& message);
// Checks that args is exactly {group, sub, one operand}: ExitOk, or the usage error for the group.
int ExpectOneOperand(const std::vector<std::string>& args, const char* sub, const char* operandName, Io& io);

// True after writing "velmora-tool: cannot read PATH: it is a directory" when PATH is one, naming
// PATH/fileInIt when given (the usual slip: the data directory given for a file in it).
bool RefuseDirectory(const std::string& path, const char* fileInIt, Io& io);
// The text of FILE, or of standard input for "-". False after writing "velmora-tool: cannot read FILE: why".
bool ReadSource(const std::string& source, Io& io, std::string& text);

}  // namespace Velmora::Tool

namespace Velmora {

// Runs one command line; args excludes the program name. in is read by commands given "-".
int RunVelmoraTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace Velmora
