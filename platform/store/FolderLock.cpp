/*
 * Takes an exclusive flock on a file in the data folder without waiting for it, and keeps the
 * descriptor in the returned object, whose destructor closes it and so releases the lock. The
 * process id in the file only serves the message for a later caller.
 */
#include "platform/store/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace fl {

namespace {

constexpr const char* kLockFile = "in-use.lock";

std::string ReadHolder(int fd) {
  char buf[32] = {};
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  std::string pid(buf, n > 0 ? static_cast<size_t>(n) : 0);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid;
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::Take(const std::string& folder, Outcome& outcome,
                                             std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string path = (std::filesystem::path(folder) / kLockFile).string();
  // Not truncated here, since that would wipe the holder's id before the lock is won. O_CLOEXEC
  // keeps programs started with exec from inheriting the descriptor and, with it, the lock.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    outcome = Outcome::Unavailable;
    why = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because the read and the close may overwrite errno.
    int error = errno;
    std::string holder = ReadHolder(fd);
    close(fd);
    if (error == EWOULDBLOCK) {
      outcome = Outcome::InUse;
      why = "another copy of the game" + (holder.empty() ? "" : " (process " + holder + ")") +
            " is using " + folder;
    } else {
      outcome = Outcome::Unavailable;
      why = "cannot lock " + path + ": " + std::strerror(error);
    }
    return nullptr;
  }
  // Who holds it, for the message the next game gives; a full disk leaves it unsaid, and the
  // lock holds all the same.
  std::string pid = std::to_string(getpid()) + "\n";
  // Emptied first: "99" written over "12345" would leave old digits behind.
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, pid.data(), pid.size(), 0);
  outcome = Outcome::Taken;
  return std::unique_ptr<FolderLock>(new FolderLock(fd));
}

FolderLock::~FolderLock() {
  close(fd_);
}

}  // namespace fl
