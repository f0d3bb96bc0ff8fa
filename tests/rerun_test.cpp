// Runs that find their work done: a second run with the same switches right after the
// first, and a run that only reports, leave every listing and every file as it stands,
// down to its inode and its time; and a listed file that is not there is named on stderr.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/board_run.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const char* const kListing = "C:\\PCB\\DIR1";
const char* const kReport = "C:\\VNT.RPT";

// A file as a rewrite or a deed would leave a trace on it.
struct FileState {
  std::string bytes;
  ino_t inode = 0;
  int64_t mtimeNs = 0;
  bool operator==(const FileState&) const = default;
};

// Every regular file under root but the report, by its path under root.
std::map<std::string, FileState> Files(const fs::path& root, const fs::path& report) {
  std::map<std::string, FileState> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path() == report) continue;
    struct stat st {};
    if (stat(entry.path().c_str(), &st) != 0) continue;
    files[fs::relative(entry.path(), root).string()] =
        FileState{ReadFile(entry.path()), st.st_ino,
                  int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
  }
  return files;
}

// The paths whose state differs between two pictures of the tree.
std::vector<std::string> Changed(const std::map<std::string, FileState>& before,
                                 const std::map<std::string, FileState>& after) {
  std::vector<std::string> changed;
  for (const auto& [path, state] : before) {
    const auto now = after.find(path);
    if (now == after.end()) {
      changed.push_back(path + " is gone");
    } else if (!(now->second == state)) {
      changed.push_back(path + (now->second.bytes != state.bytes ? " bytes" : " inode or time"));
    }
  }
  for (const auto& [path, state] : after) {
    if (!before.contains(path)) changed.push_back(path + " is new");
  }
  return changed;
}

// Expired entries of every kind: aged with its file, aged with its file missing, cut
// before (DELETED, empty file), moved before (OFF-LINE, no file), and a kept entry with a
// bar-only line, which a rewrite drops.
struct Utilities : BoardRun {
  Utilities() {
    board.config.baks = "YES";
    board.config.offlineDir = "C:\\OFFLINE";
    board.config.reason = "Moved to tape";
    Area& a = board.AddMainArea(kListing, "C:\\FILES\\UTILS", "Utilities");
    a.Heading("  Utilities for everyone");
    a.Add({.name = "OLD.ZIP", .size = 1234, .daysOld = 800, .description = "Old one",
           .continuations = {"second line"}});
    a.Add({.name = "LOST.ZIP", .size = 55, .daysOld = 900, .description = "Never there",
           .writeFile = false});
    a.Add({.name = "CUT.ZIP", .size = 0, .description = "Cut earlier", .mark = "DELETED "});
    a.Add({.name = "AWAY.ZIP", .size = 77, .description = "Moved earlier", .mark = "OFF-LINE",
           .writeFile = false});
    a.Add({.name = "NEW.ZIP", .size = 99, .daysOld = 10, .description = "New one",
           .continuations = {""}});
  }
  std::map<std::string, FileState> Now() const {
    return Files(dir.path(), board.HostPath(kReport));
  }
  std::vector<std::string> MissingLines(const ProgramResult& r) const {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(r.err)) {
      if (line.find("File not found") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
};

TEST(Rerun, TheSameSwitchesAgainChangeNoListingAndNoFile) {
  const std::vector<std::vector<std::string>> cases = {
      {"/MOVE", "/APPDESC"},
      {"/MOVE", "/APPDESC", "/REPORT"},
      {"/TRUNC"},
      {"/TRUNC", "/REPORT"},
  };
  for (const auto& switches : cases) {
    std::string label;
    for (const std::string& s : switches) label += s + " ";
    SCOPED_TRACE(label);
    Utilities b;
    const ProgramResult first = b.Run(switches);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    const std::string listing = b.Text(kListing);
    ASSERT_NE(b.Text(std::string(kListing) + ".BAK"), listing) << "the first run rewrites";
    const auto before = b.Now();

    const ProgramResult second = b.Run(switches, false);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(Changed(before, b.Now()), std::vector<std::string>{});
    for (const std::string& line : second.Lines()) {
      EXPECT_EQ(line.find("File -> "), std::string::npos) << "announced again: " << line;
      EXPECT_EQ(line.find("File  -> "), std::string::npos) << "announced again: " << line;
    }
    EXPECT_TRUE(HasLine(second, "Deleting : C:\\PCB\\DIR1.$$$")) << second.out;
    EXPECT_NE(second.err.find(": 5 entries read, 0 expired entries acted on, 0 listings "
                              "rewritten, 0 files removed, 0 moved, 0 truncated, 0 bytes freed"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(b.MissingLines(second), std::vector<std::string>{});
    // Passed over, the entries are still reported.
    if (std::find(switches.begin(), switches.end(), "/REPORT") != switches.end()) {
      const std::string report = b.Text(kReport);
      for (const char* name : {"OLD.ZIP ", "LOST.ZIP ", "CUT.ZIP ", "AWAY.ZIP "}) {
        EXPECT_NE(report.find(name), std::string::npos) << name << "\n" << report;
      }
    }
  }
}

// One line for each listed file the deed found missing; its progress line stays as it
// is. An entry removed for its mark (AWAY.ZIP under /REMOVE) had its file taken before.
TEST(Rerun, EachListedFileThatIsNotThereIsNamedOnStderr) {
  const struct {
    std::vector<std::string> switches;
    std::string progress;
    std::vector<std::string> lines;
  } cases[] = {
      {{"/MOVE"}, "Moving File -> LOST.ZIP *** 900 Days Old ***",
       {"vnt: File not found, entry marked OFF-LINE : LOST.ZIP"}},
      {{"/TRUNC"}, "Truncating File  -> LOST.ZIP *** 900 Days Old ***",
       {"vnt: File not found, entry marked DELETED : LOST.ZIP",
        "vnt: File not found, entry marked DELETED : AWAY.ZIP"}},
      {{"/REMOVE"}, "Deleting File -> LOST.ZIP *** 900 Days Old ***",
       {"vnt: File not found, entry removed : LOST.ZIP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switches[0]);
    Utilities b;
    const ProgramResult r = b.Run(c.switches);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r, c.progress)) << r.out;
    EXPECT_EQ(b.MissingLines(r), c.lines) << r.err;
  }
}

// A report changes nothing: no listing is written, whatever its line ends, and the
// backups an earlier run left stay as they are.
TEST(Rerun, AReportLeavesEveryListingAndBackupAsItWas) {
  Utilities b;
  Area& lf = b.board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\GAMES", "Games");
  lf.Add({.name = "DOOM.ZIP", .size = 10, .daysOld = 1000, .description = "Old game",
          .continuations = {""}});
  b.board.extraFiles["C:\\PCB\\DIR1.BAK"] = "an older backup\r\n";
  b.board.Write();
  // DIR2 with LF line ends alone, as a Unix tool leaves it.
  const fs::path dir2 = b.board.HostPath("C:\\PCB\\DIR2");
  std::string text = ReadFile(dir2);
  std::erase(text, '\r');
  WriteFile(dir2, text);
  const auto before = b.Now();

  const ProgramResult r = b.Run({"/REPORT"}, false);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Changed(before, b.Now()), std::vector<std::string>{});
  for (const char* temp : {"C:\\PCB\\DIR1.$$$", "C:\\PCB\\DIR2.$$$"}) {
    EXPECT_TRUE(HasLine(r, std::string("Deleting : ") + temp)) << r.out;
  }
  EXPECT_NE(b.Text(kReport).find("DOOM.ZIP "), std::string::npos);
  EXPECT_TRUE(HasLine(r, "Reporting File -> DOOM.ZIP *** 1000 Days Old ***")) << r.out;
}

// A cut whose entry reads as it did (marked DELETED already, its file with bytes again)
// leaves the listing in place: the file is cut, the listing not written. A test run
// tells the same.
TEST(Rerun, AListingWhoseNewTextIsItsOldStaysInPlace) {
  for (const bool test : {false, true}) {
    SCOPED_TRACE(test ? "/TEST" : "real");
    BoardRun b;
    b.board.config.baks = "YES";
    b.board.AddMainArea(kListing, "C:\\FILES\\UTILS", "Utilities")
        .Add({.name = "AGAIN.ZIP", .size = 500, .description = "Uploaded anew",
              .mark = "DELETED "});
    b.board.Write();
    const auto before = Files(b.dir.path(), b.board.HostPath(kReport));
    std::vector<std::string> switches = {"/TRUNC"};
    if (test) switches.push_back("/TEST");
    const ProgramResult r = b.Run(switches, false);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(HasLine(r, "Truncating File  -> AGAIN.ZIP *** 0 Days Old ***")) << r.out;
    EXPECT_TRUE(HasLine(r, "Deleting : C:\\PCB\\DIR1.$$$")) << r.out;
    EXPECT_EQ(Changed(before, Files(b.dir.path(), b.board.HostPath(kReport))),
              test ? std::vector<std::string>{}
                   : std::vector<std::string>{"FILES/UTILS/AGAIN.ZIP bytes"});
  }
}

}  // namespace
}  // namespace vnt::test
