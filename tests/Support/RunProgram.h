#pragma once
// Runs one of the project's programs as a child process and collects what it printed: the tests of the
// command line and of the game on an unwritable disk start the real binary.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Velmora::Testing {

// A program built beside the tests (build/src/NAME).
inline std::filesystem::path BuiltProgram(const char* name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / name;
}

struct ProgramRun {
  bool exitedNormally = false;
  int exitCode = -1;   // -1: killed by a signal
  std::string output;  // standard output and error together
};

// Runs program with arguments and waits for it; inChild (when given) runs in the child just before the program
// starts, to restrict what the child may do.
inline ProgramRun RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             const std::function<void()>& inChild = {}) {
  ProgramRun run;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], 1);
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[0]);
    if (inChild) inChild();
    std::vector<std::string> args = {program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.exitedNormally = WIFEXITED(status);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace Velmora::Testing
