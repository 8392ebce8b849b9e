#pragma once
// Log lines for players' bug reports and for tests: every line goes to stderr and,
// once a data folder is known, to "fuselight.log" inside it.

#include <functional>
#include <string>
#include <string_view>

namespace fl {

enum class LogLevel { Verbose, Info, Warning, Error };

namespace Log {

void Verbose(std::string_view text);  // shown only with --verbose
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

void SetVerbose(bool on);
bool IsVerbose();
// Appends to <folder>/fuselight.log from now on; false (and a warning) if it cannot be opened.
bool OpenFile(const std::string& folder);
void CloseFile();
// Keeps stderr quiet (tests that provoke errors on purpose).
void SetQuiet(bool quiet);

// Every line is also handed to the sink while one is set; tests use it to read what was logged.
// The sink sees one line at a time, from the thread that logged it, and may itself log (those
// lines go to stderr and the file only) or set another sink. SetSink returns once no call of
// the sink it replaces is running. A sink must not wait for another thread that logs.
using Sink = std::function<void(LogLevel, std::string_view)>;
void SetSink(Sink sink);

}  // namespace Log
}  // namespace fl
