// A listing handled in a test run (/TEST) goes the way of a real run, step by step and
// line by line, while the files stay as they were.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dirlist/close_listing.h"
#include "dirlist/process_listing.h"
#include "support/area_fixture.h"

namespace vnt {
namespace {

using test::AreaFixture;
using test::CrLf;
using test::EntryText;

struct FileState {
  std::string bytes;
  uint16_t date = 0, time = 0;
  bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> Files(const test::FakeFileSystem& fs) {
  std::map<std::string, FileState> files;
  for (const std::string& name : fs.FileNames()) {
    const DosFileTime stamp = fs.TimeOf(name);
    files[name] = {fs.Contents(name), stamp.date, stamp.time};
  }
  return files;
}

struct Case {
  const char* what;
  RunOptions options;
  std::string baks;
  bool copyRange;
  std::string offline = {};  // C:\OFFLINE\OLD.ZIP before the run; none when empty
};

// An expired file listed twice: the second entry meets what the first did to it.
void OpenBoard(AreaFixture& f, const Case& c) {
  f.run.options = c.options;
  f.run.settings.baks = c.baks;
  f.run.settings.reason = "Moved away";
  f.t.fs.copyRangeSupported = c.copyRange;
  f.t.fs.AddFile("C:\\DL1\\OLD.ZIP", std::string(70000, 'o'), DosFileTime{0x1000, 0x1421, -1});
  f.t.fs.AddFile("C:\\DL1\\NEW.ZIP", "new");
  f.t.fs.AddFile("C:\\PCB\\DIR1.BAK", "older backup\r\n");
  if (!c.offline.empty()) f.t.fs.AddFile("C:\\OFFLINE\\OLD.ZIP", c.offline);
  f.OpenListing(CrLf({" Heading", EntryText("OLD.ZIP", f.DaysAgo(900)),
                      "                               | its description",
                      EntryText("NEW.ZIP", f.DaysAgo(3)), EntryText("OLD.ZIP", f.DaysAgo(800)),
                      EntryText("GONE.ZIP", "DELETED "), " -- end --"}));
}

// The listing, and then the same listing once more, as when a conference shares a main
// board area: the second pass reads what the first one wrote.
void HandleListing(AreaFixture& f) {
  ProcessListing(f.run, false, [] {});
  CloseListing(f.run, ScanKind::kMainBoard);
  CommitSetAside(f.run);
  OpenListing& listing = f.run.listing;
  listing.Cursor.Reset();
  listing.Output.OpenWriteNew();
  listing.Input.OpenRead();
  ProcessListing(f.run, true, [] {});
  CloseListing(f.run, ScanKind::kConferences);
  CommitSetAside(f.run);
}

TEST(TestRunListing, GoesTheRealRunsWayAndChangesNoFile) {
  const Case cases[] = {
      {"move, backup", {.move = true, .appDesc = true}, "YES", true},
      {"move, copied by reads and writes", {.move = true}, "NO", false},
      {"remove", {.remove = true}, "YES", true},
      {"truncate", {.trunc = true}, "NO", true},
      {"move beside another file of its name", {.move = true}, "NO", true, "another file"},
      {"move onto its own copy", {.move = true}, "NO", true, std::string(70000, 'o')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AreaFixture real;
    OpenBoard(real, c);
    const std::map<std::string, FileState> realBefore = Files(real.t.fs);
    HandleListing(real);
    AreaFixture test(/*testRun=*/true);
    OpenBoard(test, c);
    const std::map<std::string, FileState> before = Files(test.t.fs);
    HandleListing(test);

    EXPECT_EQ(test.t.display.lines, real.t.display.lines);
    EXPECT_EQ(test.t.recorded.events, real.t.recorded.events);
    EXPECT_EQ(test.run.counters.expiredActedOn, real.run.counters.expiredActedOn);
    EXPECT_EQ(Files(test.t.fs), before);
    EXPECT_NE(Files(real.t.fs), realBefore) << "the real run acted";
    EXPECT_EQ(test.t.fs.OpenHandles(), 0);
  }
}

}  // namespace
}  // namespace vnt
