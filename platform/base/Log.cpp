#include "platform/base/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace fl::Log {
namespace {

struct State {
  std::mutex mutex;  // worker threads may log too; a line is written whole under it
  bool verbose = false;
  bool quiet = false;
  std::FILE* file = nullptr;
  std::shared_ptr<const Sink> sink;
  // Held while the sink runs, not `mutex`: a sink may log (or replace itself) without
  // deadlocking, it still sees one line at a time, and SetSink returns only once no call of
  // the old sink is under way.
  std::mutex sinkMutex;
};

// A line the sink logs while it is told one goes to stderr and the file, not back to it.
thread_local bool t_inSink = false;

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
  bool toSink = false;
  {
    std::lock_guard lock(s.mutex);
    if (level == LogLevel::Verbose && !s.verbose && !s.sink) return;
    bool show = level != LogLevel::Verbose || s.verbose;
    if (show && !s.quiet) {
      std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    }
    if (show && s.file) {
      std::fprintf(s.file, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
      std::fflush(s.file);
    }
    toSink = s.sink && !t_inSink;
  }
  if (!toSink) return;
  std::lock_guard told(s.sinkMutex);
  std::shared_ptr<const Sink> sink;
  {
    std::lock_guard lock(s.mutex);
    sink = s.sink;  // kept alive by this copy even if the sink replaces itself
  }
  if (!sink) return;
  struct InSink {
    InSink() { t_inSink = true; }
    ~InSink() { t_inSink = false; }
  } inSink;
  (*sink)(level, text);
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
  State& s = S();
  auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::shared_ptr<const Sink> old;  // let go of outside both locks: it may log as it dies
  if (t_inSink) {
    // From inside the sink, on the thread that holds sinkMutex.
    std::lock_guard lock(s.mutex);
    old = std::exchange(s.sink, std::move(next));
  } else {
    std::lock_guard told(s.sinkMutex);
    std::lock_guard lock(s.mutex);
    old = std::exchange(s.sink, std::move(next));
  }
}

}  // namespace fl::Log
