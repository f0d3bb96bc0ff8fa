// Whole runs of vnt on boards that hold what a board should not: NUL-padded records,
// links, pipes and directories in place of files, one directory by several spellings,
// long lines and names, text after Ctrl-Z. Nothing is lost, nothing outside is touched.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/board_run.h"
#include "support/fault_run.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const char* kListing = "C:\\PCB\\DIR1";
const char* kFiles = "C:\\FILES\\ONE\\";
const char* kStale = "C:\\PCB\\DIR1.$$$";

// A DIR-list record as DOS tools write it: every field padded with NULs.
std::string NulPaddedRecord(const std::string& dirFile, const std::string& downloadPath,
                            const std::string& description) {
  std::string record(96, '\0');
  record.replace(0, dirFile.size(), dirFile);
  record.replace(30, downloadPath.size(), downloadPath);
  record.replace(60, description.size(), description);
  return record;
}

// One area with an expired entry and a kept one; the listing's bytes before the run.
struct OneArea : BoardRun {
  OneArea() {
    Area& area = board.AddMainArea(kListing, kFiles, "One");
    area.Heading(" Files of area one");
    area.Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800, .description = "Old one"});
    area.Add({.name = "NEW.ZIP", .size = 10, .daysOld = 3, .description = "New one"});
  }
  fs::path Host(const std::string& dosName) const { return board.HostPath(dosName); }
};

TEST(HostileBoard, NulPaddedRecordsNameTheirListingAndDownloadDirectory) {
  OneArea b;
  b.board.Write();
  WriteFile(b.Host(b.board.mainDirList), NulPaddedRecord(kListing, kFiles, "One"));
  const std::string before = b.Text(kListing);

  const ProgramResult r = b.Run({"/REPORT"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(b.Text(kListing), before);
  EXPECT_FALSE(b.Exists(kStale));
  EXPECT_TRUE(HasLine(r, "Reporting File -> OLD.ZIP *** 800 Days Old ***")) << r.out;

  // The download path ends at its NUL too: /REMOVE finds and deletes the file.
  const ProgramResult removed = b.Run({"/REMOVE"}, false);
  EXPECT_EQ(removed.exitCode, 0) << removed.out << removed.err;
  EXPECT_FALSE(b.Exists(std::string(kFiles) + "OLD.ZIP"));
  EXPECT_TRUE(b.Exists(std::string(kFiles) + "NEW.ZIP"));
}

TEST(HostileBoard, TextAfterCtrlZIsKeptAfterTheRewrittenText) {
  OneArea b;
  b.board.Write();
  const std::string text = b.Text(kListing);
  const std::string tail =
      std::string("appended by a tool\r\n\x1A") + '\0' + "\x01 more" + std::string(70000, 't');
  WriteFile(b.Host(kListing), text + "\x1A" + tail);

  const ProgramResult r = b.Run({"/REMOVE"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string kept = text.substr(0, text.find("OLD.ZIP")) + text.substr(text.find("NEW.ZIP"));
  EXPECT_EQ(b.Text(kListing), kept + "\x1A" + tail);
}

TEST(HostileBoard, StaleTemporaryFileIsRemovedNotFollowed) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& stale, const fs::path& listing, const fs::path& outside);
  };
  const Case cases[] = {
      {"link to the listing",
       [](const fs::path& stale, const fs::path& listing, const fs::path&) {
         fs::create_symlink(listing, stale);
       }},
      {"link to a file outside the board",
       [](const fs::path& stale, const fs::path&, const fs::path& outside) {
         fs::create_symlink(outside, stale);
       }},
      {"second name of the listing",
       [](const fs::path& stale, const fs::path& listing, const fs::path&) {
         fs::create_hard_link(listing, stale);
       }},
      {"dangling link",
       [](const fs::path& stale, const fs::path& listing, const fs::path&) {
         fs::create_symlink(listing.string() + ".gone", stale);
       }},
      {"old text", [](const fs::path& stale, const fs::path&, const fs::path&) {
         WriteFile(stale, "half a listing\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneArea b;
    b.board.Write();
    const fs::path outside = b.dir / "outside.txt";
    WriteFile(outside, "not the board's\r\n");
    c.make(b.Host(kStale), b.Host(kListing), outside);
    const std::string before = b.Text(kListing);

    const ProgramResult r = b.Run({"/REMOVE"}, false);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(ReadFile(outside), "not the board's\r\n");
    const std::string after = b.Text(kListing);
    EXPECT_EQ(after.find("OLD.ZIP"), std::string::npos) << after;
    EXPECT_NE(after.find("NEW.ZIP"), std::string::npos) << after;
    EXPECT_EQ(after, before.substr(0, before.find("OLD.ZIP")) +
                         before.substr(before.find("NEW.ZIP")));
    EXPECT_FALSE(fs::is_symlink(b.Host(kListing)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(b.Host(kStale))));
  }
}

// What cannot be removed at the temporary file's name stops the run before the listing
// is touched, with the creation's failure told once.
TEST(HostileBoard, DirectoryAtTheTemporaryNameStopsTheRunWithOneError) {
  OneArea b;
  b.board.Write();
  fs::create_directory(b.Host(kStale));
  const std::string before = b.Text(kListing);

  const ProgramResult r = b.Run({"/REMOVE"}, false);
  EXPECT_NE(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(b.Text(kListing), before);
  EXPECT_TRUE(b.Exists(std::string(kFiles) + "OLD.ZIP"));
  const std::vector<std::string> lines = r.Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       " DOS error [ACCESS DENIED] on file [C:\\PCB\\DIR1.$$$] during [CREAT]"),
            1)
      << r.out;
}

// A listing that is a link to its own temporary name would be read from the file the
// run writes: the run stops instead, and the link stays as it was.
TEST(HostileBoard, ListingLinkedToItsTemporaryNameStopsTheRun) {
  OneArea b;
  b.board.Write();
  fs::remove(b.Host(kListing));
  fs::create_symlink(b.Host(kStale).filename(), b.Host(kListing));

  // A changing run finds the listing missing before it makes anything; a report run
  // makes the temporary file and finds that the listing is it.
  const ProgramResult removing = b.Run({"/REMOVE"}, false);
  EXPECT_EQ(removing.exitCode, 3) << removing.out << removing.err;
  EXPECT_TRUE(HasLine(removing, "DOS ERROR: File not found C:\\PCB\\DIR1")) << removing.out;
  EXPECT_FALSE(fs::exists(b.Host(kStale)));
  const ProgramResult r = b.Run({"/REPORT"}, false);
  EXPECT_NE(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "DOS ERROR: File access denied C:\\PCB\\DIR1.$$$"))
      << r.out;
  EXPECT_TRUE(fs::is_symlink(b.Host(kListing)));
  EXPECT_EQ(fs::read_symlink(b.Host(kListing)), b.Host(kStale).filename());
}

// An area whose first expired entry names something that is no regular file; a second
// expired entry is a plain file, so the run is seen to go on past the first.
struct OddEntry : BoardRun {
  OddEntry() {
    board.config.offlineDir = "C:\\OFFLINE\\";
    Area& area = board.AddMainArea(kListing, kFiles, "One");
    area.Add({.name = "ODD.ZIP", .size = 10, .daysOld = 800, .description = "Odd one",
              .continuations = {"more about it"}, .writeFile = false});
    area.Add({.name = "OLD.ZIP", .size = 10, .daysOld = 800, .description = "Old one"});
    board.Write();
    outside = dir / "outside.txt";
    WriteFile(outside, "not the board's");
  }
  fs::path Odd() const { return board.HostPath(std::string(kFiles) + "ODD.ZIP"); }
  fs::path outside;
};

TEST(HostileBoard, LinksDirectoriesPipesAndDevicesAreNeverActedOn) {
  struct Kind {
    const char* what;
    void (*make)(const fs::path& odd, const fs::path& outside);
  };
  const Kind kinds[] = {
      {"link to a file outside the board",
       [](const fs::path& odd, const fs::path& outside) { fs::create_symlink(outside, odd); }},
      {"link to an endless device",
       [](const fs::path& odd, const fs::path&) { fs::create_symlink("/dev/zero", odd); }},
      {"directory", [](const fs::path& odd, const fs::path&) { fs::create_directory(odd); }},
      {"pipe", [](const fs::path& odd, const fs::path&) { ASSERT_EQ(mkfifo(odd.c_str(), 0644), 0); }},
  };
  for (const Kind& kind : kinds) {
    for (const char* action : {"/REMOVE", "/MOVE", "/TRUNC"}) {
      SCOPED_TRACE(std::string(kind.what) + " under " + action);
      OddEntry b;
      kind.make(b.Odd(), b.outside);
      const fs::file_type type = fs::symlink_status(b.Odd()).type();
      const std::string before = b.Text(kListing);
      const std::string oddLines = before.substr(0, before.find("OLD.ZIP"));

      const ProgramResult r = b.Run({action}, false);
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_TRUE(HasLine(r, "Not a regular file, kept : ODD.ZIP")) << r.out;
      EXPECT_EQ(fs::symlink_status(b.Odd()).type(), type);
      EXPECT_EQ(ReadFile(b.outside), "not the board's");
      EXPECT_FALSE(fs::exists(fs::symlink_status(b.board.HostPath("C:\\OFFLINE\\ODD.ZIP"))));
      // The odd entry stands as it was; the plain file after it is acted on.
      EXPECT_EQ(b.Text(kListing).substr(0, oddLines.size()), oddLines);
      EXPECT_TRUE(HasLine(r, std::string(action == std::string("/TRUNC") ? "Truncating File  -> "
                                         : action == std::string("/MOVE")  ? "Moving File -> "
                                                                           : "Deleting File -> ") +
                                 "OLD.ZIP *** 800 Days Old ***"))
          << r.out;
    }
  }
}

TEST(HostileBoard, PipeInPlaceOfABoardFileEndsTheRunAsAnUnopenableFile) {
  const struct {
    const char* what;
    std::string (*name)(const Board& board);
    int exitCode;
  } cases[] = {
      {"configuration file", [](const Board& b) { return b.configPath.string(); }, 1},
      {"PCBOARD.DAT", [](const Board& b) { return b.HostPath(b.pcbDat).string(); }, 1},
      {"conference file", [](const Board& b) { return b.HostPath(b.confFile).string(); }, 2},
      {"DIR-list file", [](const Board& b) { return b.HostPath(b.mainDirList).string(); }, 5},
      {"listing", [](const Board& b) { return b.HostPath(kListing).string(); }, 3},
      // A report goes on without the exclude file, as when it is missing.
      {"exclude file", [](const Board& b) { return b.HostPath(b.config.exclude).string(); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OneArea b;
    b.board.config.exclude = "C:\\PCB\\VNT.EXC";
    b.board.Write();
    const std::string path = c.name(b.board);
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    const ProgramResult r = b.Run({"/REPORT"}, false);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo);
  }
}

TEST(HostileBoard, OfflineDirectoryThatIsTheDownloadDirectoryLosesNothing) {
  const struct {
    const char* spelling;
  } cases[] = {
      {"\\FILES\\ONE\\"},
      {"C:\\FILES\\ONE\\.\\"},
      {"C:\\OFFLINE\\..\\FILES\\ONE\\"},
      {"D:\\FILES\\ONE\\"},
      {"C:\\files\\one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spelling);
    OneArea b;
    b.env["VNT_DRIVE_D"] = b.dir.path().string();
    fs::create_directories(b.Host("C:\\OFFLINE"));
    // Given as a line of its own: the board writer makes no directory for it.
    b.board.config.extraLines = {std::string("OFFLINE_DIR ") + c.spelling};
    b.board.Write();
    const std::string file = b.Text(std::string(kFiles) + "OLD.ZIP");
    const std::string before = b.Text(kListing);

    const ProgramResult r = b.Run({"/MOVE"}, false);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r, "Same file as its off-line copy, kept : OLD.ZIP")) << r.out;
    EXPECT_EQ(b.Text(std::string(kFiles) + "OLD.ZIP"), file);
    EXPECT_FALSE(file.empty());
    EXPECT_EQ(b.Text(kListing), before);
  }
}

TEST(HostileBoard, MissingExcludeFileStopsARunThatWouldActOnFiles) {
  for (const char* action : {"/REMOVE", "/MOVE", "/TRUNC"}) {
    SCOPED_TRACE(action);
    OneArea b;
    b.board.config.exclude = "C:\\PCB\\NOSUCH.EXC";
    b.board.config.offlineDir = "C:\\OFFLINE\\";
    b.board.Write();
    fs::remove(b.Host(b.board.config.exclude));
    const FileTree before = ReadTree(b.dir.path());
    const ProgramResult r = b.Run({action, "/REPORT"}, false);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::vector<std::string> lines = r.Lines();
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines.back(), "DOS ERROR: File not found C:\\PCB\\NOSUCH.EXC") << r.out;
    EXPECT_EQ(ReadTree(b.dir.path()), before);
  }
}

TEST(HostileBoard, RunTimeErrorAfterAMissingExcludeFileIsShown) {
  OneArea b;
  b.board.config.exclude = "C:\\PCB\\NOSUCH.EXC";
  b.board.Write();
  fs::remove(b.Host(b.board.config.exclude));
  fs::remove(b.Host(b.board.mainDirList));
  const ProgramResult r = b.Run({"/REPORT"}, false);
  EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "DOS ERROR: File not found C:\\PCB\\NOSUCH.EXC")) << r.out;
  EXPECT_NE(r.out.find("Runtime error   2 at location "), std::string::npos) << r.out;
}

TEST(HostileBoard, LongNamesReachTheHostWhole) {
  BoardRun b;
  // The longest download path the upload area takes, and a report file name to match.
  const std::string longDir = "C:\\FILES\\" + std::string(50, 'u') + "\\";
  ASSERT_EQ(longDir.size(), 60u);
  b.board.mainUpload.downloadPath = longDir;
  b.board.mainUpload.Add({.name = "LONGNAME.ZIP", .size = 10, .daysOld = 800});
  const std::string report = "C:\\" + std::string(80, 'r') + ".RPT";
  b.board.config.reportFile = report;
  b.board.Write();

  const ProgramResult r = b.Run({"/REMOVE", "/REPORT"}, false);
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_FALSE(b.Exists(longDir + "LONGNAME.ZIP"));
  EXPECT_EQ(b.Text(b.board.mainUpload.dirFile), "");
  EXPECT_NE(b.Text(report).find("LONGNAME.ZIP"), std::string::npos);
}

TEST(HostileBoard, DotDotAtADrivesRootStaysOnTheDrive) {
  OneArea b;
  const fs::path driveE = b.dir / "e";
  fs::create_directories(driveE);
  b.env["VNT_DRIVE_E"] = driveE.string();
  b.board.config.reportFile = "E:\\..\\..\\REPORT.TXT";
  const ProgramResult r = b.Run({"/REPORT"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(ReadFile(driveE / "REPORT.TXT").find("OLD.ZIP"), std::string::npos);
  EXPECT_FALSE(fs::exists(b.dir / "REPORT.TXT"));
}

// The report on a disk that is full: it is created, and its bytes are refused at the end.
TEST(HostileBoard, ReportThatCannotBeFinishedIsNoNormalCompletion) {
  if (!PrivateTmpfsUnavailable().empty()) GTEST_SKIP() << PrivateTmpfsUnavailable();
  OneArea b;
  const fs::path driveE = b.dir / "e";
  fs::create_directories(driveE);
  fs::create_directories(b.dir / "seed");
  b.board.config.reportFile = "E:\\VNT.RPT";
  b.board.Write();
  const FaultResult r = RunVntOnTmpfs(
      driveE, 64, b.dir / "seed", /*fill=*/true, b.dir / "saved",
      {b.board.configPath.string(), "/REPORT"}, b.dir.path(),
      {{"VNT_DRIVE_C", b.dir.path().string()}, {"VNT_DRIVE_E", driveE.string()}, {"RETRY_COUNT", "1"}},
      b.dir.path());
  EXPECT_EQ(r.exitCode, 101) << r.output;
  EXPECT_NE(r.output.find("Runtime error 101 at location "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[ φ Program Completed Normally φ ]"), std::string::npos) << r.output;
}

const char* kReport = "C:\\VNT.RPT";  // BoardRun's report file
const char* kReportTemporary = "C:\\VNT.RPT.$$$";
const char* kCallerLog = "C:\\PCB\\CALLER";

// What may be planted at the name of a file the run writes; `outside` is a file that is
// not the board's, `pcboardDat` the board's own PCBOARD.DAT.
struct Planted {
  const char* what;
  void (*make)(const fs::path& at, const fs::path& outside, const fs::path& pcboardDat);
};

// A directory stands first: it is a file that cannot be made or opened, as it always
// was, and every other case must end the run with its lines.
const Planted kPlanted[] = {
    {"directory",
     [](const fs::path& at, const fs::path&, const fs::path&) { fs::create_directory(at); }},
    {"link to a file outside the board",
     [](const fs::path& at, const fs::path& outside, const fs::path&) {
       fs::create_symlink(outside, at);
     }},
    {"link that leads nowhere",
     [](const fs::path& at, const fs::path& outside, const fs::path&) {
       fs::create_symlink(outside.string() + ".gone", at);
     }},
    {"second name of a file outside the board",
     [](const fs::path& at, const fs::path& outside, const fs::path&) {
       fs::create_hard_link(outside, at);
     }},
    {"second name of PCBOARD.DAT",
     [](const fs::path& at, const fs::path&, const fs::path& pcboardDat) {
       fs::create_hard_link(pcboardDat, at);
     }},
    {"pipe", [](const fs::path& at, const fs::path&, const fs::path&) {
       ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
     }},
    {"device", [](const fs::path& at, const fs::path&, const fs::path&) {
       // The null device: what is written to it is gone.
       if (mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) {
         fs::create_symlink("/dev/null", at);
       }
     }},
};

// The board with an expired file and something planted at one of the files the run
// writes: the listing's text, what stands outside and the board's PCBOARD.DAT before the
// run, so that a run can be seen to have changed nothing.
struct PlantedBoard : OneArea {
  PlantedBoard(const Planted& planted, const std::string& at, bool callerLog = false)
      : at(Host(at)) {
    board.config.callerLog = callerLog;
    board.Write();
    outside = dir / "outside.txt";
    WriteFile(outside, "not the board's\r\n");
    planted.make(this->at, outside, Host(board.pcbDat));
    type = fs::symlink_status(this->at).type();
    listing = Text(kListing);
    pcboardDat = Text(board.pcbDat);
    // A pipe holds what is written to it for a reader; this one reads nothing.
    if (type == fs::file_type::fifo) reader = open(this->at.c_str(), O_RDONLY | O_NONBLOCK);
  }
  ~PlantedBoard() {
    if (reader >= 0) close(reader);
  }
  // Nothing of the board changed, nothing went to what was planted, and it still stands.
  void ExpectUntouched() const {
    EXPECT_EQ(Text(kListing), listing);
    EXPECT_TRUE(Exists(std::string(kFiles) + "OLD.ZIP"));
    EXPECT_EQ(Text(board.pcbDat), pcboardDat);
    EXPECT_EQ(ReadFile(outside), "not the board's\r\n");
    EXPECT_FALSE(fs::exists(outside.string() + ".gone"));
    EXPECT_EQ(fs::symlink_status(at).type(), type);
    if (reader >= 0) {
      char byte;
      EXPECT_LE(read(reader, &byte, 1), 0) << "the pipe was written to";
    }
  }

  fs::path at;
  fs::path outside;
  fs::file_type type;
  std::string listing;
  std::string pcboardDat;
  int reader = -1;
};

// Nothing that stands at the report file's name is written through or into: a link, a
// pipe, a device, a directory or another file's second name there is a report file that
// cannot be created, found before any listing or file is changed.
TEST(HostileBoard, ReportFileThatIsNoPlainFileStopsTheRunBeforeAnythingChanges) {
  ProgramResult reference;
  std::string referenceErr;
  for (const Planted& planted : kPlanted) {
    SCOPED_TRACE(planted.what);
    PlantedBoard b(planted, kReport);
    const ProgramResult r = b.Run({"/REPORT", "/REMOVE"}, false);
    EXPECT_EQ(r.exitCode, 103) << r.out << r.err;
    // The log names host paths, each board's own, after the line with the start time.
    std::string err = r.err.substr(r.err.find('\n') + 1);
    const std::string board = b.dir.path().string();
    for (size_t at = err.find(board); at != std::string::npos; at = err.find(board, at)) {
      err.replace(at, board.size(), "<board>");
    }
    if (&planted == &kPlanted[0]) {
      reference = r;
      referenceErr = err;
      EXPECT_TRUE(HasLine(r, " DOS error [ACCESS DENIED] on file [C:\\VNT.RPT] during [CREAT]"))
          << r.out;
      EXPECT_NE(r.out.find("I/O ERROR: File not open"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out, reference.out);
    EXPECT_EQ(err, referenceErr);
    b.ExpectUntouched();
    EXPECT_FALSE(fs::exists(fs::symlink_status(b.Host(kReportTemporary))));
  }
}

// The report is written under a name of its own and takes the report file's name when
// complete, with the owner and rights of the report it replaces; what was left at that
// name by a run that was killed is removed, never followed. A test run writes it too.
TEST(HostileBoard, ReportTakesItsNameWhenCompleteAndKeepsTheOldOnesRights) {
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{"/REPORT"}, {"/REPORT", "/TEST"}}) {
    SCOPED_TRACE(switches.back());
    OneArea b;
    b.board.Write();
    const fs::path outside = b.dir / "outside.txt";
    WriteFile(outside, "not the board's\r\n");
    WriteFile(b.Host(kReport), "last night's report\r\n");
    fs::permissions(b.Host(kReport), fs::perms(0640));
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(b.Host(kReport).c_str(), 1234, 5678), 0);
    }
    fs::create_symlink(outside, b.Host(kReportTemporary));
    const std::string listing = b.Text(kListing);

    const ProgramResult r = b.Run(switches, false);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(b.Text(kReport).find("OLD.ZIP"), std::string::npos) << b.Text(kReport);
    EXPECT_EQ(b.Text(kReport).find("last night's"), std::string::npos);
    EXPECT_EQ(ReadFile(outside), "not the board's\r\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(b.Host(kReportTemporary))));
    EXPECT_EQ(b.Text(kListing), listing);
    struct stat st{};
    ASSERT_EQ(lstat(b.Host(kReport).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_gid, 5678u);
    }
  }
}

// Nothing that stands at the caller log's name is appended to: a link or another file's
// second name there is a caller log that cannot be opened, found before any listing or
// file is changed; a test run stops the same way.
TEST(HostileBoard, CallerLogThatIsNoPlainFileStopsTheRunBeforeAnythingChanges) {
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{"/REMOVE"}, {"/REMOVE", "/TEST"}}) {
    ProgramResult reference;
    for (const Planted& planted : kPlanted) {
      SCOPED_TRACE(std::string(planted.what) + " under " + switches.back());
      PlantedBoard b(planted, kCallerLog, /*callerLog=*/true);
      const ProgramResult r = b.Run(switches, false);
      EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
      if (&planted == &kPlanted[0]) {
        reference = r;
        EXPECT_TRUE(
            HasLine(r, " DOS error [ACCESS DENIED] on file [C:\\PCB\\CALLER] during [OPEN]"))
            << r.out;
      }
      EXPECT_EQ(r.out, reference.out);
      b.ExpectUntouched();
    }
  }
}

// A caller log that a run as root creates belongs to the owner and group of its
// directory, so that the board's nodes can append to it; one that exists keeps its own.
TEST(HostileBoard, CallerLogTheRunCreatesBelongsToItsDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file away takes root";
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "an existing log" : "a new log");
    OneArea b;
    b.board.config.callerLog = true;
    b.board.Write();
    ASSERT_EQ(chown(b.Host("C:\\PCB").c_str(), 1234, 5678), 0);
    if (exists) {
      WriteFile(b.Host(kCallerLog), "");
      ASSERT_EQ(chown(b.Host(kCallerLog).c_str(), 4321, 8765), 0);
    }
    const ProgramResult r = b.Run({"/REPORT"}, false);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The start entry and the four closing ones, 62 characters and CR LF each.
    EXPECT_EQ(b.Text(kCallerLog).size(), 5u * 64u);
    struct stat st{};
    ASSERT_EQ(stat(b.Host(kCallerLog).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, exists ? 4321u : 1234u);
    EXPECT_EQ(st.st_gid, exists ? 8765u : 5678u);
  }
}

// Runs vnt on the board as the unprivileged user nobody, who owns nothing there.
FaultResult RunAsNobody(BoardRun& b, const std::vector<std::string>& switches,
                        const fs::path& scratch) {
  std::vector<std::string> argv = {"setpriv", "--reuid=65534", "--regid=65534",
                                   "--clear-groups", VNT_BINARY, b.board.configPath.string()};
  argv.insert(argv.end(), switches.begin(), switches.end());
  // libfaketime cannot share its state with another user, so the clock is real here:
  // each reported failure pauses three seconds.
  return RunCommand(argv, b.dir.path(), {{"VNT_DRIVE_C", b.dir.path().string()}, {"RETRY_COUNT", "1"}},
                    scratch / "out.txt");
}

// Opens the whole board to everyone; empty when vnt can then be run as user nobody, or
// why it cannot.
std::string OpenBoardToNobody(BoardRun& b, const fs::path& scratch) {
  for (const auto& entry : fs::recursive_directory_iterator(b.dir.path())) {
    fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms(0666));
  }
  fs::permissions(b.dir.path(), fs::perms::all);
  const FaultResult probe = RunCommand({"setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups", VNT_BINARY, "/?"},
                                       b.dir.path(), {}, scratch / "probe.txt");
  return probe.exitCode == 1 ? "" : "vnt cannot be run as user nobody: " + probe.output;
}

TEST(HostileBoard, DownloadDirectoryThatCannotBeSearchedKeepsItsEntries) {
  OneArea b;
  b.board.config.offlineDir = "C:\\OFFLINE\\";
  b.board.Write();
  // Everything is open to everyone but the download directory, which may be read and
  // not searched: whether a file in it exists cannot be told.
  TempDir scratch;
  if (const std::string why = OpenBoardToNobody(b, scratch.path()); !why.empty()) GTEST_SKIP() << why;
  fs::permissions(b.Host(kFiles), fs::perms(0666));
  const std::string before = b.Text(kListing);

  // Then one that can be neither read nor searched: a failed look, never a missing file.
  const struct {
    fs::perms mode;
    std::vector<const char*> actions;
  } cases[] = {{fs::perms(0666), {"/REMOVE", "/MOVE"}}, {fs::perms::none, {"/REMOVE", "/MOVE", "/TRUNC"}}};
  for (const auto& c : cases) {
    fs::permissions(b.Host(kFiles), c.mode);
    for (const char* action : c.actions) {
      SCOPED_TRACE(std::string(action) + " on mode " + std::to_string(static_cast<int>(c.mode)));
      const FaultResult r = RunAsNobody(b, {action}, scratch.path());
      EXPECT_EQ(r.exitCode, 0) << r.output;
      EXPECT_NE(r.output.find(" DOS error [ACCESS DENIED] on file [C:\\FILES\\ONE\\OLD.ZIP]"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("Existence test failed, kept : OLD.ZIP"), std::string::npos) << r.output;
      EXPECT_EQ(b.Text(kListing), before);
    }
  }
  fs::permissions(b.Host(kFiles), fs::perms::all);
  EXPECT_EQ(b.Text(std::string(kFiles) + "OLD.ZIP").size(), 10u);
}

// A run that may not give a file away leaves the caller log it creates its own, and goes
// on as if it had.
TEST(HostileBoard, CallerLogCreatedByAnotherUserStaysTheirs) {
  OneArea b;
  b.board.config.callerLog = true;
  b.board.Write();
  TempDir scratch;
  if (const std::string why = OpenBoardToNobody(b, scratch.path()); !why.empty()) GTEST_SKIP() << why;

  const FaultResult r = RunAsNobody(b, {"/REPORT"}, scratch.path());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(b.Text(kCallerLog).size(), 5u * 64u);
  struct stat st{};
  ASSERT_EQ(stat(b.Host(kCallerLog).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
}

}  // namespace
}  // namespace vnt::test
