// fl_startup_bench: how long a player waits for the game to show. Starts the program again and
// again in a window and times, from just before exec, the moment it says (with --verbose)
// that its first frame is presented and the moment every sound is ready. Needs a display:
//
//   xvfb-run -s "-screen 0 1080x1920x24" ./build/fl_startup_bench [--runs N] [--cold]
//       [--exe PATH] [-- extra arguments for the game]
//
// Each run keeps its data in one folder made for the bench; --cold empties it before every
// run, so every sound is synthesized anew instead of coming from the rendered-sound store.
// One run first is not counted (it warms the disk cache and, without --cold, the store).
// Prints each figure's median, minimum and maximum in milliseconds.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kFirstFrame = "first frame presented";
constexpr const char* kSoundsReady = "every sound is ready";

double Ms(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

struct Run {
  double firstFrame = -1;
  double soundsReady = -1;
  bool ok = false;
};

// One start of the game, its stderr read line by line as it comes.
Run StartOnce(const std::vector<std::string>& argv) {
  Run run;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 2);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFd[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "fl_startup_bench: cannot start %s: %s\n", args[0], strerror(spawned));
    close(pipeFd[0]);
    return run;
  }
  std::string pending;
  char buffer[4096];
  for (;;) {
    pollfd p{pipeFd[0], POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    ssize_t n = read(pipeFd[0], buffer, sizeof buffer);
    if (n <= 0) break;
    const double at = Ms(start);
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
      const std::string line = pending.substr(0, nl);
      if (run.firstFrame < 0 && line.find(kFirstFrame) != std::string::npos) run.firstFrame = at;
      if (run.soundsReady < 0 && line.find(kSoundsReady) != std::string::npos) run.soundsReady = at;
    }
  }
  close(pipeFd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.firstFrame >= 0;
  return run;
}

void Print(const char* what, std::vector<double> values) {
  if (values.empty()) {
    std::printf("%-22s (never seen)\n", what);
    return;
  }
  std::sort(values.begin(), values.end());
  std::printf("%-22s median %7.1f ms   min %7.1f   max %7.1f   (%zu runs)\n", what,
              values[values.size() / 2], values.front(), values.back(), values.size());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 11;
  bool cold = false;
  std::string exe;
  std::vector<std::string> extra;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--cold") {
      cold = true;
    } else if (a == "--exe" && i + 1 < argc) {
      exe = argv[++i];
    } else if (a == "--") {
      extra.assign(argv + i + 1, argv + argc);
      break;
    } else {
      std::fprintf(stderr,
                   "usage: fl_startup_bench [--runs N] [--cold] [--exe PATH] [-- game args]\n");
      return 2;
    }
  }
  if (exe.empty()) exe = (std::filesystem::path(argv[0]).parent_path() / "fuselight").string();
  if (!std::getenv("DISPLAY"))
    std::fprintf(stderr, "fl_startup_bench: no DISPLAY; run it under xvfb-run\n");

  char folderTemplate[] = "/tmp/fl_startup_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) {
    std::perror("fl_startup_bench: mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = folderTemplate;
  // Two seconds of frames: long enough for the whole sound set to arrive.
  std::vector<std::string> args = {exe,   "--verbose",  "--frames",
                                   "120", "--data-dir", folder.string()};
  args.insert(args.end(), extra.begin(), extra.end());

  std::vector<double> firstFrames, soundsReady;
  int failed = 0;
  for (int i = 0; i <= runs; ++i) {
    if (cold) {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
      std::filesystem::create_directories(folder, ec);
    }
    Run run = StartOnce(args);
    if (i == 0) continue;  // the warm-up
    if (!run.ok) {
      ++failed;
      continue;
    }
    firstFrames.push_back(run.firstFrame);
    if (run.soundsReady >= 0) soundsReady.push_back(run.soundsReady);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);

  std::printf("%s start, from exec (%s rendered-sound store)\n", exe.c_str(),
              cold ? "cold: an empty" : "warm: a filled");
  Print("first frame presented", firstFrames);
  Print("every sound ready", soundsReady);
  if (failed) std::printf("%d runs failed or showed no frame\n", failed);
  return failed ? 1 : 0;
}
