#pragma once
// The run's log on stderr, for cron mail and for pipes that keep only errors: a first
// line that says what run this is, every failure line once more, and a last line that
// sums the run up. stdout keeps the transcript as it is.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "run/progress.h"

namespace vnt {

/// The host path a DOS name leads to, for the log's lines; empty when it leads nowhere
/// (a drive that is not mapped).
using HostPathOf = std::function<std::string(std::string_view dosName)>;

class RunLog : public QuietProgress {
 public:
  /// fd: where the lines go. terminal: the fd is the terminal the screen is drawn on; the
  /// person saw the run and its failures there, so only the summary is written, on
  /// Release, once the terminal is given back.
  RunLog(int fd, bool terminal) : fd_(fd), terminal_(terminal) {}
  ~RunLog();

  /// The first line: when the run started, its configuration file, switches, NUMDAYS, the
  /// area ages and the free-space target.
  void RunStarted(const ClockReading& now, const RunOptions& options,
                  const RunSettings& settings) override;
  /// A line for each file system a free-space target was worked out for: its free space,
  /// the target and the age its areas are judged against.
  void FreeSpaceTargeted(const FreeSpaceTarget& target) override;
  /// A failure line as the console shows it (code page 437, perhaps with a bell); where,
  /// when given, says what it is about ("VNT.CFG:3") and comes before it.
  /// A notice about a failed call names the DOS name's host path after it.
  void Notice(NoticeKind kind, std::string_view text, std::string_view where = {}) override;
  /// Where the DOS names of the log's lines lead on the host.
  void ShowHostPaths(HostPathOf hostPathOf) { hostPathOf_ = std::move(hostPathOf); }
  /// What a changing run checked before its first change; with `failed`, the check that
  /// failed and the DOS name it was about.
  void ChangesChecked(std::string_view checked, std::string_view failed,
                      std::string_view name) override;
  /// A run-time error: its code, wording, what was being done, the DOS name and its host
  /// path ("run-time error 3 (path not found) creating C:\X\Y.ZIP (/srv/c/X/Y.ZIP)").
  void RunFailed(const RuntimeError& error) override;
  /// A deed whose listed file was not there: one line with the entry's name, saying what
  /// became of the entry.
  void DeedDone(const Deed& deed) override;
  /// The last line, once the run has got as far as its configuration or a failure; for
  /// a test run it says that its counts are of what would have been done. Told once the
  /// terminal is given back, it also writes the summary held back for it.
  void RunEnded(const RunCounters& counters, const RunTally& tally, int exitCode) override;

 private:
  void Failure(std::string_view line, std::string_view where);
  void FailureOn(std::string_view line, std::string_view name);
  void Release();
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

/// A size in bytes as a person reads it: "512 bytes", "1.2 GiB", "2 GiB" (powers of 1024).
std::string SizeText(int64_t bytes);

/// The switches in force, each with its slash, in a fixed order.
std::string SwitchesText(const RunOptions& options);

}  // namespace vnt
