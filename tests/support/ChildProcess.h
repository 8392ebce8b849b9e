#pragma once
// What a test must do in a process of its own: be killed, hold a lock on the preference file
// from outside, or see a disk that fills up or turns read-only. The body runs in a forked child
// that talks back through a pipe, one line at a time, and never returns into the test framework.
//
// The small disk is a tmpfs mounted in a private mount namespace of the child, so nothing
// outside it sees the disk; that takes root or unprivileged user namespaces, and a test on a
// machine that allows neither skips, saying why.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fltest {

struct Child {
  pid_t pid = -1;
  int fd = -1;  // the read end of what the child says
};

// Starts `body` in a child; the child exits when the body returns.
inline Child Spawn(const std::function<void(int fd)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    body(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

inline std::string ReadAll(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

// Reads up to and including the next newline; empty when the child has gone.
inline std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  return line;
}

inline void Say(int fd, const std::string& text) {
  std::string line = text + "\n";
  (void)!write(fd, line.data(), line.size());
}

// Runs `body` in a child to its end; what it said, and whether it exited normally.
inline std::string RunInChild(const std::function<void(int fd)>& body, bool* exited = nullptr) {
  Child child = Spawn(body);
  std::string said = child.pid > 0 ? ReadAll(child.fd) : "cannot fork\n";
  int status = 0;
  bool ok = child.pid > 0 && waitpid(child.pid, &status, 0) == child.pid && WIFEXITED(status);
  if (exited) *exited = ok;
  return said;
}

// In a child only: a tmpfs of `bytes` at `folder` (made if missing) that only this process and
// its own children see. False, with the reason, where the machine does not allow it.
inline bool MountSmallDisk(const std::string& folder, size_t bytes, std::string& why) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    why = std::string("cannot make a mount namespace: ") + std::strerror(errno);
    return false;
  }
  if (uid != 0) {
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  // Nothing mounted here travels back to the machine's own namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why = std::string("cannot make the mounts private: ") + std::strerror(errno);
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string size = "size=" + std::to_string(bytes);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
    why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Takes all the room left on the disk that holds `folder`, with a file that EmptyDisk removes.
inline void FillDisk(const std::string& folder) {
  int fd = open((folder + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::vector<char> block(4096, 'x');
  while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
  }
  // The last partial block, byte by byte.
  while (fd >= 0 && write(fd, block.data(), 1) > 0) {
  }
  if (fd >= 0) close(fd);
}

inline void EmptyDisk(const std::string& folder) {
  unlink((folder + "/.filler").c_str());
}

// Turns the small disk at `folder` read-only, or writable again.
inline bool SetDiskReadOnly(const std::string& folder, bool readOnly) {
  unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  return mount(nullptr, folder.c_str(), nullptr, flags, nullptr) == 0;
}

// Another program's transaction on the preference file in `folder`, held open until the
// returned function kills it. `exclusive`: it keeps readers out too, not only writers.
inline std::function<void()> HoldPreferenceFile(const std::string& folder, bool exclusive) {
  const std::string db = folder + "/prefs.sqlite3";
  Child locker = Spawn([&](int out) {
    sqlite3* other = nullptr;
    sqlite3_open(db.c_str(), &other);
    const char* sql = exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                  "INSERT OR REPLACE INTO prefs VALUES('other', 0, 1); COMMIT"
                                : "BEGIN IMMEDIATE; "
                                  "INSERT OR REPLACE INTO prefs VALUES('other', 0, 1)";
    int rc = sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
    Say(out, rc == SQLITE_OK ? "holding" : std::string("cannot: ") + sqlite3_errmsg(other));
    for (;;) pause();
  });
  std::string said = ReadLine(locker.fd);
  close(locker.fd);
  if (said != "holding\n") ADD_FAILURE() << "the other program " << said;
  return [pid = locker.pid] {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  };
}

}  // namespace fltest
