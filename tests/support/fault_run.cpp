/*
 * Runs vnt as a child process in conditions that make it fail, and judges the files it leaves.
 * StartCommand forks and executes, a wait collects the status, and Ended turns that and the output
 * file into a FaultResult; the Run functions build on these steps. FaultLine, StoppedAfter and
 * CountCalls search the strace log with regular expressions. FaultBoard writes the input of a run,
 * and BrokenPromises and Differences compare ReadTree snapshots, returning problems as text. Runs
 * use fixed names for log and output in scratch, so two runs at once need two scratch directories.
 */
#include "support/fault_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <regex>
#include <set>
#include <stdexcept>

#include "support/board_writer.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

// The pointers lead into the strings of texts, so texts must outlive the result and stay
// unchanged. The closing null pointer is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A probe command that must exit 0 for a facility to count as usable.
std::string Probe(const std::vector<std::string>& argv, const std::string& what) {
  // The command runs in a fresh directory of its own, so a probe may write to or mount on ".".
  TempDir dir;
  const FaultResult result = RunCommand(argv, dir.path(), {}, dir / "probe.out");
  if (result.exitCode == 0) return "";
  // Only the first line of the output is quoted; without a newline, find gives npos and substr
  // takes it all. A program that is not on PATH exits with 127 and no output, which leaves the
  // brackets empty.
  return what + " (" + result.output.substr(0, result.output.find('\n')) + ")";
}

}  // namespace

std::string FaultResult::FaultLine(const std::string& call) const {
  const std::vector<std::string> lines = SplitLines(trace);
  // The process id leads each line because strace runs with both -f and -o. call goes into the
  // pattern as it is, so it must be a plain system call name: "fsync" finds "4711 fsync(5</c/X>) =
  // -1 EIO (Input/output error) (INJECTED)".
  const std::regex injected("^\\d+ +" + call + "\\(.*\\(INJECTED\\)$");
  for (const std::string& line : lines) {
    if (std::regex_search(line, injected)) return line;
  }
  if (!Killed()) return "";
  // A call that the kill cut short never returned, and strace logs its result as "?". The search
  // goes backwards to get the last such call; the fixed text below keeps the answer from being
  // empty for a killed run.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->ends_with("= ?")) return *it;
  }
  return "killed";
}

// strace ends itself with the signal that ended its program, so this holds for a vnt killed under
// strace too.
bool FaultResult::Killed() const { return signal == SIGKILL; }

namespace {

// Starts argv as RunCommand runs it; gives the process id.
pid_t StartCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                   const EnvVars& env, const std::filesystem::path& outputFile) {
  // All strings and pointer lists are made before the fork. The child of a program with several
  // threads should not allocate memory, as another thread may have held the lock at the fork.
  std::vector<std::string> argStore = argv;
  std::vector<std::string> envStore = ChildEnvironment(env);
  std::vector<char*> args = Pointers(argStore);
  std::vector<char*> envp = Pointers(envStore);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    // Opened before chdir, so a relative outputFile counts from the test's directory and not from
    // cwd.
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit and not exit: the child must not flush the test's copied stdio buffers or run its exit
    // handlers. Status 126 stands for a failed set-up, 127 below for a program that could not be
    // executed.
    if (in < 0 || out < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // execvpe looks the program up on the PATH of the calling process; a PATH in env only reaches
    // the program itself.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  // The caller owns the process and has to wait for it.
  return child;
}

// How a process that ended did, and what it wrote.
FaultResult Ended(int status, const std::filesystem::path& outputFile) {
  FaultResult result;
  // At most one of the two tests holds, so the other field keeps its default: exit 3 gives
  // exitCode 3 and signal 0, a kill gives exitCode -1 and signal 9.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.output = ReadFile(outputFile);
  return result;
}

// The command line of VNT_BINARY under strace, its log written to `log`.
std::vector<std::string> TracedArgv(const std::vector<std::string>& expressions,
                                    const std::vector<std::string>& args,
                                    const std::filesystem::path& log,
                                    const std::vector<std::filesystem::path>& onlyPaths) {
  // The searches of the log rely on these options: -f with -o puts the process id in front of each
  // line. -y adds the path to each file descriptor.
  std::vector<std::string> argv = {"strace", "-f", "-q", "-y", "-o", log.string()};
  for (const std::string& expression : expressions) {
    argv.push_back("-e");
    argv.push_back(expression);
  }
  // A call on a name in a directory handle names the file by its last component alone.
  for (const std::filesystem::path& path : onlyPaths) {
    // For "/c/OFFLINE/OLD.ZIP" this gives -P twice, with the full path and with "OLD.ZIP".
    for (const std::string& spelled : {path.string(), path.filename().string()}) {
      argv.push_back("-P");
      argv.push_back(spelled);
    }
  }
  // strace stops reading options at the program name, so args that start with a dash reach vnt.
  argv.push_back(VNT_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Matches a whole line such as "4711 --- stopped by SIGSTOP ---" and captures the process id,
// which RunVntStopped needs to wake it.
const std::regex kStopped(R"(^(\d+) +--- stopped by SIGSTOP ---$)");

}  // namespace

FaultResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                       const EnvVars& env, const std::filesystem::path& outputFile) {
  const pid_t child = StartCommand(argv, cwd, env, outputFile);
  int status = 0;
  // A signal that reaches the test can interrupt the wait, which is then made again.
  while (waitpid(child, &status, 0) < 0) {
  }
  return Ended(status, outputFile);
}

const std::string& StraceUnavailable() {
  // A static local, so the probe runs once per test process and later calls return the same text.
  // strace passes on the exit status of "true"; the probe asks whether strace starts, accepts an
  // injection and may trace, not whether getpid is ever called.
  static const std::string reason = Probe(
      {"strace", "-f", "-o", "/dev/null", "-e", "inject=getpid:error=EPERM:when=1", "true"},
      "strace cannot trace or inject faults here");
  return reason;
}

const std::string& PrivateTmpfsUnavailable() {
  // The mount lies in a namespace that ends with the shell, so there is nothing to unmount.
  static const std::string reason =
      Probe({"unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=16k vnt-probe ."},
            "no tmpfs can be mounted in a private mount namespace here");
  return reason;
}

FaultResult RunVntTraced(const std::vector<std::string>& expressions,
                         const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const EnvVars& env, const std::filesystem::path& scratch,
                         const std::vector<std::filesystem::path>& onlyPaths) {
  const std::filesystem::path log = scratch / "strace.log";
  FaultResult result =
      RunCommand(TracedArgv(expressions, args, log, onlyPaths), cwd, env, scratch / "output.txt");
  // Read only after RunCommand has waited for strace, when the log is complete. The exit code in
  // result is the one strace passes on from vnt.
  result.trace = ReadFile(log);
  return result;
}

FaultResult RunVntStopped(const std::vector<std::string>& expressions,
                          const std::vector<std::string>& args, const std::filesystem::path& cwd,
                          const EnvVars& env, const std::filesystem::path& scratch,
                          const std::function<void()>& meanwhile,
                          const std::vector<std::filesystem::path>& onlyPaths) {
  const std::filesystem::path log = scratch / "strace.log";
  const std::filesystem::path output = scratch / "output.txt";
  const pid_t child = StartCommand(TracedArgv(expressions, args, log, onlyPaths), cwd, env, output);
  // strace writes the stop to its log once the run stands still (each of its threads
  // says so); it stands until it is woken.
  bool woken = false;
  int status = 0;
  // WNOHANG makes this a poll: waitpid gives 0 while the child runs, and the loop ends when it has
  // been reaped. A run that never stops leaves here as well, without a call of meanwhile.
  while (waitpid(child, &status, WNOHANG) != child) {
    if (!woken) {
      std::smatch match;
      for (const std::string& line : SplitLines(ReadFile(log))) {
        // A line that strace has only half written does not match yet; a later pass reads the log
        // again and finds it.
        if (!std::regex_match(line, match, kStopped)) continue;
        // meanwhile has to finish before the first SIGCONT, while vnt still stands. Further stop
        // lines of the same pass only send the signal, so meanwhile runs once.
        if (!woken) meanwhile();
        woken = true;
        kill(std::stoi(match[1]), SIGCONT);
      }
    }
    // One millisecond between polls keeps the loop from using a whole processor.
    usleep(1000);
  }
  FaultResult result = Ended(status, output);
  result.trace = ReadFile(log);
  return result;
}

// Before the stop line strace logs the delivery of the signal, as "4711 --- SIGSTOP {...} ---".
// Lines with " --- " are therefore passed over, and last still holds the call, for example the
// fsync line, when the stop is found.
std::string StoppedAfter(const FaultResult& result) {
  std::string last;
  for (const std::string& line : SplitLines(result.trace)) {
    if (std::regex_match(line, kStopped)) return last;
    if (line.find(" --- ") == std::string::npos) last = line;
  }
  return "";
}

FaultResult RunVntOnTmpfs(const std::filesystem::path& mountPoint, int sizeKiB,
                          const std::filesystem::path& seed, bool fill,
                          const std::filesystem::path& saved, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const EnvVars& env,
                          const std::filesystem::path& scratch) {
  // The filler takes the last free page, so the run's first write on the tmpfs fails.
  static const char* const kScript =
      "set -e\n"
      "mount -t tmpfs -o size=\"$1\"k vnt-full \"$2\"\n"
      "cp -a \"$3/.\" \"$2/\"\n"
      "if [ \"$4\" = fill ]; then cat /dev/zero > \"$2/.filler\" 2>/dev/null || true; fi\n"
      "mnt=$2 saved=$5\n"
      "shift 5\n"
      "set +e\n"
      "\"$@\"\n"
      "code=$?\n"
      "rm -f \"$mnt/.filler\"\n"
      "mkdir -p \"$saved\" && cp -a \"$mnt/.\" \"$saved/\"\n"
      "exit $code\n";
  // The "sh" after the script becomes $0, so the size is $1 and saved is $5; after "shift 5", "$@"
  // is vnt with its args. "set -e" ends the script before vnt starts if the mount or the seeding
  // fails, and is lifted so that a failing vnt still gets its files saved. They must be copied out
  // before the shell ends, because the tmpfs goes with its namespace; the filler is removed first
  // and is not among them.
  std::vector<std::string> argv = {"unshare", "-m",
                                   "sh", "-c",
                                   kScript, "sh",
                                   std::to_string(sizeKiB), mountPoint.string(),
                                   seed.string(), fill ? "fill" : "nofill",
                                   saved.string(), VNT_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, cwd, env, scratch / "output.txt");
}

std::map<std::string, int> CountCalls(const std::string& trace) {
  // A call interrupted by another thread takes two lines, "4711 fsync(5 <unfinished ...>" and
  // "4711 <... fsync resumed>". Only the first has the name right after the process id, so the
  // call counts once; signal lines do not count.
  static const std::regex kCall(R"(^\d+ +([a-z0-9_]+)\()");
  std::map<std::string, int> counts;
  for (const std::string& line : SplitLines(trace)) {
    std::smatch match;
    if (std::regex_search(line, match, kCall)) ++counts[match[1]];
  }
  return counts;
}

FileTree ReadTree(const std::filesystem::path& root) {
  FileTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Directories have no entry of their own, so an empty one does not show in a comparison.
    if (!entry.is_regular_file()) continue;
    tree[std::filesystem::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
  }
  return tree;
}

void FaultBoard::Write(const std::filesystem::path& driveC) const {
  Board board(driveC);
  Area& utils = board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\UTILS", "Utilities");
  // A kept entry drops its bar-only line, so a rewrite shows even when no entry line
  // changes; the long heading is copied whole.
  utils.Heading("=====[ Utilities ]=====" + std::string(90, '='));
  utils.Add({.name = "KEEP.ZIP", .size = 1500, .daysOld = 10, .description = "Kept, it is new",
             .continuations = {""}});
  utils.Add({.name = "OLD.ZIP", .size = 3000, .daysOld = 800, .description = "Expired",
             .continuations = {"with a second line"}});
  // With 300000 bytes this is by far the largest file, so copying it takes more calls than the
  // others.
  utils.Add({.name = "OLDER.ZIP", .size = 300000, .daysOld = 900, .description = "Expired too"});
  board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\GAMES", "Games")
      .Add({.name = "GAME.ZIP", .size = 2000, .daysOld = 5, .description = "Kept"});
  // The last listing of the conferences is put back at the end of the run.
  board.AddConference("SUPPORT", "C:\\PCB\\SUPPORT\\DIR.LST")
      .AddArea("C:\\PCB\\SUPPORT\\DIR1", "C:\\FILES\\SUPPORT", "Support files")
      .Add({.name = "PATCH.ZIP", .size = 4000, .daysOld = 1000, .description = "Expired"});
  board.config.confs = {"SUPPORT"};
  board.config.offlineDir = "C:\\OFFLINE\\";
  board.config.baks = baks;
  // The setting follows the switch, so a board without /REPORT names no report file.
  if (std::find(switches.begin(), switches.end(), "/REPORT") != switches.end()) {
    board.config.reportFile = "C:\\REPORT.TXT";
  }
  if (baks == "YES") board.extraFiles["C:\\PCB\\DIR1.BAK"] = "An older backup\r\n";
  // The text differs from that of the expiring OLD.ZIP, so a run that replaced it would show in
  // the tree.
  if (olderOffline) {
    board.extraFiles["C:\\OFFLINE\\OLD.ZIP"] = "An older OLD.ZIP, off-line since 2019\r\n";
  }
  // Comes after all settings and extra files, and before the change of rights below, which needs
  // DIR1 on disk.
  board.Write();
  // Rights that a new file does not have of itself: the rewrite gives them to it.
  std::filesystem::permissions(driveC / "PCB" / "SUPPORT" / "DIR1",
                               std::filesystem::perms(0660));
}

std::vector<std::string> FaultBoard::Args() const {
  // The configuration is named relative to the working directory, so vnt has to be started in
  // driveC, as RunTracedOn does.
  std::vector<std::string> args = {"vnt.cfg"};
  args.insert(args.end(), switches.begin(), switches.end());
  return args;
}

// googletest finds this function through the namespace of FaultBoard, so it has to stay in the
// same one.
void PrintTo(const FaultBoard& board, std::ostream* out) { *out << board.name; }

EnvVars FaultBoard::Env(const std::filesystem::path& driveC) const {
  return {{"VNT_DRIVE_C", driveC.string()}, {"RETRY_COUNT", "1"}};
}

FaultResult FaultBoard::RunTracedOn(const std::filesystem::path& driveC,
                                    const std::vector<std::string>& expressions,
                                    const std::filesystem::path& scratch,
                                    const EnvVars& env) const {
  EnvVars all = Env(driveC);
  // The caller's value wins: RETRY_COUNT "3" in env replaces the "1" of Env.
  for (const auto& [name, value] : env) all[name] = value;
  // In the expression for copies, "when=1+2" picks calls 1, 3, 5 and so on; calls 2, 4, 6 go
  // through.
  std::vector<std::string> traced;
  // First, so that a fault the caller asks of renameat2 itself takes its place.
  if (copies) traced.push_back("inject=renameat2:error=EXDEV:when=1+2");
  for (std::string expression : expressions) {
    // Only a traced call can be failed.
    if (copies && expression.starts_with("trace=") &&
        expression.find("renameat2") == std::string::npos) {
      // "trace=fsync" becomes "trace=fsync,renameat2". The log of a board with copies therefore
      // shows renameat2 calls too, and CountCalls counts them.
      expression += ",renameat2";
    }
    traced.push_back(expression);
  }
  return RunVntTraced(traced, Args(), driveC, all, scratch);
}

FaultResult FaultBoard::RunTraced(const std::filesystem::path& work,
                                  const std::vector<std::string>& expressions,
                                  const EnvVars& env) const {
  const std::filesystem::path driveC = work / "c";
  Write(driveC);
  // The log and output go to work, beside "c" and not in it, so a ReadTree of drive C: does not
  // pick them up.
  return RunTracedOn(driveC, expressions, work, env);
}

FaultResult FaultBoard::RunWithFault(const std::filesystem::path& work, const std::string& call,
                                     const std::string& how, int n, const EnvVars& env) const {
  // fsync, "error=EINTR" and 3 give "trace=fsync" and "inject=fsync:error=EINTR:when=3". n counts
  // from 1; when the run makes fewer calls, no fault fires.
  return RunTraced(
      work, {"trace=" + call, "inject=" + call + ":" + how + ":when=" + std::to_string(n)}, env);
}

bool IsCopyTemporary(const std::string& path) {
  // Only the last component counts: "OFFLINE/.OLD.ZIP.vnt" is one, "vnt.cfg" is not.
  const std::string name = std::filesystem::path(path).filename().string();
  return name.starts_with(".") && name.ends_with(".vnt");
}

FileTree WithoutCopyTemporaries(FileTree tree) {
  std::erase_if(tree, [](const auto& file) { return IsCopyTemporary(file.first); });
  return tree;
}

std::vector<std::string> BrokenPromises(const FileTree& before, const FileTree& after,
                                        const FileTree& now, bool partialCopies) {
  std::vector<std::string> problems;
  // True only when the file is there and has exactly these bytes; a missing file is not whole.
  auto whole = [&](const std::string& path, const std::string& bytes) {
    const auto it = now.find(path);
    return it != now.end() && it->second == bytes;
  };
  // A moved file: gone from its place after the run, its bytes under a new name.
  std::map<std::string, std::string> sourceOf;
  // Pairs are found by content alone, so the files that a run moves need bytes that differ from
  // each other. A file that was removed gets no pair, and only the loop below judges it.
  for (const auto& [path, bytes] : before) {
    if (after.contains(path)) continue;
    for (const auto& [target, copied] : after) {
      if (!before.contains(target) && copied == bytes) sourceOf[target] = path;
    }
  }

  // The undisturbed run decides which rule holds for a file: gone afterwards, the same, or
  // rewritten. For a listing that goes from "A" to "B", "A" and "B" pass, while "AB" or an empty
  // file is reported.
  for (const auto& [path, old] : before) {
    const auto done = after.find(path);
    const auto found = now.find(path);
    if (done == after.end()) {
      if (found != now.end() && found->second != old) problems.push_back(path + " is damaged");
    } else if (done->second == old) {
      if (!whole(path, old)) problems.push_back(path + " was touched");
    } else if (found == now.end()) {
      if (!path.ends_with(".BAK")) problems.push_back(path + " is missing");
    } else if (found->second != old && found->second != done->second) {
      problems.push_back(path + " is neither its old text nor its new one");
    }
  }
  // A source cut short while its copy is not whole is reported twice, as damaged above and as
  // whole nowhere here.
  for (const auto& [target, source] : sourceOf) {
    const std::string& bytes = before.at(source);
    const bool sourceWhole = whole(source, bytes);
    const bool copyWhole = whole(target, bytes);
    if (!sourceWhole && !copyWhole) {
      problems.push_back(source + " is whole neither in its place nor as " + target);
    } else if (now.contains(target) && !copyWhole && !partialCopies) {
      problems.push_back(target + " is a partial copy");
    }
  }
  for (const auto& [path, bytes] : now) {
    // Old files and targets of moves have been judged above; what remains are new names.
    if (before.contains(path) || sourceOf.contains(path) || path == kFaultReport) continue;
    if (after.contains(path)) {
      // A file that the undisturbed run creates too may be absent now, but if it is there it must
      // be complete.
      if (after.at(path) != bytes) problems.push_back(path + " differs from its undisturbed text");
    } else if (IsCopyTemporary(path)) {
      if (!partialCopies) problems.push_back(path + ", a copy's temporary file, is left");
    } else if (!path.ends_with(".$$$")) {
      problems.push_back(path + " should not be there");
    }
  }
  return problems;
}

std::string Bulleted(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

std::vector<std::string> Differences(const FileTree& expected, const FileTree& actual,
                                     const FileTree* alternative) {
  auto agrees = [&](const FileTree& tree, const std::string& path) {
    const auto want = tree.find(path);
    const auto have = actual.find(path);
    // Absent from both trees counts as agreement, absent from one does not.
    if (want == tree.end() || have == actual.end()) return want == tree.end() && have == actual.end();
    return want->second == have->second;
  };
  std::vector<std::string> differences;
  std::set<std::string> paths;
  // The set joins the names of all trees, so a file that only one of them has is looked at too,
  // once and in sorted order.
  for (const FileTree* tree : {&expected, &actual, alternative}) {
    if (tree == nullptr) continue;
    for (const auto& [path, bytes] : *tree) paths.insert(path);
  }
  for (const std::string& path : paths) {
    if (path == kFaultReport || agrees(expected, path)) continue;
    // Each file is compared on its own: one may match expected and the next alternative, and the
    // mixture passes.
    if (alternative != nullptr && agrees(*alternative, path)) continue;
    // A path absent from both trees has agreed above, so here expected has it.
    if (!actual.contains(path)) {
      differences.push_back(path + " is missing");
    } else if (!expected.contains(path)) {
      differences.push_back(path + " should not be there");
    } else {
      differences.push_back(path + " differs");
    }
  }
  return differences;
}

}  // namespace vnt::test
