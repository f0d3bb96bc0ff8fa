#include "actions/actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/area_fixture.h"
#include "support/listing_fixture.h"

namespace vnt::test {
namespace {

const std::string kPipe(31, ' ');
const std::string kEntry = "TEST.ZIP         1234  01-02-90  Test archive";
const std::string kMoved = "TEST.ZIP         1234  OFF-LINE  Test archive";
const std::string kNext = "NEXT.ZIP          99  03-04-91  The next one";
const std::string kOne = kPipe + "| One";
const std::string kBar = kPipe + "|";
const std::string kTwo = kPipe + "| Two words";
const std::string kAge800 = kPipe + "| File is 2 year(s) old or more.";

struct LinesCase {
  const char* label;
  Action action;
  bool report;
  bool appDesc;
  std::string reason;
  std::vector<std::string> listing;
  std::vector<std::string> temp;
  std::vector<std::string> report_;
  std::string next;
};

TEST(ActionLines, EachActionWritesAndReportsItsEntry) {
  const std::string shortLine = "ABCDEFGH.ZIP    1234";  // 20 characters
  const std::vector<LinesCase> cases = {
      {"keep drops bar-only lines", KeepEntry, true, false, "",
       {kEntry, kOne, kBar, "    |     ", kTwo, kNext},
       {kEntry, kOne, kTwo}, {}, kNext},
      {"keep of the last line", KeepEntry, false, false, "", {kEntry}, {kEntry}, {}, ""},
      {"no action copies every line", CopyEntryUnchanged, true, false, "",
       {kEntry, kOne, kBar, kNext}, {kEntry, kOne, kBar}, {}, kNext},
      {"report keeps the entry", ReportEntry, true, false, "",
       {kEntry, kOne, kBar, kNext},
       {kEntry, kOne, kBar}, {kEntry, kOne, kBar, kAge800}, kNext},
      {"move marks the date field", MoveEntry, true, false, "",
       {kEntry, kOne}, {kMoved, kOne}, {kEntry, kOne, kAge800}, ""},
      {"move without report", MoveEntry, false, false, "", {kEntry, kNext}, {kMoved}, {}, kNext},
      {"move adds the reason after the description", MoveEntry, true, true, "Moved to CD",
       {kEntry, kOne, kTwo, kNext},
       {kMoved, kOne, kTwo, kPipe + "| Moved to CD"}, {kEntry, kOne, kTwo, kAge800}, kNext},
      {"move adds the reason at the end of the listing", MoveEntry, false, true, "Moved to CD",
       {kEntry}, {kMoved, kPipe + "| Moved to CD"}, {}, ""},
      {"move with an empty reason adds nothing", MoveEntry, false, true, "",
       {kEntry, kOne}, {kMoved, kOne}, {}, ""},
      {"remove leaves nothing", RemoveEntry, true, true, "Moved to CD",
       {kEntry, kOne, kBar, kNext}, {}, {kEntry, kOne, kBar, kAge800}, kNext},
      {"truncate pads a short line", TruncateEntry, true, true, "Moved to CD",
       {shortLine, kOne}, {shortLine + "   DELETED ", kOne}, {shortLine, kOne, kAge800}, ""},
      {"a bar glued to text ends the entry", MoveEntry, false, false, "",
       {kEntry, kPipe + "|glued"}, {kMoved}, {}, kPipe + "|glued"},
      {"a blank line ends the entry", ReportEntry, true, false, "",
       {kEntry, "", kNext}, {kEntry}, {kEntry, kAge800}, ""},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.label);
    ListingFixture f;
    f.run.options.report = c.report;
    f.run.options.appDesc = c.appDesc;
    f.run.settings.reason = c.reason;
    if (c.report) f.OpenReport();
    const ActionOutcome out = f.Act(c.action, CrLf(c.listing));
    EXPECT_EQ(out.temp, CrLf(c.temp));
    EXPECT_EQ(out.report, CrLf(c.report_));
    EXPECT_EQ(out.next, c.next);
  }
}

// Each expired entry is told twice: as its deed starts, counted, and once it is done, with
// its outcome. A kept entry is the judgement's to tell, not the action's.
TEST(ActionMessages, DeedsAreToldAsTheyStartAndOnceDone) {
  const struct {
    Action action;
    std::string line;
    bool fileThere;
    std::vector<std::string> events;
  } cases[] = {
      {KeepEntry, kEntry, true, {}},
      {ReportEntry, kEntry, true,
       {"deed reported TEST.ZIP #1", "done reported TEST.ZIP: done, 0 bytes"}},
      {MoveEntry, kEntry, false, {"deed moved TEST.ZIP #1", "done moved TEST.ZIP: no file, 0 bytes"}},
      {MoveEntry, kEntry, true, {"deed moved TEST.ZIP #1", "done moved TEST.ZIP: done, 5 bytes"}},
      {RemoveEntry, kEntry, true,
       {"deed file deleted TEST.ZIP #1", "done file deleted TEST.ZIP: done, 5 bytes"}},
      {RemoveEntry, "TEST.ZIP         1234  DELETED   Test", false,
       {"deed entry deleted TEST.ZIP #1", "done entry deleted TEST.ZIP: no file, 0 bytes"}},
      {RemoveEntry, kMoved, false,
       {"deed entry deleted TEST.ZIP #1", "done entry deleted TEST.ZIP: no file, 0 bytes"}},
      {RemoveEntry, "TEST.ZIP         1234  deleted   Test", false,
       {"deed file deleted TEST.ZIP #1", "done file deleted TEST.ZIP: no file, 0 bytes"}},
      {TruncateEntry, kEntry, true,
       {"deed truncated TEST.ZIP #1", "done truncated TEST.ZIP: done, 5 bytes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + (c.fileThere ? ", file there" : ""));
    ListingFixture f;
    f.run.options.report = c.action == ReportEntry;
    f.run.options.move = c.action == MoveEntry;
    f.run.options.remove = c.action == RemoveEntry;
    f.run.options.trunc = c.action == TruncateEntry;
    if (c.fileThere) f.fs.AddFile("C:\\DL1\\TEST.ZIP", "bytes");
    f.Act(c.action, CrLf({c.line}));
    EXPECT_EQ(f.recorded.events, c.events);
    const bool counted = !c.events.empty();
    EXPECT_EQ(f.run.counters.expiredActedOn, counted ? 1 : 0);
    // A reported entry stays as it is: no change to its listing.
    EXPECT_EQ(f.run.counters.pendingChanges, counted && c.action != ReportEntry ? 1 : 0);
  }
}

// What an earlier run did is not done again: an entry marked OFF-LINE is not moved, and
// one marked DELETED whose file is empty or gone is not cut. Each is written as read,
// reported, and told as passed over, without a deed or a count; a DELETED entry whose
// file has bytes again is cut again.
TEST(ActionMessages, EntriesDoneBeforeArePassedOver) {
  const std::string deleted = "TEST.ZIP         1234  DELETED   Test archive";
  const char* const kFile = "C:\\DL1\\TEST.ZIP";
  const struct {
    const char* what;
    Action action;
    std::string line;
    const char* file;  // the listed file's bytes; nullptr: none
    std::vector<std::string> events;
  } cases[] = {
      {"off-line, no file", MoveEntry, kMoved, nullptr,
       {"passed moved TEST.ZIP: off-line already, reported"}},
      {"off-line, a new file of its name", MoveEntry, kMoved, "upload",
       {"passed moved TEST.ZIP: off-line already, reported"}},
      {"deleted, its file empty", TruncateEntry, deleted, "",
       {"passed truncated TEST.ZIP: emptied already, reported"}},
      {"deleted, its file gone", TruncateEntry, deleted, nullptr,
       {"passed truncated TEST.ZIP: file gone already, reported"}},
      {"deleted, its file with bytes", TruncateEntry, deleted, "bytes",
       {"deed truncated TEST.ZIP #1", "done truncated TEST.ZIP: done, 5 bytes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListingFixture f;
    f.run.options.report = true;
    f.run.options.appDesc = true;
    f.run.settings.reason = "Moved to CD";
    f.run.options.move = c.action == MoveEntry;
    f.run.options.trunc = c.action == TruncateEntry;
    f.fs.AddDirectory("C:\\OFFLINE");
    if (c.file != nullptr) f.fs.AddFile(kFile, c.file);
    const ActionOutcome out = f.Act(c.action, CrLf({c.line, kOne, kNext}));
    EXPECT_EQ(f.recorded.events, c.events);
    EXPECT_EQ(out.report, CrLf({c.line, kOne, kAge800}));
    EXPECT_EQ(out.next, kNext);
    // Marked DELETED already, a cut entry reads as it did too.
    EXPECT_EQ(out.temp, CrLf({c.line, kOne}));
    const bool cut = c.events.size() == 2;
    EXPECT_EQ(f.run.counters.expiredActedOn, cut ? 1 : 0);
    EXPECT_EQ(f.run.counters.pendingChanges, cut ? 1 : 0);
    if (c.file != nullptr) {
      EXPECT_EQ(f.fs.Contents(kFile), cut ? "" : c.file);
    }
    EXPECT_FALSE(f.fs.Exists("C:\\OFFLINE\\TEST.ZIP"));
  }
}

}  // namespace
}  // namespace vnt::test

namespace vnt::test {
namespace {

// A listing with more expired entries than a 16-bit count holds must still be
// rewritten: the count of changes stops at its largest value instead of wrapping.
TEST(ActionMessages, PendingChangesNeverWrapsBackToNone) {
  ListingFixture f;
  f.run.counters.pendingChanges = INT16_MAX;
  f.Act(MoveEntry, CrLf({kEntry}));
  EXPECT_EQ(f.run.counters.pendingChanges, INT16_MAX);
}

}  // namespace
}  // namespace vnt::test
