// Whole runs beside a live board, on the real file system: one run at a time, uploads
// appended during a run, files and listings that other programs lock, and a test run
// (/TEST) that changes nothing but its report.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <atomic>
#include <future>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "support/board_writer.h"
#include "support/demo_board.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// Everything a run could change under a directory: each entry's name, type, mode,
// size, modification time and bytes.
std::map<std::string, std::string> TreeState(const fs::path& root,
                                             const std::string& skip = "") {
  std::map<std::string, std::string> state;
  // The root itself is not an entry here, so a report created directly under it, which changes the
  // root's modification time, does not count as a change. Names are kept relative to the root, so
  // the skipped name matches at the top level only.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (name == skip) continue;
    struct stat st {};
    // lstat describes a symbolic link itself and not the file it points to.
    lstat(e.path().c_str(), &st);
    // The mode holds the type and the permission bits together. With the time to the nanosecond, a
    // file rewritten with the very same bytes still shows up as changed.
    std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                       std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) text += " " + std::to_string(std::hash<std::string>{}(ReadFile(e.path())));
    state[name] = text;
  }
  return state;
}

// The day's date at a fixed time, so that two runs write the same report headers.
std::map<std::string, std::string> StandingClock(const fs::path& driveC) {
  // Only the time of day is invented. The date stays the real one, because board entries are dated
  // by their age in days.
  const CivilDate today = Today();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d 09:05:03", today.year, today.month,
                today.day);
  // A FAKETIME value with a plain date and time makes the clock stand still rather than run on
  // from there. NO_FAKE_STAT keeps libfaketime from altering the file times that the run reads.
  return {{"VNT_DRIVE_C", driveC.string()},
          {"LD_PRELOAD", FakeTimeLibrary()},
          {"FAKETIME", stamp},
          {"NO_FAKE_STAT", "1"}};
}

// The constructor does everything: it writes a fresh board, takes its state, and runs the program
// to its end. The object then only holds the results, and both directories last as long as it
// does.
struct BoardRun {
  TempDir drive;
  TempDir outside;  // the printer's output lands here
  ProgramResult result;

  explicit BoardRun(const std::vector<std::string>& switches) {
    Board board = DemoBoard(drive.path());
    board.Write();
    // This has to stand between writing the board and the run. Earlier it would count the board's
    // own files as changes, later it would hide what the run did.
    before = TreeState(drive.path());
    std::vector<std::string> args = {board.configPath.string()};
    args.insert(args.end(), switches.begin(), switches.end());
    std::map<std::string, std::string> env = StandingClock(drive.path());
    // The output goes to the second directory, so printing leaves no trace in the tree that is
    // compared. The quotes keep a path with spaces in one piece for the shell.
    env["VNT_PRINTER"] = "cat > '" + (outside / "printed").string() + "'";
    result = RunVnt(args, drive.path(), env);
  }
  std::string Report() const { return ReadFile(drive / "VNT.RPT"); }
  std::string Printed() const { return ReadFile(outside / "printed"); }
  std::map<std::string, std::string> before;
};

const char* kStarted = "Test run: nothing on disk is changed";
const char* kEnded = "Test run ended: nothing on disk was changed";

TEST(TestRun, ChangesNothingButTheReportUnderEverySwitchSet) {
  // Without a standing clock the two reports could differ in their times alone, and the comparison
  // would mean nothing.
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  const std::vector<std::vector<std::string>> switchSets = {
      {"/REPORT"},
      {"/PRINT"},
      {"/MOVE"},
      {"/MOVE", "/REPORT", "/APPDESC"},
      {"/REMOVE"},
      {"/REMOVE", "/REPORT"},
      {"/TRUNC", "/REPORT", "/APPDESC"},
      {"/TRUNC", "/CONF", "/REPORT"},
      {"/MOVE", "/CONF", "/REPORT"},
      {"/REMOVE", "/NOCONF", "/PRINT"},
      {"/TRUNC", "/RESTSCR"},
  };
  for (const std::vector<std::string>& switches : switchSets) {
    std::string label;
    for (const std::string& s : switches) label += s + " ";
    SCOPED_TRACE(label);
    std::vector<std::string> testSwitches = switches;
    testSwitches.push_back("/TEST");
    // Each run gets a board of its own, so the real run cannot disturb what the test run is
    // measured against.
    BoardRun test(testSwitches);
    BoardRun real(switches);
    ASSERT_EQ(test.result.exitCode, 0) << test.result.out << test.result.err;
    ASSERT_EQ(real.result.exitCode, 0) << real.result.out << real.result.err;

    // The earlier state was taken without skipping anything, so this holds only while the demo
    // board has no VNT.RPT before the run.
    EXPECT_EQ(TreeState(test.drive.path(), "VNT.RPT"), test.before);
    // This guards the check above: a switch set that changes nothing but the report even in a real
    // run would prove nothing about /TEST.
    EXPECT_NE(TreeState(real.drive.path(), "VNT.RPT"), real.before) << "the real run acted";
    EXPECT_EQ(test.Report(), real.Report());
    EXPECT_EQ(test.Printed(), real.Printed());

    // The transcript is the real run's, framed by the two test-run lines.
    std::vector<std::string> lines = test.result.Lines();
    const auto started = std::find(lines.begin(), lines.end(), kStarted);
    const auto ended = std::find(lines.begin(), lines.end(), kEnded);
    // Both lines must be there before the erasing below, as erasing at end() is undefined.
    ASSERT_NE(started, lines.end());
    ASSERT_NE(ended, lines.end());
    EXPECT_LT(started, ended);
    // Erasing makes iterators from that place on invalid, so the first line is searched for again
    // instead of using the old iterator. A transcript of start, A, B, end becomes A, B, which must
    // equal the real run's.
    lines.erase(ended);
    lines.erase(std::find(lines.begin(), lines.end(), kStarted));
    EXPECT_EQ(lines, real.result.Lines());
  }
}

const char* kListing = "C:\\PCB\\DIR1";
const char* kFiles = "C:\\FILES\\MAIN\\";
const char* kOffline = "C:\\OFFLINE\\";

// A board with one large listing, so that a run takes a while: a few expired entries
// with their files first, then many young ones without files.
struct LargeListingBoard {
  static constexpr int kExpired = 20;

  explicit LargeListingBoard(int young) : board(drive.path()) {
    board.config.offlineDir = kOffline;
    Area& area = board.AddMainArea(kListing, "C:\\FILES\\MAIN", "Main files");
    area.Heading(" Filename       Size     Date    Description");
    for (int i = 0; i < kExpired; ++i) {
      area.Add({.name = "OLD" + std::to_string(i) + ".ZIP", .size = 10, .daysOld = 900,
                .description = "expired"});
    }
    // Each young entry takes two lines, so 150000 of them make 300000 lines to work through,
    // without the cost of creating as many files.
    for (int i = 0; i < young; ++i) {
      area.Add({.name = "NEW" + std::to_string(i) + ".ZIP", .size = 10, .daysOld = 5,
                .description = "young upload number " + std::to_string(i),
                .continuations = {"uploaded by a caller"}, .writeFile = false});
    }
    board.Write();
  }
  std::vector<std::string> Args(const std::string& action) const {
    return {board.configPath.string(), action};
  }
  std::map<std::string, std::string> Env() const { return {{"VNT_DRIVE_C", drive.path().string()}}; }
  ProgramResult Run(const std::string& action) const { return RunVnt(Args(action), drive.path(), Env()); }
  fs::path Host(const std::string& dosName) const { return board.HostPath(dosName); }

  // The directory is declared before the board because members are built in that order, and the
  // board is built from its path.
  TempDir drive;
  Board board;
};

// True while some process holds a flock on the file.
bool FlockHeld(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // An exclusive request conflicts with shared and exclusive locks alike, and LOCK_NB makes it
  // fail at once instead of waiting. If it succeeds, closing the descriptor gives the lock back.
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return held;
}

TEST(OneRunAtATime, ASecondRunIsRefusedAndNothingIsLost) {
  LargeListingBoard b(150000);
  const fs::path pcbDat = b.Host(b.board.pcbDat);
  auto first = std::async(std::launch::async, [&] { return b.Run("/MOVE"); });
  // Waits until the first run has its lock, or has ended without being seen to hold it; the second
  // case is caught by the assertion below.
  while (!FlockHeld(pcbDat) && first.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
  }
  ASSERT_NE(first.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "the first run ended before a second one could start";
  const ProgramResult second = b.Run("/MOVE");
  // This must be asked before get(), which waits for the first run. Had the second run queued
  // behind the first instead of being refused, the first would be ready by now.
  const bool firstStillRunning = first.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  const ProgramResult result = first.get();
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_TRUE(firstStillRunning) << "the second run waited for the first";
  EXPECT_EQ(second.exitCode, 1);
  const std::vector<std::string> lines = second.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Another run holds the board, stopped: C:\\PCB\\PCBOARD.DAT");
  for (int i = 0; i < LargeListingBoard::kExpired; ++i) {
    const std::string name = "OLD" + std::to_string(i) + ".ZIP";
    EXPECT_FALSE(fs::exists(b.Host(kFiles + name))) << name;
    EXPECT_TRUE(fs::exists(b.Host(kOffline + name))) << name;
  }
  EXPECT_FALSE(fs::exists(b.Host(std::string(kListing) + ".$$$")));
  EXPECT_FALSE(FlockHeld(pcbDat)) << "the lock went with the run";
}

TEST(OneRunAtATime, RunsStartedTogetherMoveEveryFileOnce) {
  // How far the two runs overlap is up to the scheduler, so the race is tried several times and
  // either outcome is accepted.
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    LargeListingBoard b(2000);
    auto one = std::async(std::launch::async, [&] { return b.Run("/MOVE"); });
    auto two = std::async(std::launch::async, [&] { return b.Run("/MOVE"); });
    const int codes = one.get().exitCode + two.get().exitCode;
    // Both ran one after the other (0 + 0), or one was refused (0 + 1).
    EXPECT_LE(codes, 1);
    for (int i = 0; i < LargeListingBoard::kExpired; ++i) {
      const std::string name = "OLD" + std::to_string(i) + ".ZIP";
      EXPECT_FALSE(fs::exists(b.Host(kFiles + name))) << name;
      EXPECT_TRUE(fs::exists(b.Host(kOffline + name))) << name;
    }
  }
}

// A node's upload: the listing opened for appending, one line written, closed again.
void AppendLine(const fs::path& listing, const std::string& line) {
  // O_APPEND places the write at the end the file has at that moment, even if it has grown since
  // the open. Without O_CREAT a missing listing is not created.
  const int fd = open(listing.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  // Failure is silent here, but the caller records the line all the same, so it is reported as
  // missing at the end.
  if (fd < 0) return;
  const std::string bytes = line + "\r\n";
  (void)!write(fd, bytes.data(), bytes.size());
  close(fd);
}

TEST(NoUploadLost, LinesAppendedDuringTheRewriteAreAllKeptInOrder) {
  LargeListingBoard b(300000);
  const fs::path listing = b.Host(kListing);
  const std::string date = DateFieldText(Today());
  // The flag is shared by both threads while they run and so is atomic. The plain vector is
  // written by the node alone and read only after join().
  std::atomic<bool> running = true;
  std::vector<std::string> appended;
  std::thread node([&] {
    for (int n = 0; running; ++n) {
      char line[96];
      std::snprintf(line, sizeof line, "UP%06d.ZIP        10  %s  uploaded during the run", n,
                    date.c_str());
      AppendLine(listing, line);
      appended.push_back(line);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const ProgramResult result = b.Run("/MOVE");
  running = false;
  node.join();
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  // The lines are at least 2 ms apart, so 21 of them span some 40 ms.
  ASSERT_GT(appended.size(), 20u) << "the run was too quick to be appended to";

  std::vector<std::string> found;
  for (const std::string& line : SplitLines(ReadFile(listing))) {
    // No other line of this board starts with a capital UP: its names start with OLD or NEW.
    if (line.starts_with("UP")) found.push_back(line);
  }
  EXPECT_EQ(found.size(), appended.size());
  // Going to the longer length also catches lines missing or doubled at the end. Only the first
  // difference is reported, since one loss shifts the rest: without UP000007, place 7 holds
  // UP000008, and every later place would differ too.
  for (size_t k = 0; k < std::max(found.size(), appended.size()); ++k) {
    const std::string a = k < appended.size() ? appended[k] : "(none)";
    const std::string f = k < found.size() ? found[k] : "(none)";
    if (a != f) {
      ADD_FAILURE() << "line " << k << ": appended " << a << ", found " << f;
      break;
    }
  }
  EXPECT_FALSE(fs::exists(b.Host(std::string(kListing) + ".$$$")));
}

// Linux keeps fcntl locks and flock locks apart on a local file, and neither call sees the
// other's. A program that asks for one sort alone would miss the other, hence cases from both.
enum class LockKind { kRecordWrite, kRecordRead, kOpenFileWrite, kFlockExclusive, kFlockShared };

struct LockCase {
  LockKind kind;
  const char* what;
};

const LockCase kLockKinds[] = {
    {LockKind::kRecordWrite, "fcntl write lock"},
    {LockKind::kRecordRead, "fcntl read lock"},
    {LockKind::kOpenFileWrite, "OFD write lock on a range"},
    {LockKind::kFlockExclusive, "exclusive flock"},
    {LockKind::kFlockShared, "shared flock"},
};

// Another program holding a lock on a file: a child process that takes it, says so, and
// keeps it until it is let go.
class LockHolder {
 public:
  LockHolder(const fs::path& path, LockKind kind) {
    int ready[2], release[2];
    // On failure the members keep their starting values: locked() is false and the destructor has
    // nothing to close or wait for.
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must give up its own copy of the writing end. Otherwise its read below would
      // never see the end of the pipe, and it would wait for itself forever.
      close(release[1]);
      const int fd = open(path.c_str(), O_RDWR);
      // Zeroed, the region starts at 0 with length 0, which means the whole file however long it
      // grows. Open file description locks also require l_pid to be 0.
      struct flock region{};
      region.l_whence = SEEK_SET;
      region.l_type = kind == LockKind::kRecordRead ? F_RDLCK : F_WRLCK;
      // Locks bytes 2, 3 and 4 only, so a lock on part of the file must be noticed as well.
      if (kind == LockKind::kOpenFileWrite) {
        region.l_start = 2;
        region.l_len = 3;
      }
      bool locked = fd >= 0;
      if (locked) {
        switch (kind) {
          case LockKind::kRecordWrite:
          case LockKind::kRecordRead: locked = fcntl(fd, F_SETLK, &region) == 0; break;
          case LockKind::kOpenFileWrite: locked = fcntl(fd, F_OFD_SETLK, &region) == 0; break;
          case LockKind::kFlockExclusive: locked = flock(fd, LOCK_EX | LOCK_NB) == 0; break;
          case LockKind::kFlockShared: locked = flock(fd, LOCK_SH | LOCK_NB) == 0; break;
        }
      }
      const char answer = locked ? 'y' : 'n';
      (void)!write(ready[1], &answer, 1);
      char byte;
      // Nothing is ever written to this pipe. The read returns 0 once the parent's end is closed,
      // by the destructor or by the parent's death, and the locks go with the child.
      while (read(release[0], &byte, 1) > 0) {
      }
      // _exit skips the exit handlers and buffered output that the child inherited from the test
      // process.
      _exit(0);
    }
    // With this end closed, a child that dies without answering makes the read below return 0
    // instead of blocking.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    // Blocks until the child has answered, so a lock that was obtained is in place before the
    // constructor returns.
    locked_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~LockHolder() {
    // The order matters: the child ends only when this pipe closes, so waiting first would never
    // return. After the wait the lock is gone.
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // A copy would close the same descriptor and wait for the same child a second time.
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(OtherProgramsLocks, ALockedFileIsNotCutMovedOrRemoved) {
  for (const char* action : {"/TRUNC", "/MOVE", "/REMOVE"}) {
    for (const LockCase& lock : kLockKinds) {
      SCOPED_TRACE(std::string(action) + ", " + lock.what);
      LargeListingBoard b(0);
      const fs::path locked = b.Host(std::string(kFiles) + "OLD0.ZIP");
      const std::string bytes = ReadFile(locked);
      const std::string entryLine = SplitLines(ReadFile(b.Host(kListing)))[1];
      ASSERT_TRUE(entryLine.starts_with("OLD0.ZIP")) << entryLine;
      ProgramResult result;
      {
        // The inner block ends the lock right after the run, before the files are read and
        // compared.
        LockHolder holder(locked, lock.kind);
        ASSERT_TRUE(holder.locked());
        result = b.Run(action);
      }
      // A file in use is no error: the run reports it, goes on with the others and ends with 0.
      ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
      EXPECT_TRUE(HasLine(result.Lines(), "File in use, left as it is: C:\\FILES\\MAIN\\OLD0.ZIP"))
          << result.out;
      EXPECT_EQ(ReadFile(locked), bytes);
      EXPECT_FALSE(fs::exists(b.Host(std::string(kOffline) + "OLD0.ZIP")));
      const std::vector<std::string> listing = SplitLines(ReadFile(b.Host(kListing)));
      // The whole entry line must survive unchanged, as its file is still where the listing says.
      EXPECT_TRUE(HasLine(listing, entryLine));
      // The files beside it are acted on as usual.
      EXPECT_NE(ReadFile(b.Host(std::string(kFiles) + "OLD1.ZIP")), bytes);
    }
  }
}

TEST(OtherProgramsLocks, ALockedListingIsLeftAsItIs) {
  for (const LockCase& lock : kLockKinds) {
    SCOPED_TRACE(lock.what);
    LargeListingBoard b(0);
    const fs::path listing = b.Host(kListing);
    const std::string before = ReadFile(listing);
    ProgramResult result;
    {
      LockHolder holder(listing, lock.kind);
      ASSERT_TRUE(holder.locked());
      result = b.Run("/REMOVE");
    }
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(HasLine(result.Lines(), "Listing in use, left as it was: C:\\PCB\\DIR1")) << result.out;
    EXPECT_EQ(ReadFile(listing), before);
    // With the listing locked its entries cannot be taken out, so the files they name must stay
    // too, though none of them is locked.
    EXPECT_TRUE(fs::exists(b.Host(std::string(kFiles) + "OLD0.ZIP")));
    EXPECT_FALSE(fs::exists(b.Host(std::string(kListing) + ".$$$")));
  }
}

}  // namespace
}  // namespace vnt::test
