#include "VelmoraTool.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>

#include "Base/HostAtomicFile.h"
#include "Engine/Errors.h"

namespace Velmora::Tool {

int UsageError(std::ostream& err, const std::string& message) {
  err << "velmora-tool: " << message << " (see --help)\n";
  return ExitUsage;
}

// Needs args[0], which RunCommand guarantees. The subcommand is checked before the count: "save"
// alone gives "unknown save command", while "save dump" without a file gives "save dump takes one
// FILE".
int ExpectOneOperand(const std::vector<std::string>& args, const char* sub, const char* operandName, Io& io) {
  if (args.size() < 2 || args[1] != sub) return UsageError(io.err, "unknown " + args[0] + " command");
  if (args.size() != 3) return UsageError(io.err, args[0] + " " + sub + " takes one " + operandName);
  return ExitOk;
}

bool RefuseDirectory(const std::string& path, const char* fileInIt, Io& io) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) return false;
  io.err << "velmora-tool: cannot read " << path << ": it is a directory";
  if (fileInIt != nullptr) io.err << " (in a data directory it is " << (std::filesystem::path(path) / fileInIt).string() << ")";
  io.err << "\n";
  return true;
}

bool ReadSource(const std::string& source, Io& io, std::string& text) {
  if (source == "-") {
    text.assign(std::istreambuf_iterator<char>(io.in), std::istreambuf_iterator<char>());
    return true;
  }
  // The atomic file reader never raises and reports a directory or a missing file as "file not found".
  if (RefuseDirectory(source, nullptr, io)) return false;
  Sdk::Bytes bytes;
  std::string readError;
  if (!Sdk::HostAtomicFile::TryRead(source, bytes, readError)) {
    io.err << "velmora-tool: cannot read " << source << ": " << readError << "\n";
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

namespace {

std::string Usage() {
  std::string usage = "usage: velmora-tool COMMAND\n";
  for (const CommandGroup& group : CommandGroups()) usage += group.usage;
  usage += "  --help              print this help\n";
  return usage;
}

int RunCommand(const std::vector<std::string>& args, Io& io) {
  // No command is a usage error, so the help goes to err with ExitUsage; when asked for, the same
  // text goes to out with ExitOk.
  if (args.empty()) {
    io.err << Usage();
    return ExitUsage;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    io.out << Usage();
    return ExitOk;
  }
  for (const CommandGroup& group : CommandGroups()) {
    if (command == group.name) return group.run(args, io);
  }
  return UsageError(io.err, "unknown command \"" + command + "\"");
}

}  // namespace
}  // namespace Velmora::Tool

namespace Velmora {

int RunVelmoraTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // Io holds references, so the caller's streams must live until the command returns.
  Tool::Io io{in, out, err};
  // A failure nobody expected (an unreadable standard input, memory) is bad input, never a crash.
  try {
    return Tool::RunCommand(args, io);
  } catch (const std::exception& failure) {
    err << "velmora-tool: " << Kiln::DescribeError(failure) << "\n";
  } catch (...) {
    err << "velmora-tool: unknown failure\n";
  }
  // Reached only from the two handlers above; a command that returns normally passes its own exit
  // code through.
  return Tool::ExitBadInput;
}

}  // namespace Velmora
