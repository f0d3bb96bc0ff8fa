#include "driver/finish_run.h"

#include "actions/report.h"
#include "dirlist/close_listing.h"
#include "platform/screen.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {
namespace {

constexpr int kCallerLogWidth = 62;

/// "MM-DD-YY (HH:MM)", as PCBoard stamps its own caller-log entries.
std::string CallerLogStamp(const ClockReading& now) {
  std::string year = IntText(now.year);
  year.erase(0, 2);
  return TwoDigitText(now.month) + "-" + TwoDigitText(now.day) + "-" + year + " (" +
         TwoDigitText(now.hour) + ":" + TwoDigitText(now.minute) + ")";
}

}  // namespace

void FinishRun(Run& run) {
  if (run.counters.pendingChanges > 0 && run.table.confAreaCount() != 0) {
    CloseListing(run, ScanKind::kConferences);
    CommitSetAside(run);
    run.commit.Finish();
  }
  // The report and the caller log are finished first, so that the completion message
  // is shown only when the run really completed (a full disk fails them here).
  if (run.options.report) FinishReport(run);
  if (run.settings.callerLog) EndCallerLog(run);
  ShowRunCompleted(run);
}

void ShowRunCompleted(Run& run) {
  Console& console = run.console;
  if (run.options.test) run.progress.Notice(NoticeKind::kTestRunEnded, kTestRunEndedLine);
  run.windows.CloseWindow();
  console.ClearScreen();
  if (run.options.restScr) console.RestoreScreen(run.savedScreen);
  console.MoveCursor(1, 24);
  const std::string message = Utf8ToCp437("[ φ Program Completed Normally φ ]");
  console.FastWrite(12, 25, Centre(message, 57), 140, 0);
  console.Transcript(message);
  console.ShowCursor();
}

void StartCallerLog(Run& run) {
  RunSettings& settings = run.settings;
  if (!settings.callerLogSuffix.empty()) {
    settings.callerLogFile = Cut(settings.callerLogFile + settings.callerLogSuffix, 40);
  }
  run.callerLogFileText.AssignShared(settings.callerLogFile);
  if (uint16_t result = run.callerLogFileText.OpenAppend(); result != 0) {
    HaltOnFailedOpen(run, result, settings.callerLogFile, kExitFailure);
  }
  std::string text =
      CallerLogStamp(run.clock.Now()) + " " + VersionText + " Expired File Processing.";
  WriteCallerLogLine(run, text);
}

void WriteCallerLogLine(Run& run, std::string& text) {
  if (!run.settings.callerLog) return;
  // Flushed at once, so a run that stops early still leaves its entries on disk.
  run.callerLogFileText.WriteLine(PadTo(text, kCallerLogWidth));
  run.callerLogFileText.Flush();
  text.clear();
}

void EndCallerLog(Run& run) {
  std::string text =
      "      (" + IntText(run.counters.expiredActedOn) + ") file(s) were EXPIRED and acted on.";
  WriteCallerLogLine(run, text);
  const ClockReading now = run.clock.Now();
  text = "      " + IntText(run.counters.entriesRead) + " Total files were processed.";
  WriteCallerLogLine(run, text);
  text = CallerLogStamp(now) + " " + VersionText + " Processing Completed";
  WriteCallerLogLine(run, text);
  text = std::string(kCallerLogWidth, '*');
  WriteCallerLogLine(run, text);
  run.callerLogFileText.Flush();
  run.callerLogFileText.Close();
}

}  // namespace vnt
