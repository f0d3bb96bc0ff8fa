#include "driver/run_order.h"

#include <algorithm>
#include <optional>

#include "actions/report.h"
#include "dirlist/free_space.h"
#include "dirlist/scan.h"
#include "driver/board_files.h"
#include "driver/command_line.h"
#include "driver/configuration.h"
#include "driver/finish_run.h"
#include "driver/preflight.h"
#include "driver/screens.h"
#include "driver/undo_run.h"

namespace vnt {

std::string PipeIndent(int16_t pipe) {
  const uint16_t count = static_cast<uint16_t>(pipe - 1);
  return std::string(std::min<size_t>(count, 100), ' ');
}

void RunScans(Run& run) {
  if (run.options.test) run.progress.Notice(NoticeKind::kTestRunStarted, kTestRunStartedLine);
  if (!run.options.conf) ScanMainBoard(run);
  ScanConferences(run);
  FinishRun(run);
}

namespace {

void RunSteps(Run& run, RunRecord& record) {
  const ClockReading started = run.clock.Now();
  ReadCommandLine(run);

  run.counters = RunCounters{};
  run.console.SetTextBackground(0);
  run.excludeList.Clear();
  run.table.mainAreas.reserve(100);
  run.table.confAreas.reserve(100);
  run.table.confNames.reserve(100);

  ShowTitleScreen(run);
  LoadConfiguration(run);
  // The run an undo takes back is known when the run starts.
  UndoPlan undo;
  if (run.options.undo) undo = ChooseRunToUndo(run);
  run.progress.RunStarted(started, run.options, run.settings);
  if (run.options.undo) {
    record.Undoes(run.undoes);
    StartRecord(run, record);
    UndoRun(run, undo, record);
    return;
  }
  LoadPcboardFiles(run);
  // The conferences' areas, once the check before changes has read them.
  std::optional<AreaList> conferenceAreas;
  if (ChangesTheBoard(run.options)) {
    CheckBeforeChanges(run, &conferenceAreas);
    if (run.options.report) StartReport(run);
  }
  StartRecord(run, record);
  TargetFreeSpace(run, conferenceAreas);
  run.settings.pipeIndent = PipeIndent(run.settings.pipe);
  if (run.settings.callerLog) StartCallerLog(run);

  ShowTitleBar(run);
  WatchedWait(run, 20);
  run.console.ClearScreen();
  ShowStatusPanel(run);

  RunScans(run);
  run.console.ShowCursor();
  run.console.MoveCursor(1, 25);
}

}  // namespace

void RunProgram(Run& run, RunRecord& record) {
  try {
    RunSteps(run, record);
  } catch (...) {
    // A run that stops early leaves its report as far as it was written, under its name.
    LeaveReport(run);
    throw;
  }
}

}  // namespace vnt
