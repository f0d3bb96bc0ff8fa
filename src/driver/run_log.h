#pragma once
// The run's log on stderr, for cron mail and for pipes that keep only errors: a first
// line that says what run this is, every failure line once more, and a last line that
// sums the run up. stdout keeps the transcript as it is.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console_output.h"

namespace vnt {

struct RunCounters;
struct RunOptions;
struct RunTally;
struct RuntimeError;

/// The host path a DOS name leads to, for the log's lines; empty when it leads nowhere
/// (a drive that is not mapped).
using HostPathOf = std::function<std::string(std::string_view dosName)>;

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
  /// Where the DOS names of the log's lines lead on the host.
  void ShowHostPaths(HostPathOf hostPathOf) { hostPathOf_ = std::move(hostPathOf); }
  /// A failure line as the console shows it (code page 437, perhaps with a bell); where,
  /// when given, says what it is about ("VNT.CFG:3") and comes before it.
  void Failure(std::string_view line, std::string_view where = {});
  /// A failure line about the DOS name `name`, followed by the host path it leads to.
  void FailureOn(std::string_view line, std::string_view name);
  /// A run-time error: its code, wording, what was being done, the DOS name and its host
  /// path ("run-time error 3 (path not found) creating C:\X\Y.ZIP (/srv/c/X/Y.ZIP)").
  void RuntimeFailure(const RuntimeError& error);
  /// What a changing run checked before its first change; with `failed`, the check that
  /// failed and the DOS name it was about.
  void Checked(std::string_view checked, std::string_view failed, std::string_view name);
  /// The last line, once the run has got as far as its configuration or a failure; for
  /// a test run it says that its counts are of what would have been done.
  void Finished(const RunCounters& counters, const RunTally& tally, int exitCode);
  /// Writes the summary held back for the terminal.
  void Release();

 private:
  void Emit(std::string line);
  // " (host path)" of a DOS name, or what stands in for it.
  std::string HostPathNote(std::string_view name) const;
  void Write(const std::string& line);

  int fd_;
  bool terminal_;
  bool started_ = false;
  bool testRun_ = false;  // /TEST: the summary tells what would have been done
  bool failed_ = false;
  std::string summary_;  // held for the terminal
  HostPathOf hostPathOf_;
};

/// Console output for the shared-file layer: every line reaches the console, and the
/// DOS error lines also the run's log.
class LoggedConsoleOutput : public ConsoleOutput {
 public:
  LoggedConsoleOutput(ConsoleOutput& console, RunLog& log) : console_(console), log_(log) {}
  void Write(std::string_view text) override { console_.Write(text); }
  void WriteLine(std::string_view text) override;
  void WriteFailedCall(std::string_view text, std::string_view name) override;

 private:
  ConsoleOutput& console_;
  RunLog& log_;
};

/// The switches in force, each with its slash, in a fixed order.
std::string SwitchesText(const RunOptions& options);

}  // namespace vnt
