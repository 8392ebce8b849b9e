/*
 * Sends log lines to stderr, an open log file and a sink, with one mutex guarding the destinations
 * and the flags. The level functions all go through Write, which chooses where a line goes.
 */
#include "platform/base/Log.h"

#include <cstdio>
#include <mutex>

namespace fl::Log {
namespace {

struct State {
  std::mutex mutex;  // worker threads may log too
  bool verbose = false;
  bool quiet = false;
  std::FILE* file = nullptr;
  Sink sink;
};

State& S() {
  // Built on first use, so logging works without a setup call, even during static initialisation.
  static State s;
  return s;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Verbose:
      return "verbose: ";
    case LogLevel::Info:
      return "";
    case LogLevel::Warning:
      return "warning: ";
    case LogLevel::Error:
      return "error: ";
  }
  return "";
}

}  // namespace

void Write(LogLevel level, std::string_view text) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  // With a sink set, a verbose line goes on even when verbose is off; `show` then keeps it from
  // stderr and the file.
  if (level == LogLevel::Verbose && !s.verbose && !s.sink) return;
  bool show = level != LogLevel::Verbose || s.verbose;
  if (show && !s.quiet) {
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
  }
  // Quiet mutes stderr alone; the file still gets the line, flushed at once so that it survives a
  // crash.
  if (show && s.file) {
    std::fprintf(s.file, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    std::fflush(s.file);
  }
  // Runs with the mutex held, so a sink must not call back into Log: it would deadlock.
  if (s.sink) s.sink(level, text);
}

void Verbose(std::string_view text) {
  Write(LogLevel::Verbose, text);
}
void Info(std::string_view text) {
  Write(LogLevel::Info, text);
}
void Warning(std::string_view text) {
  Write(LogLevel::Warning, text);
}
void Error(std::string_view text) {
  Write(LogLevel::Error, text);
}

void SetVerbose(bool on) {
  std::lock_guard lock(S().mutex);
  S().verbose = on;
}

bool IsVerbose() {
  std::lock_guard lock(S().mutex);
  return S().verbose;
}

void SetQuiet(bool quiet) {
  std::lock_guard lock(S().mutex);
  S().quiet = quiet;
}

bool OpenFile(const std::string& folder) {
  std::FILE* f = std::fopen((folder + "/fuselight.log").c_str(), "a");
  {
    // The inner scope frees the mutex before Warning locks it again. If opening failed, the
    // previous file is closed all the same and file logging stops.
    std::lock_guard lock(S().mutex);
    if (S().file) std::fclose(S().file);
    S().file = f;
  }
  if (!f) Warning("cannot open the log file in " + folder + "; logging to stderr only");
  return f != nullptr;
}

void CloseFile() {
  std::lock_guard lock(S().mutex);
  if (S().file) std::fclose(S().file);
  // Cleared so that Write and a later close do not use the closed handle.
  S().file = nullptr;
}

void SetSink(Sink sink) {
  std::lock_guard lock(S().mutex);
  S().sink = std::move(sink);
}

}  // namespace fl::Log
