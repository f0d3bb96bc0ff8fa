#include "driver/program.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "dirlist/disk_effects.h"
#include "actions/printer.h"
#include "actions/report.h"
#include "dirlist/test_run_effects.h"
#include "console/console.h"
#include "console/windows.h"
#include "driver/command_line.h"
#include "driver/run_log.h"
#include "driver/run_order.h"
#include "driver/run_record.h"
#include "driver/screen_progress.h"
#include "fileio/error_text.h"
#include "fileio/run_error.h"
#include "fileio/shared_file.h"
#include "platform/clock.h"
#include "platform/host_file_system.h"
#include "platform/terminal.h"
#include "run/run.h"

namespace vnt {
namespace {

// The run's clock: before every sleep the screen is brought up to date, so that a
// retry pause never leaves a stale screen in front of the operator.
class PresentingClock : public Clock {
 public:
  PresentingClock(Clock& inner, Console& console) : inner_(inner), console_(console) {}
  ClockReading Now() override { return inner_.Now(); }
  bool CoarseSeconds(int64_t& seconds) override { return inner_.CoarseSeconds(seconds); }
  int64_t DayEnds(const ClockReading& reading) override { return inner_.DayEnds(reading); }
  void Sleep(int32_t ms) override {
    console_.Present();
    inner_.Sleep(ms);
  }

 private:
  Clock& inner_;
  Console& console_;
};

// An environment variable's value, empty when it is unset.
std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The alternate screen stands for the saved screen of /RESTSCR; it is taken only when the
// run goes past the command line, so that help or a refusal stays readable after the
// program ends.
bool UsesAlternateScreen(const SwitchReading& switches, const std::vector<std::string>& args) {
  return switches.options.restScr && !switches.StopsAtOnce() && switches.anySwitch &&
         args.size() >= 2;
}

// With /RESTSCR the run works on the alternate screen, and leaving it brings back the
// screen from before the run. That is right for a normal end only: after any other stop
// the last screen (its message) must stay in view, so it is drawn again on the normal one.
void KeepLastScreen(const ScreenBuffer& frame, const CursorState& cursor) {
  TerminalDisplay normalScreen(/*alternateScreen=*/false, STDIN_FILENO, STDOUT_FILENO,
                               EnvironmentStyle());
  normalScreen.Present(frame, cursor, true);
}

// After a normal end with /RESTSCR the terminal shows the screen from before the run
// again; the completion message, which stood on its last row, follows it as a line.
void ShowLastRowBelow(const ScreenBuffer& frame) {
  std::string row;
  for (int col = 1; col <= kScreenColumns; ++col) row += static_cast<char>(frame.At(col, kScreenRows).ch);
  row.erase(row.find_last_not_of(' ') + 1);
  const std::string line = Cp437ToUtf8(row) + "\n";
  (void)!write(STDOUT_FILENO, line.data(), line.size());
}

// The run-time error box's lines are wider than any window of the run: it is written
// across the whole screen from where the cursor stands, so that no line of it wraps.
// Its rows are cleared on to the window's right edge, so that no end of a longer log
// line stands beside it.
void ShowErrorBox(ErrorBox& errorBox, Console& console, const RuntimeError& error) {
  const int top = console.WindowTop(), right = console.WindowRight(),
            bottom = console.WindowBottom();
  const bool inWindow = right < kScreenColumns;
  console.WidenWindowToScreen();
  errorBox.ErrorBoxExit(console, &error);
  if (!inWindow) return;
  constexpr int kBoxRows = 4;  // the box's lines, the last just above the cursor
  const int last = console.CursorY() - 1;
  ScreenBuffer& screen = console.Screen();
  for (int row = std::max(last - kBoxRows + 1, top); row <= std::min(last, bottom); ++row) {
    for (int col = kErrorBoxColumns + 1; col <= right; ++col) screen.At(col, row).ch = ' ';
  }
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  const SwitchReading switches = ReadSwitches(args);
  if (switches.versionAsked) {
    const std::string line = std::string(VersionText) + "\n";
    (void)!write(STDOUT_FILENO, line.data(), line.size());
    return 0;
  }
  HostFileSystem hostFs;
  // A test run reads the disk and changes nothing on it but the report, which may
  // still go to the printer.
  TestRunView testView(hostFs);
  FileSystem& fs = switches.options.test ? static_cast<FileSystem&>(testView) : hostFs;
  Printer printer(PrinterCommand(std::getenv("VNT_PRINTER")));
  SystemClock systemClock;
  const bool alternateScreen = UsesAlternateScreen(switches, args);
  // The help asked for by a switch, or the refusal of the switches, comes before anything
  // clears the screen: it is written below what the terminal shows.
  // A stop signal that ends the run at once still leaves the log its last line.
  LogAbruptEndTo(STDERR_FILENO);
  std::unique_ptr<Display> display = OpenDisplay(alternateScreen, switches.StopsAtOnce());
  Console console(*display, systemClock);
  PresentingClock clock(systemClock, console);
  Windows windows(console);
  // The run's progress reaches the screen and the log on stderr; with the screen drawn on
  // the terminal, stderr's lines wait until it is given back.
  ScreenProgress screen(console, windows);
  RunLog log(STDERR_FILENO, display->Interactive() && isatty(STDERR_FILENO));
  ProgressFanOut progress;
  progress.Add(screen);
  progress.Add(log, /*judgements=*/false);
  // The run's record, when the configuration names one: opened once the run has checked
  // what it needs.
  RunRecord record(systemClock);
  progress.Add(record, /*judgements=*/false);
  log.ShowHostPaths([&hostFs](std::string_view name) { return hostFs.ShownPath(std::string(name)); });
  NoticeOutput fileLayerOutput(console, progress);
  SharedFile files(fs, clock, fileLayerOutput, std::getenv("RETRY_COUNT"));
  windows.InitWindows();
  ErrorBox errorBox;
  errorBox.Init();
  DiskEffects diskEffects(fs, files);
  TestRunEffects testEffects(testView);
  Effects& effects = switches.options.test ? static_cast<Effects&>(testEffects) : diskEffects;
  console.StartConsoleWindow(Env("PCB"), Env("OVCRT"));
  // Nothing else names the variable behind a drive that is not mapped.
  hostFs.OnUnmappedDrive([&progress](char drive) {
    const std::string letter(1, drive);
    progress.Notice(NoticeKind::kUnmappedDrive,
                    " Drive " + letter + ": is not mapped: set VNT_DRIVE_" + letter +
                        " to the directory that stands for it");
  });

  int exitCode = 0;
  RunCounters counters;
  RunTally tally;
  {
    Run run(Services{fs, clock, console, windows, files, errorBox, progress, effects, printer});
    run.args = args;
    run.commit.Group(true);
    testView.AllowChanges([&run](const std::string& name) {
      return (run.options.report && IsReportName(run, name)) || IsRecordName(run, name);
    });
    try {
      RunProgram(run, record);
      errorBox.ErrorBoxExit(console, nullptr);
    } catch (const RunHalt& halt) {
      errorBox.ErrorBoxExit(console, nullptr);
      exitCode = halt.exitCode;
    } catch (const RuntimeError& error) {
      ShowErrorBox(errorBox, console, error);
      progress.RunFailed(error);
      exitCode = error.code;
    } catch (const std::bad_alloc&) {
      const RuntimeError error{203, 0, 0};  // heap overflow
      ShowErrorBox(errorBox, console, error);
      progress.RunFailed(error);
      exitCode = error.code;
    }
    counters = run.counters;
    tally = run.tally;
  }
  console.FlushTranscript();
  console.Present();
  if (const std::string_view dump = Env("VNT_SCREEN_DUMP"); !dump.empty()) {
    WriteScreenDump(std::string(dump), console.Screen());
  }
  const bool terminal = display->Interactive();
  const CursorState cursor{console.WindowLeft() + console.CursorX() - 1,
                           console.WindowTop() + console.CursorY() - 1, console.CursorVisible()};
  display.reset();  // gives the terminal back
  if (terminal && alternateScreen) {
    if (exitCode != 0) {
      KeepLastScreen(console.Screen(), cursor);
    } else {
      ShowLastRowBelow(console.Screen());
    }
  }
  progress.RunEnded(counters, tally, exitCode & 0xFF);
  return exitCode & 0xFF;
}

}  // namespace vnt
