/*
 * Compares the report's pages byte for byte with text spelled out here, and checks the line and
 * page counters that decide where a page breaks. The fixture opens a report that holds no header
 * yet; tests set the counters or the clock, call the page functions and take the bytes from
 * CloseReport. Box characters are typed as UTF-8 and turned into code page 437 before they are
 * compared.
 */
#include "actions/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "support/area_fixture.h"
#include "support/listing_fixture.h"

namespace vnt::test {
namespace {

// Begins with a blank, so ReportLine takes such a line as a continuation and does not break the
// page before it.
const std::string kPipe(31, ' ');

// The header as the page shows it, written out in full.
std::string HeaderFor(const std::string& line4, const std::string& line9) {
  return Utf8ToCp437(CrLf({
      "┌────────────────────────────────────────────────────────────────────────────┐",
      "│                                  Vantrel                                   │",
      "├────────────────────────────────────────────────────────────────────────────┤",
      line4,
      "╞════════════╤═══════╤══════════╤════════════════════════════════════════════╡",
      "│ File Name  │ Size  │   Date   │ File Description           V.N.T. Ver 1.5  │",
      "╘════════════╧═══════╧══════════╧════════════════════════════════════════════╛",
      "",
      line9,
      "",
  }));
}

const std::string kLine4 =
    "│            File created Sunday January 5, 1992 at 9:05:03 a.m.             │";
const std::string kLine9 =
    "        **********   All files are 730 days old or more.  ***********        ";

// With an odd remainder the extra blank goes to the right: "Page (10)" has 9 characters, so 35
// blanks stand before it and 36 after.
std::string Footer(const std::string& page) {
  const std::string text = "Page (" + page + ")";
  const size_t before = (80 - text.size()) / 2;
  return "\xFE V.N.T. Ver 1.5\r\n\r\n" + std::string(before, ' ') + text +
         std::string(80 - before - text.size(), ' ') + "\x0C\r\n";
}

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    f.clock.Set(1992, 1, 5, 9, 5, 3);
    f.OpenReport();
  }
  ListingFixture f;
  // Refers into f, so f has to stay declared before it.
  vnt::Run& run = f.run;
};

TEST_F(ReportTest, HeaderBytes) {
  WriteReportHeader(PagesOf(run));
  EXPECT_EQ(f.CloseReport(), HeaderFor(kLine4, kLine9));
  // The header's lines bypass the counters, so both still hold their values from before the call.
  EXPECT_EQ(run.counters.reportLine, 9);
  EXPECT_EQ(run.counters.reportPage, 1);
}

TEST_F(ReportTest, HeaderTimeOfAfternoonAndOtherNumDays) {
  // Hour 13 is expected as 1 p.m. with an extra blank before it, unlike 9 a.m. in kLine4. With 45
  // days the text has 60 characters, which leaves 17 of the 77 columns: 8 before and 9 after.
  f.clock.Set(2026, 9, 30, 13, 7, 0);
  run.settings.numDays = 45;
  WriteReportHeader(PagesOf(run));
  EXPECT_EQ(f.CloseReport(),
            HeaderFor("│" + std::string(9, ' ') + "File created Wednesday September 30, 2026 at  1:07:00 p.m." +
                          std::string(9, ' ') + "│",
                      std::string(8, ' ') + "**********   All files are 45 days old or more.  ***********" +
                          std::string(9, ' ')));
}

TEST_F(ReportTest, FooterOfPageOne) {
  WritePageFooter(PagesOf(run));
  EXPECT_EQ(f.CloseReport(), std::string("\xFE V.N.T. Ver 1.5\r\n\r\n") + std::string(36, ' ') +
                                 "Page (1)" + std::string(36, ' ') + "\x0C\r\n");
}

TEST_F(ReportTest, AgeLines) {
  const struct {
    int16_t age;
    std::string text;
  } cases[] = {
      {0, "0 days old"},
      {364, "364 days old"},
      {365, "1 year(s) old or more."},
      {729, "1 year(s) old or more."},
      {730, "2 year(s) old or more."},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // From 365 days on, integer division gives whole years: 729 / 365 is 1, 730 / 365 is 2.
    WriteAgeLine(PagesOf(run), c.age);
    expected.push_back(kPipe + "| File is " + c.text);
  }
  EXPECT_EQ(f.CloseReport(), CrLf(expected));
  EXPECT_EQ(run.counters.reportLine, 9 + 5);
}

TEST_F(ReportTest, PageBreaksOnlyBeforeALineInColumnOne) {
  run.counters.reportLine = 50;
  const std::string first = "FIRST.ZIP  10  01-01-90  One";
  const std::string second = "SECOND.ZIP  10  01-01-90  Two";
  ReportLine(PagesOf(run), first);  // still on page 1, counter 51
  ReportLine(PagesOf(run), kPipe + "| more");
  ReportLine(PagesOf(run), kPipe + "| and more");
  WriteAgeLine(PagesOf(run), 800);
  EXPECT_EQ(run.counters.reportLine, 54);
  EXPECT_EQ(run.counters.reportPage, 1);
  // The counter stands at 54 and the line starts in column 1, so the page ends first. Its footer
  // still says page 1, because the page number goes up only after the footer is written.
  ReportLine(PagesOf(run), second);
  EXPECT_EQ(run.counters.reportLine, 9);
  EXPECT_EQ(run.counters.reportPage, 2);
  EXPECT_EQ(f.CloseReport(),
            CrLf({first, kPipe + "| more", kPipe + "| and more",
                   kPipe + "| File is 2 year(s) old or more.", "", ""}) +
                Footer("1") + HeaderFor(kLine4, kLine9) + CrLf({second}));
}

TEST_F(ReportTest, EntryLineBreaksThePageFromCounter51On) {
  const struct {
    int16_t counter;
    bool breaks;
  } cases[] = {{50, false}, {51, true}, {60, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    ListingFixture g;
    g.OpenReport();
    g.run.counters.reportLine = c.counter;
    ReportLine(PagesOf(g.run), "GAME.ZIP  10  01-01-90  A game");
    ReportLine(PagesOf(g.run), kPipe + "| never breaks");
    EXPECT_EQ(g.run.counters.reportPage, c.breaks ? 2 : 1);
    // A break sets the counter to 9 and the continuation line makes it 10; without a break each of
    // the two lines adds 1.
    EXPECT_EQ(g.run.counters.reportLine, c.breaks ? 10 : c.counter + 2);
  }
}

TEST_F(ReportTest, FinishFillsThePageUpTo54) {
  // Filling includes counter 54 itself: from 9 that takes 46 empty lines, from 53 it takes 2. From
  // 54 on, neither empty lines nor a footer are written.
  const struct {
    int16_t counter;
    size_t emptyLines;
    bool footer;
  } cases[] = {{9, 46, true}, {53, 2, true}, {54, 0, false}, {60, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    ListingFixture g;
    g.OpenReport();
    g.run.counters.reportLine = c.counter;
    g.run.counters.reportPage = 3;
    FinishReport(g.run);
    EXPECT_FALSE(g.run.report.IsOpen());
    std::string expected;
    for (size_t i = 0; i < c.emptyLines; ++i) expected += "\r\n";
    if (c.footer) expected += Footer("3");
    EXPECT_EQ(g.CloseReport(), expected);
  }
}

}  // namespace
}  // namespace vnt::test
