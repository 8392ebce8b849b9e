#pragma once
// One data folder, one running game. Two games on one folder would each read the player's
// rupees once and then write their own totals over each other's, so the second game to start
// is told the folder is taken and does not start.
//
// The lock is an advisory lock on a file in the folder, held by the open file: it goes with
// the process however the process ends, so a killed game never leaves a stale lock behind.

#include <memory>
#include <string>

namespace fl {

class FolderLock {
 public:
  enum class Outcome {
    Taken,        // this process holds the folder until the lock is destroyed
    InUse,        // another process holds it
    Unavailable,  // the folder or its lock file cannot be used; nothing else can hold it either
  };
  // Takes `folder` (made if missing). `why` says what another holder or the folder is.
  static std::unique_ptr<FolderLock> Take(const std::string& folder, Outcome& outcome,
                                          std::string& why);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace fl
