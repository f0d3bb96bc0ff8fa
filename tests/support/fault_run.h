#pragma once
// Runs the built vnt (VNT_BINARY) headless where things go wrong: under strace, which
// can fail or kill it at its N-th call of a system call, or in a private mount
// namespace on a small tmpfs that fills up. Snapshots of directory trees let a test
// compare what a run leaves with what it started from.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace vnt::test {

/// Environment variables to set on top of the test's own (an empty value removes one).
using EnvVars = std::map<std::string, std::string>;

/// How a run ended and what it printed.
struct FaultResult {
  int exitCode = -1;    ///< exit status, or -1 when a signal ended the run
  int signal = 0;       ///< the signal that ended the run, 0 when it exited
  std::string output;   ///< stdout and stderr, interleaved
  std::string trace;    ///< strace's log; empty for a run without strace
  /// The logged call of `call` that strace failed ("(INJECTED)"), or the last call
  /// before the kill; empty when no fault fired.
  std::string FaultLine(const std::string& call) const;
  bool Killed() const;
};

/// Runs argv (found on PATH) in cwd, stdin from /dev/null, stdout and stderr to outputFile.
FaultResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                       const EnvVars& env, const std::filesystem::path& outputFile);

/// Empty when strace can trace and inject faults here; otherwise why it cannot.
const std::string& StraceUnavailable();
/// Empty when this process may mount a tmpfs in a mount namespace of its own.
const std::string& PrivateTmpfsUnavailable();

/// Runs VNT_BINARY with args under `strace -f -y` and the -e expressions given
/// ("trace=write", "inject=write:signal=KILL:when=3"); scratch holds the log and output.
/// With onlyPaths, only calls on those files are traced and counted (strace -P).
FaultResult RunVntTraced(const std::vector<std::string>& expressions,
                         const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const EnvVars& env, const std::filesystem::path& scratch,
                         const std::vector<std::filesystem::path>& onlyPaths = {});

/// Runs VNT_BINARY as RunVntTraced does, where one of the expressions stops it once
/// ("inject=fsync:signal=STOP:when=1"): when strace has seen it stop, `meanwhile` does
/// what another program does in that moment, and the run goes on. Without the stop,
/// meanwhile is never called; the trace tells which call stopped the run.
FaultResult RunVntStopped(const std::vector<std::string>& expressions,
                          const std::vector<std::string>& args, const std::filesystem::path& cwd,
                          const EnvVars& env, const std::filesystem::path& scratch,
                          const std::function<void()>& meanwhile,
                          const std::vector<std::filesystem::path>& onlyPaths = {});
/// The traced call after which a run of RunVntStopped stopped; empty when it did not.
std::string StoppedAfter(const FaultResult& result);

/// Runs VNT_BINARY with args in a private mount namespace where `mountPoint` (an empty
/// directory) is a tmpfs of sizeKiB that starts with the files of `seed`. With fill the
/// tmpfs is filled up before the run. Afterwards the tmpfs's files are copied to `saved`.
FaultResult RunVntOnTmpfs(const std::filesystem::path& mountPoint, int sizeKiB,
                          const std::filesystem::path& seed, bool fill,
                          const std::filesystem::path& saved, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const EnvVars& env,
                          const std::filesystem::path& scratch);

/// How many calls of each system call a strace log shows.
std::map<std::string, int> CountCalls(const std::string& trace);

/// The regular files under a directory: path relative to it ("PCB/DIR1") to bytes.
using FileTree = std::map<std::string, std::string>;
FileTree ReadTree(const std::filesystem::path& root);

/// A small board for fault runs. Listing C:\PCB\DIR1 holds a heading longer than a
/// line, a kept entry and two expired ones with their files (one larger than a copy
/// block), so the run rewrites it; C:\PCB\DIR2 has nothing expired; conference
/// SUPPORT has one listing with an expired entry, rewritten at the run's end. Off-line
/// directory C:\OFFLINE\, report file C:\REPORT.TXT when /REPORT is given, and with
/// BAKS YES an older backup C:\PCB\DIR1.BAK.
struct FaultBoard {
  std::string name;                   ///< for test names: letters and digits
  std::vector<std::string> switches;  ///< "/MOVE", "/REMOVE", "/REPORT", ...
  std::string baks;                   ///< "YES" or "NO"
  /// An older, different file of an expired file's name (OLD.ZIP) is off-line already:
  /// no move may replace it, and OLD.ZIP stays where it is.
  bool olderOffline = false;
  /// Under strace the moves copy, as onto another file system: the rename of each listed
  /// file fails with EXDEV (every other renameat2; the copy's own rename that names it
  /// goes through). A run without strace renames.
  bool copies = false;

  /// Writes the board with driveC standing for drive C:.
  void Write(const std::filesystem::path& driveC) const;
  /// Runs vnt on the board written under driveC, under strace with the expressions given
  /// (and those that make the moves copy); scratch holds the log.
  FaultResult RunTracedOn(const std::filesystem::path& driveC,
                          const std::vector<std::string>& expressions,
                          const std::filesystem::path& scratch, const EnvVars& env = {}) const;
  /// The command line of a run on it, made in the directory that stands for drive C:.
  std::vector<std::string> Args() const;
  /// The environment of a run on it.
  EnvVars Env(const std::filesystem::path& driveC) const;
  /// Writes the board afresh under work/c and runs vnt on it under strace with the
  /// expressions given ("inject=fsync:error=EINTR:when=3"); work holds the log.
  /// env is set on top of Env's.
  FaultResult RunTraced(const std::filesystem::path& work,
                        const std::vector<std::string>& expressions, const EnvVars& env = {}) const;
  /// The N-th call of `call` made to fail as `how` says ("error=EINTR", "signal=KILL"),
  /// the only call traced.
  FaultResult RunWithFault(const std::filesystem::path& work, const std::string& call,
                           const std::string& how, int n, const EnvVars& env = {}) const;
};

/// Shows a board by its name in test output.
void PrintTo(const FaultBoard& board, std::ostream* out);

/// Report file of a FaultBoard, relative to drive C:; its text is never judged.
inline constexpr const char* kFaultReport = "REPORT.TXT";

/// True for the name of a copy's temporary file in the off-line directory (".NAME.vnt",
/// ".NAME.1.vnt", ...). One that a killed run left stays: no later run takes it for its own.
bool IsCopyTemporary(const std::string& path);
/// The tree without such files.
FileTree WithoutCopyTemporaries(FileTree tree);

/// What is wrong with `now`, the tree of drive C: after a run that was stopped early,
/// given the trees before and after an undisturbed run. A file the run rewrites
/// (listing, backup) holds its old text or its new one, and only a backup may be
/// missing; a file the run moves is whole in at least one of its places, and a
/// partial copy (under its own name or a copy's temporary name) may stand beside a whole
/// source only when partialCopies allows it; a removed file is whole or gone; the other
/// files are untouched; new files are the run's own or temporary ".$$$" files. Empty when
/// all holds.
std::vector<std::string> BrokenPromises(const FileTree& before, const FileTree& after,
                                        const FileTree& now, bool partialCopies);

/// Lines of text, each indented and on a line of its own, for failure messages.
std::string Bulleted(const std::vector<std::string>& lines);

/// The files of `actual` that differ from `expected` (also in being there or not) and,
/// when given, from `alternative` as well; the report file is left out.
std::vector<std::string> Differences(const FileTree& expected, const FileTree& actual,
                                     const FileTree* alternative = nullptr);

}  // namespace vnt::test
