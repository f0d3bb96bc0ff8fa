#pragma once
// The run's log on stderr, for cron mail and for pipes that keep only errors: a first
// line that says what run this is, every failure line once more, and a last line that
// sums the run up. stdout keeps the transcript as it is.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console_output.h"

namespace vnt {

struct RunCounters;
struct RunOptions;
struct RunTally;

class RunLog {
 public:
  /// fd: where the lines go. terminal: the fd is the terminal the screen is drawn on; the
  /// person saw the run and its failures there, so only the summary is written, on
  /// Release, once the terminal is given back.
  RunLog(int fd, bool terminal) : fd_(fd), terminal_(terminal) {}
  ~RunLog();

  /// The first line: when the run started, its configuration file, switches and NUMDAYS.
  void Started(const ClockReading& now, std::string_view configFile, const RunOptions& options,
               int numDays);
  /// A failure line as the console shows it (code page 437, perhaps with a bell); where,
  /// when given, says what it is about ("VNT.CFG:3") and comes before it.
  void Failure(std::string_view line, std::string_view where = {});
  /// The last line, once the run has got as far as its configuration or a failure; for
  /// a test run it says that its counts are of what would have been done.
  void Finished(const RunCounters& counters, const RunTally& tally, int exitCode);
  /// Writes the summary held back for the terminal.
  void Release();

 private:
  void Emit(std::string line);
  void Write(const std::string& line);

  int fd_;
  bool terminal_;
  bool started_ = false;
  bool testRun_ = false;  // /TEST: the summary tells what would have been done
  bool failed_ = false;
  std::string summary_;  // held for the terminal
};

/// Console output for the shared-file layer: every line reaches the console, and the
/// DOS error lines also the run's log.
class LoggedConsoleOutput : public ConsoleOutput {
 public:
  LoggedConsoleOutput(ConsoleOutput& console, RunLog& log) : console_(console), log_(log) {}
  void Write(std::string_view text) override { console_.Write(text); }
  void WriteLine(std::string_view text) override;

 private:
  ConsoleOutput& console_;
  RunLog& log_;
};

/// The switches in force, each with its slash, in a fixed order.
std::string SwitchesText(const RunOptions& options);

}  // namespace vnt
