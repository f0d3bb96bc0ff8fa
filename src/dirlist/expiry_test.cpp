#include "dirlist/expiry.h"

#include <gtest/gtest.h>

#include <string>

#include "actions/actions.h"
#include "platform/screen.h"
#include "support/area_fixture.h"

namespace vnt {
namespace {

using test::AreaFixture;

constexpr const char* kExcludeLine = " <- Skipping, Found In Exclude List";

struct Verdict {
  bool keep;
  int16_t age;
  std::string row14;  // the progress log line, read before it scrolls away: after it
  std::string row21;
};

Verdict Judge(AreaFixture& f, const std::string& name, const std::string& date) {
  f.run.entry = DirEntry{name, date, true, 99};
  f.run.console.FastWrite(4, 21, std::string(60, ' '), 7, 0);
  ExpiryTest(f.run);
  return Verdict{f.run.entry.Keep, f.run.entry.AgeDays, f.t.ScreenText(12, 13, 50),
                 f.t.ScreenText(4, 21, 40)};
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(ExpiryTest, AgesAgainstNumDaysAndMarks) {
  AreaFixture f;  // today 12-22-26
  const struct {
    const char* what;
    std::string date;
    bool remove;
    bool keep;
    int16_t age;
    bool dated;  // the "Current File Date" line is shown
  } cases[] = {
      {"730 days old", f.DaysAgo(730), false, true, 730, true},
      {"731 days old", f.DaysAgo(731), false, false, 731, true},
      {"tomorrow", f.DaysAgo(-1), false, true, -1, true},
      {"today", f.DaysAgo(0), false, true, 0, true},
      {"DELETED", "DELETED", false, false, 0, false},
      {"DELETED under /REMOVE", "DELETED", true, false, 0, false},
      {"OFF-LINE under /REMOVE", "OFF-LINE", true, false, 0, false},
      {"12-31-77 lies in 2077", "12-31-77", false, true, -18637, true},
      {"01-01-78 lies in 1978", "01-01-78", false, false, 17887, true},
  };
  for (const auto& c : cases) {
    f.run.options.remove = c.remove;
    const Verdict v = Judge(f, "FILE.ZIP", c.date);
    EXPECT_EQ(v.keep, c.keep) << c.what;
    EXPECT_EQ(v.age, c.age) << c.what;
    EXPECT_EQ(Trimmed(v.row21), c.dated ? "Current File Date    : " + c.date : "") << c.what;
  }
}

TEST(ExpiryTest, MarksAreExactAndOffLineNeedsRemove) {
  AreaFixture f;
  f.run.settings.numDays = 730;
  // Not marks: they are dated like any other text (and no date gives a huge age).
  for (const char* date : {"deleted", "Off-Line", "OFF-LINE", "DELETED!"}) {
    const Verdict v = Judge(f, "FILE.ZIP", date);
    EXPECT_EQ(Trimmed(v.row21), std::string("Current File Date    : ") + date) << date;
  }
}

TEST(ExpiryTest, ExcludedNamesAreKeptWithoutADate) {
  AreaFixture f;
  f.run.settings.excludeFile = "C:\\PCB\\EXCLUDE.TXT";
  f.run.excludeList.Add("KEEP.ZIP");

  Verdict v = Judge(f, "KEEP.ZIP", f.DaysAgo(5000));
  EXPECT_TRUE(v.keep);
  EXPECT_EQ(v.age, 0);
  EXPECT_EQ(Trimmed(v.row14), std::string("KEEP.ZIP") + kExcludeLine);
  EXPECT_EQ(Trimmed(v.row21), "");
  EXPECT_EQ(f.t.display.lines.back(), std::string("KEEP.ZIP") + kExcludeLine);

  // The list holds upper-case names: a lower-case name is judged by its date.
  v = Judge(f, "keep.zip", f.DaysAgo(5000));
  EXPECT_FALSE(v.keep);

  // A mark wins over the exclude list; OFF-LINE without /REMOVE does not.
  v = Judge(f, "KEEP.ZIP", "DELETED");
  EXPECT_FALSE(v.keep);
  v = Judge(f, "KEEP.ZIP", "OFF-LINE");
  EXPECT_TRUE(v.keep);
  EXPECT_EQ(Trimmed(v.row14), std::string("KEEP.ZIP") + kExcludeLine);

  // Without an exclude file in use no lookup is made.
  f.run.settings.excludeFile.clear();
  EXPECT_FALSE(Judge(f, "KEEP.ZIP", f.DaysAgo(5000)).keep);
}

TEST(ExpiryTest, TodayIsReadForEveryEntry) {
  AreaFixture f;
  const std::string date = f.DaysAgo(730);
  EXPECT_TRUE(Judge(f, "FILE.ZIP", date).keep);
  f.t.clock.Advance(24LL * 3600 * 1000);
  const Verdict v = Judge(f, "FILE.ZIP", date);
  EXPECT_FALSE(v.keep);
  EXPECT_EQ(v.age, 731);
}

TEST(ExpiryTest, DownloadListMovesTheCursorButNotTheVerdict) {
  AreaFixture f;
  f.run.downloadFiles = {"LISTED.ZIP"};
  Console& console = f.run.console;
  console.MoveCursor(5, 7);
  console.SetTextColor(14);
  const std::string date = f.DaysAgo(800);

  EXPECT_FALSE(Judge(f, "OTHER.ZIP", date).keep);
  EXPECT_EQ(console.CursorX(), 5);
  EXPECT_EQ(console.CursorY(), 7);

  EXPECT_FALSE(Judge(f, "LISTED.ZIP", date).keep);
  EXPECT_EQ(console.CursorX(), 1);
  EXPECT_EQ(console.CursorY(), 3);
  EXPECT_EQ(console.TextAttr() & 0x0F, 10);
}

TEST(ExpiryTest, ChoosesOneActionPerVerdictAndSwitches) {
  struct Flags {
    bool move, remove, trunc, report;
  };
  const struct {
    bool keep;
    Flags flags;
    EntryAction want;
    const char* what;
  } cases[] = {
      {true, {true, true, true, true}, KeepEntry, "kept, every switch"},
      {true, {false, false, false, false}, KeepEntry, "kept, no switch"},
      {false, {false, false, false, true}, ReportEntry, "report"},
      {false, {true, false, false, false}, MoveEntry, "move"},
      {false, {true, false, false, true}, MoveEntry, "move, report"},
      {false, {false, true, false, true}, RemoveEntry, "remove, report"},
      {false, {false, false, true, false}, TruncateEntry, "trunc"},
      {false, {false, false, false, false}, CopyEntryUnchanged, "no switch"},
      {false, {true, true, false, true}, CopyEntryUnchanged, "move and remove"},
      {false, {false, true, true, false}, CopyEntryUnchanged, "remove and trunc"},
      {false, {true, true, true, false}, CopyEntryUnchanged, "all three"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.move = c.flags.move;
    options.remove = c.flags.remove;
    options.trunc = c.flags.trunc;
    options.report = c.flags.report;
    EXPECT_EQ(ChooseAction(options, c.keep), c.want) << c.what;
  }
}

}  // namespace
}  // namespace vnt
