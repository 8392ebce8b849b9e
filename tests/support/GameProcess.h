#pragma once
// Runs the real `fuselight` executable, as a player or a script would, and collects what
// it printed (stdout and stderr together) and its exit status.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fltest {

inline std::string GameExecutable() {
  if (const char* exe = std::getenv("FUSELIGHT_EXE")) return exe;
  return std::string(FL_TEST_BINARY_DIR) + "/fuselight";
}

struct GameRun {
  int status;
  std::string output;
};

// `env` is prepended to the command line (e.g. "FUSELIGHT_ASSETS='/tmp/x'").
inline GameRun RunGame(const std::string& args, const std::string& env = "") {
  std::string cmd = env + " '" + GameExecutable() + "' " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace fltest
