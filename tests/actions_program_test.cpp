// Whole runs of vnt on generated boards: what each switch does to the listings, the
// listed files and the report, byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "support/board_writer.h"
#include "support/fault_run.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(VNT_SOURCE_DIR) / "tests" / "data" / "actions";
const CivilDate kToday{2026, 1, 5};

const char* kListing = "C:\\PCB\\DIR1";
const char* kReport = "C:\\PCB\\REPORT.TXT";
const char* kFiles = "C:\\FILES\\UTILS\\";
const char* kOffline = "C:\\OFFLINE\\";

// Golden files are kept as UTF-8 with LF line ends; the run writes code page 437 with
// CR LF. With VNT_UPDATE_GOLDEN set, a run writes its bytes as the new golden file
// instead (read the diff before committing it).
void ExpectGolden(const std::string& actual, const std::string& name) {
  if (std::getenv("VNT_UPDATE_GOLDEN") != nullptr) {
    std::string text;
    for (char c : actual) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        text += Cp437ToUtf8(std::string(1, c));
      } else if (c != '\r') {
        text += c;
      }
    }
    WriteFile(kData / name, text);
    return;
  }
  const std::string text = ReadFile(kData / name);
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  EXPECT_EQ(actual, Utf8ToCp437(bytes)) << "golden file " << name;
}

// The clock starts at 9:05:03 when vnt starts; a slow run may have passed a second
// or two when a header is written.
std::string SteadyTime(std::string report) {
  for (const char* later : {"9:05:04 a.m.", "9:05:05 a.m."}) {
    for (size_t at = report.find(later); at != std::string::npos; at = report.find(later)) {
      report.replace(at, 12, "9:05:03 a.m.");
    }
  }
  return report;
}

// A run on drive C: whose clock starts at 9:05:03 on 5 January 2026. File times are
// left as they are, so that a copied file's stamp can be compared.
std::map<std::string, std::string> FixedTimeEnv(const fs::path& driveC) {
  return {{"VNT_DRIVE_C", driveC.string()},
          {"LD_PRELOAD", FakeTimeLibrary()},
          {"FAKETIME", "@2026-01-05 09:05:03"},
          {"NO_FAKE_STAT", "1"}};
}

int64_t MtimeNs(const fs::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

const std::vector<std::string> kExpiredFiles = {"OLD.ZIP", "GONE.ZIP", "EDGE.ZIP"};
const std::vector<std::string> kKeptFiles = {"NEW.ZIP", "KEEP.ZIP"};

// A board with one area of expired entries with and without continuation lines, both
// marks, kept entries, and the age limit from both sides.
struct UtilitiesBoard {
  UtilitiesBoard() : board(dir.path()) {
    board.today = kToday;
    board.config.reportFile = kReport;
    board.config.offlineDir = kOffline;
    board.config.reason = "Moved to CD";
    Area& a = board.AddMainArea(kListing, "C:\\FILES\\UTILS", "Utilities");
    a.Heading("  Utilities for everyone");
    a.Heading("==========================================================");
    a.Add({.name = "OLD.ZIP", .size = 1234, .daysOld = 800, .description = "Old one",
           .continuations = {"second line", ""}});
    a.Add({.name = "NEW.ZIP", .size = 99, .daysOld = 10, .description = "New one",
           .continuations = {"", "kept line"}});
    a.Add({.name = "GONE.ZIP", .size = 0, .description = "Cut earlier", .mark = "DELETED "});
    a.Add({.name = "AWAY.ZIP", .size = 77, .description = "Moved earlier", .mark = "OFF-LINE",
           .writeFile = false});
    a.Add({.name = "EDGE.ZIP", .size = 500, .daysOld = 731, .description = "Just expired"});
    a.Add({.name = "KEEP.ZIP", .size = 600, .daysOld = 730, .description = "Just kept",
           .continuations = {"last line"}});
    a.Heading("  -- end of list --");
  }

  // Writes the board, notes the listed files' bytes and times, and runs vnt on it.
  ProgramResult Run(const std::vector<std::string>& switches,
                    std::map<std::string, std::string> env = {}) {
    board.Write();
    for (const auto* names : {&kExpiredFiles, &kKeptFiles}) {
      for (const std::string& name : *names) {
        before[name] = Host(kFiles + name);
        mtimeBefore[name] = MtimeNs(board.HostPath(kFiles + name));
      }
    }
    listingBefore = Host(kListing);
    for (const std::string& name : immutable) {
      if (!SetImmutable(name, true)) return {};
    }
    std::vector<std::string> args = {board.configPath.string()};
    args.insert(args.end(), switches.begin(), switches.end());
    env.merge(FixedTimeEnv(dir.path()));
    return RunVnt(args, dir.path(), env);
  }

  ~UtilitiesBoard() {
    for (const std::string& name : immutable) SetImmutable(name, false);
  }

  // chattr +i makes the kernel refuse to delete or write a file, even for root.
  bool SetImmutable(const std::string& dosName, bool on) {
    const std::string command = std::string("chattr ") + (on ? "+i" : "-i") + " '" +
                                board.HostPath(dosName).string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }

  std::string Host(const std::string& dosName) { return ReadFile(board.HostPath(dosName)); }
  bool Exists(const std::string& dosName) { return fs::exists(board.HostPath(dosName)); }

  TempDir dir;
  Board board;
  std::vector<std::string> immutable;  // listed files the kernel refuses to delete or write
  std::map<std::string, std::string> before;
  std::map<std::string, int64_t> mtimeBefore;
  std::string listingBefore;
};

enum class Effect { kNone, kMoved, kDeleted, kTruncated };

struct SwitchCase {
  std::vector<std::string> switches;
  const char* listing;  // golden file of the rewritten listing; nullptr: left as it was
  const char* report;   // golden file of the report; nullptr: none is written
  Effect effect;        // what happens to the expired entries' files
};

TEST(ActionsProgram, EachSwitchRewritesTheListingActsOnFilesAndReports) {
  const std::vector<SwitchCase> cases = {
      {{"/REPORT"}, nullptr, "report.txt", Effect::kNone},
      {{"/MOVE", "/REPORT", "/APPDESC"}, "dir1_move_appdesc.txt", "report.txt", Effect::kMoved},
      {{"/MOVE"}, "dir1_move.txt", nullptr, Effect::kMoved},
      {{"/REMOVE", "/REPORT"}, "dir1_remove.txt", "report_remove.txt", Effect::kDeleted},
      {{"/REMOVE", "/APPDESC"}, "dir1_remove.txt", nullptr, Effect::kDeleted},
      {{"/TRUNC", "/REPORT", "/APPDESC"}, "dir1_trunc.txt", "report.txt", Effect::kTruncated},
      {{"/TRUNC"}, "dir1_trunc.txt", nullptr, Effect::kTruncated},
  };
  for (const SwitchCase& c : cases) {
    std::string label;
    for (const std::string& s : c.switches) label += s + " ";
    SCOPED_TRACE(label);
    UtilitiesBoard b;
    const ProgramResult result = b.Run(c.switches);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    if (c.listing != nullptr) {
      ExpectGolden(b.Host(kListing), c.listing);
    } else {
      EXPECT_EQ(b.Host(kListing), b.listingBefore);
      EXPECT_FALSE(b.Exists(std::string(kListing) + ".BAK"));
    }
    if (c.report != nullptr) {
      ExpectGolden(SteadyTime(b.Host(kReport)), c.report);
    } else {
      EXPECT_FALSE(b.Exists(kReport));
    }
    for (const std::string& name : kKeptFiles) {
      EXPECT_EQ(b.Host(kFiles + name), b.before[name]) << name;
    }
    for (const std::string& name : kExpiredFiles) {
      SCOPED_TRACE(name);
      const std::string source = kFiles + name;
      const std::string target = kOffline + name;
      switch (c.effect) {
        case Effect::kNone:
          EXPECT_EQ(b.Host(source), b.before[name]);
          break;
        case Effect::kMoved:
          EXPECT_FALSE(b.Exists(source));
          EXPECT_EQ(b.Host(target), b.before[name]);
          EXPECT_EQ(MtimeNs(b.board.HostPath(target)), b.mtimeBefore[name]);
          break;
        case Effect::kDeleted:
          EXPECT_FALSE(b.Exists(source));
          break;
        case Effect::kTruncated:
          EXPECT_TRUE(b.Exists(source));
          EXPECT_EQ(b.Host(source), "");
          break;
      }
      if (c.effect != Effect::kMoved) {
        EXPECT_FALSE(b.Exists(target));
      }
    }
  }
}

TEST(ActionsProgram, FileThatCannotBeDeletedOrWritten) {
  const struct {
    const char* label;
    const char* action;
    int exitCode;
    std::string line;     // the line the run ends with, or its console line
    const char* listing;  // golden file of the rewritten listing; nullptr: left as it was
  } cases[] = {
      {"a move goes on", "/MOVE", 0, "Could not delete file : C:\\FILES\\UTILS\\OLD.ZIP",
       "dir1_move.txt"},
      {"a removal ends the run", "/REMOVE", 5, "DOS ERROR: File access denied", nullptr},
      {"a truncation ends the run", "/TRUNC", 103, "I/O ERROR: File not open", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    UtilitiesBoard b;
    b.immutable = {std::string(kFiles) + "OLD.ZIP"};
    const ProgramResult result = b.Run({c.action});
    if (result.exitCode == -1 && result.out.empty()) GTEST_SKIP() << "chattr +i is not supported here";
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    bool shown = false;
    for (const std::string& line : result.Lines()) shown |= line.find(c.line) != std::string::npos;
    EXPECT_TRUE(shown) << result.out;
    if (c.listing != nullptr) {
      ExpectGolden(b.Host(kListing), c.listing);
      EXPECT_EQ(b.Host(std::string(kOffline) + "OLD.ZIP"), b.before["OLD.ZIP"]);
    } else {
      EXPECT_EQ(b.Host(kListing), b.listingBefore);
    }
    EXPECT_EQ(b.Host(std::string(kFiles) + "OLD.ZIP"), b.before["OLD.ZIP"]);
  }
}

// AWAY.ZIP, expired by the date its mark stands for, is off-line already: no move.
TEST(ActionsProgram, HeadlessLogNamesEveryExpiredEntryButNoKeptOne) {
  UtilitiesBoard b;
  const ProgramResult result = b.Run({"/MOVE"});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  std::vector<std::string> log;
  for (const std::string& line : result.Lines()) {
    if (line.find("File -> ") != std::string::npos || line.find("file -> ") != std::string::npos) {
      log.push_back(line);
    }
  }
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Moving File -> OLD.ZIP *** 800 Days Old ***",
                     "Moving File -> GONE.ZIP *** 0 Days Old ***",
                     "Moving File -> EDGE.ZIP *** 731 Days Old ***",
                 }));
}

TEST(ActionsProgram, NothingExpiredGivesOneEmptyPageAndLeavesTheListing) {
  TempDir dir;
  Board board(dir.path());
  board.today = kToday;
  board.config.reportFile = kReport;
  board.AddMainArea(kListing, "C:\\FILES\\UTILS", "Utilities")
      .Heading("  Utilities")
      .Add({.name = "NEW.ZIP", .size = 99, .daysOld = 10, .description = "New one"});
  board.Write();
  const std::string listing = ReadFile(board.HostPath(kListing));
  const int64_t mtime = MtimeNs(board.HostPath(kListing));
  const ProgramResult result =
      RunVnt({board.configPath.string(), "/REPORT", "/MOVE"}, dir.path(),
             FixedTimeEnv(dir.path()));
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  ExpectGolden(SteadyTime(ReadFile(board.HostPath(kReport))), "report_empty.txt");
  EXPECT_EQ(ReadFile(board.HostPath(kListing)), listing);
  EXPECT_EQ(MtimeNs(board.HostPath(kListing)), mtime);
}

TEST(ActionsProgram, ReportRunsOverSeveralPages) {
  TempDir dir;
  Board board(dir.path());
  board.today = kToday;
  board.config.reportFile = kReport;
  Area& area = board.AddMainArea(kListing, "C:\\FILES\\UTILS", "Utilities");
  area.Heading("  Many old files");
  // Entry, continuation and age line: three lines each, so 14 entries fill a page.
  for (int i = 1; i <= 31; ++i) {
    const std::string n = std::to_string(i);
    area.Add({.name = "OLD" + n + ".ZIP", .size = 1000 + i, .daysOld = 700 + 10 * i,
              .description = "Old file " + n, .continuations = {"more about " + n}});
  }
  board.Write();
  const ProgramResult result =
      RunVnt({board.configPath.string(), "/REPORT"}, dir.path(),
             FixedTimeEnv(dir.path()));
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  ExpectGolden(SteadyTime(ReadFile(board.HostPath(kReport))), "report_pages.txt");
}

TEST(ActionsProgram, PrinterGetsTheBytesOfTheReportFile) {
  UtilitiesBoard file;
  ASSERT_EQ(file.Run({"/REPORT"}).exitCode, 0);
  UtilitiesBoard printed;
  const fs::path out = printed.dir / "printed";
  const ProgramResult result =
      printed.Run({"/PRINT"}, {{"VNT_PRINTER", "cat > '" + out.string() + "'"}});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(SteadyTime(ReadFile(out)), SteadyTime(file.Host(kReport)));
  EXPECT_FALSE(printed.Exists(kReport));
}

TEST(ActionsProgram, PrinterThatFailsIsARunTimeError) {
  UtilitiesBoard b;
  const ProgramResult result = b.Run({"/PRINT"}, {{"VNT_PRINTER", "cat > /dev/null; exit 3"}});
  EXPECT_EQ(result.exitCode, 160) << result.out << result.err;
  EXPECT_NE(result.out.find("Runtime error 160"), std::string::npos) << result.out;
}

TEST(ActionsProgram, FullDiskDuringAMoveLosesNoListingAndNoFile) {
  if (!PrivateTmpfsUnavailable().empty()) GTEST_SKIP() << PrivateTmpfsUnavailable();
  TempDir dir;
  Board board(dir.path());
  board.today = kToday;
  board.config.offlineDir = kOffline;
  Area& area = board.AddMainArea(kListing, "C:\\FILES\\UTILS", "Utilities");
  area.Heading("  Three old files, the middle one too big for the off-line disk");
  area.Add({.name = "FIRST.ZIP", .size = 1000, .daysOld = 800, .description = "Fits"});
  area.Add({.name = "BIG.ZIP", .size = 200000, .daysOld = 800, .description = "Too big"});
  area.Add({.name = "LAST.ZIP", .size = 1000, .daysOld = 800, .description = "Never reached"});
  board.Write();
  const std::string listing = ReadFile(board.HostPath(kListing));
  std::map<std::string, std::string> files;
  for (const char* name : {"FIRST.ZIP", "BIG.ZIP", "LAST.ZIP"}) {
    files[name] = ReadFile(board.HostPath(std::string(kFiles) + name));
  }
  const int64_t firstMtime = MtimeNs(board.HostPath(std::string(kFiles) + "FIRST.ZIP"));

  // The off-line directory is a 64 KiB disk that lives as long as the namespace, so
  // what the run left on it is saved before the namespace ends.
  const fs::path saved = dir / "saved";
  TempDir scratch;
  fs::create_directories(scratch / "seed");
  const FaultResult result = RunVntOnTmpfs(
      board.HostPath(kOffline), 64, scratch / "seed", /*fill=*/false, saved,
      {board.configPath.string(), "/MOVE"}, dir.path(), {{"VNT_DRIVE_C", dir.path().string()}},
      scratch.path());
  EXPECT_EQ(result.exitCode, 101) << result.output;

  EXPECT_EQ(ReadFile(board.HostPath(kListing)), listing);
  EXPECT_EQ(ReadFile(saved / "FIRST.ZIP"), files["FIRST.ZIP"]);
  EXPECT_EQ(MtimeNs(saved / "FIRST.ZIP"), firstMtime);
  EXPECT_FALSE(fs::exists(board.HostPath(std::string(kFiles) + "FIRST.ZIP")));
  EXPECT_FALSE(fs::exists(saved / "BIG.ZIP"));
  EXPECT_EQ(ReadFile(board.HostPath(std::string(kFiles) + "BIG.ZIP")), files["BIG.ZIP"]);
  EXPECT_EQ(ReadFile(board.HostPath(std::string(kFiles) + "LAST.ZIP")), files["LAST.ZIP"]);
}

}  // namespace
}  // namespace vnt::test
