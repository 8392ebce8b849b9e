#pragma once
// Runs the real `fuselight` executable, as a player or a script would, and collects what
// it printed (stdout and stderr together) and its exit status.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

// Runs `command` through the shell; what it printed on stdout, and its exit status.
inline GameRun RunCommand(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// `env` is prepended to the command line (e.g. "FUSELIGHT_ASSETS='/tmp/x'").
inline GameRun RunGame(const std::string& args, const std::string& env = "") {
  return RunCommand(env + " '" + GameExecutable() + "' " + args + " 2>&1");
}

// The game started in the background, its output going to `outputFile`; `env` as for RunGame.
// The pid is the game's own, so that the game stopping itself shows to WaitForGame.
inline pid_t LaunchGame(const std::string& args, const std::string& env,
                        const std::string& outputFile) {
  std::string cmd =
      "exec env " + env + " '" + GameExecutable() + "' " + args + " >'" + outputFile + "' 2>&1";
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

struct GameEnd {
  bool stopped = false;  // it stopped itself and is still there, to be killed or let go
  int status = -1;       // the exit status, when it exited
};

inline GameEnd WaitForGame(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WUNTRACED) != pid) return {};
  if (WIFSTOPPED(status)) return {true, -1};
  return {false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Kills a game that stopped itself, and waits until it is gone.
inline void KillGame(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace fltest
