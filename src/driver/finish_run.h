#pragma once
// The end of a run, and PCBoard's caller log.

#include <string>

#include "run/run.h"

namespace vnt {

/// Writes back a pending listing, takes the screen down, the completion message,
/// the closing caller-log entries and the report's last page.
void FinishRun(Run& run);
/// The end of the screen: the test run's last line, the completion message.
void ShowRunCompleted(Run& run);
/// Opens the caller log for appending and writes the start entry.
void StartCallerLog(Run& run);
/// With CALLERLOG: one 62-character entry, flushed at once, and text emptied.
void WriteCallerLogLine(Run& run, std::string& text);
/// The four closing entries; closes the log.
void EndCallerLog(Run& run);

}  // namespace vnt
