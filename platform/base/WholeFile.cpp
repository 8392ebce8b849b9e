#include "platform/base/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fl {

namespace {

namespace fs = std::filesystem;

std::error_code LastError() {
  return {errno ? errno : EIO, std::generic_category()};
}

// Writes every byte and closes `file`; what failed first, if anything did. A buffered write
// fails only when the buffer goes out, so the flush and the close count too.
std::error_code WriteAndClose(std::FILE* file, std::string_view bytes) {
  errno = 0;
  std::error_code failure;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
    failure = LastError();
  if (std::fclose(file) != 0 && !failure) failure = LastError();
  return failure;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "cannot write " + path + ": " + why;
    return false;
  };
  auto failed = [&](std::error_code why) { return fail(why.message()); };
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);  // of what a link names
  if (fs::is_directory(status)) return fail("it is a folder");
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A device or a pipe cannot be renamed over, and must never be removed: it takes the
    // bytes itself, and says whether it took them all.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return failed(LastError());
    std::error_code failure = WriteAndClose(file, bytes);
    return failure ? failed(failure) : true;
  }

  // A link to a file stays a link: the file it names is the one replaced.
  fs::path target = path;
  if (fs::is_regular_file(status)) {
    fs::path real = fs::canonical(path, ec);
    if (!ec) target = real;
  }
  // Beside the file, so the rename stays on one file system; a name no other writer holds
  // ("x" opens only a file that is not there yet), so two games shooting at once do not mix.
  static std::atomic<unsigned> writes{0};
  std::string aside;
  std::FILE* file = nullptr;
  for (int attempt = 0; !file && attempt < 100; ++attempt) {
    aside = target.string() + ".part" + std::to_string(writes++);
    file = std::fopen(aside.c_str(), "wbx");
    if (!file && errno != EEXIST) break;
  }
  if (!file) return failed(LastError());
  std::error_code failure = WriteAndClose(file, bytes);
  if (!failure && fs::is_regular_file(status)) fs::permissions(aside, status.permissions(), ec);
  if (!failure) fs::rename(aside, target, failure);
  if (failure) {
    fs::remove(aside, ec);
    return failed(failure);
  }
  return true;
}

}  // namespace fl
