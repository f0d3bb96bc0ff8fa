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

struct MessageCase {
  Action action;
  std::string line;
  std::string message;
  int colour;
  bool counted;
};

TEST(ActionMessages, LogLineColourTranscriptAndCounters) {
  const std::vector<MessageCase> cases = {
      {KeepEntry, kEntry, "Keeping file -> TEST.ZIP", 10, false},
      {ReportEntry, kEntry, "Reporting File -> TEST.ZIP *** 800 Days Old ***", 13, true},
      {MoveEntry, kEntry, "Moving File -> TEST.ZIP *** 800 Days Old ***", 11, true},
      {RemoveEntry, kEntry, "Deleting File -> TEST.ZIP *** 800 Days Old ***", 12, true},
      {RemoveEntry, "TEST.ZIP         1234  DELETED   Test",
       "Deleting Entry -> TEST.ZIP *** File is DELETED ***", 12, true},
      {RemoveEntry, kMoved, "Deleting Entry -> TEST.ZIP *** File is OFF-LINE ***", 12, true},
      {RemoveEntry, "TEST.ZIP         1234  deleted   Test",
       "Deleting File -> TEST.ZIP *** 800 Days Old ***", 12, true},
      {TruncateEntry, kEntry, "Truncating File  -> TEST.ZIP *** 800 Days Old ***", 9, true},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.message);
    ListingFixture f;
    f.run.options.report = c.action == ReportEntry;
    f.Act(c.action, CrLf({c.line}));
    // Written on row 14, then scrolled up one line inside the progress window.
    EXPECT_EQ(f.ScreenText(12, 13, static_cast<int>(c.message.size())), c.message);
    EXPECT_EQ(f.console.Screen().At(12, 13).attr, c.colour);
    const std::vector<std::string>& lines = f.display.lines;
    if (c.counted) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), c.message);
    } else {
      // A board keeps far more files than anyone wants to read about.
      EXPECT_TRUE(lines.empty());
    }
    EXPECT_EQ(f.run.counters.expiredActedOn, c.counted ? 1 : 0);
    EXPECT_EQ(f.run.counters.pendingChanges, c.counted ? 1 : 0);
  }
}

TEST(ActionMessages, StatusLineIsPaddedTo27AndNeverCut) {
  const struct {
    int32_t before;
    std::string shown;  // the row from column 4, up to the first cell left alone
  } cases[] = {
      {0, "Expired Files Found  : 1   x"},
      {11, "Expired Files Found  : 12  x"},
      {99999, "Expired Files Found  : 100000  x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    ListingFixture f;
    f.console.FastWrite(4, 20, std::string(40, 'x'), 7, 0);
    f.run.counters.expiredActedOn = c.before;
    f.Act(MoveEntry, CrLf({kEntry}));
    EXPECT_EQ(f.ScreenText(4, 20, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(f.console.Screen().At(4, 20).attr, 14);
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
  f.Act(ReportEntry, CrLf({kEntry}));
  EXPECT_EQ(f.run.counters.pendingChanges, INT16_MAX);
}

}  // namespace
}  // namespace vnt::test
