/*
 * Checks what each progress event leaves on the screen and in the transcript. Most cases build a
 * fresh Shown, call one or more handlers on its screen member directly, and then read back
 * characters, colour attributes, the cursor and the transcript lines. Rows and columns are
 * absolute screen positions, so these tests also pin the layout constants: moving a window or a
 * status row means changing the numbers here. Filler characters or a known cursor and colour are
 * put down first where a test must show that something was left alone.
 */
#include "driver/screen_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/screens.h"
#include "platform/screen.h"
#include "support/area_fixture.h"

namespace vnt {
namespace {

// The screen of a run with the progress window up, told events one by one.
struct Shown : test::AreaFixture {
  // The console and the windows come from the base class, so they exist before screen stores its
  // references to them and are still there when it is destroyed.
  Shown() : screen(t.console, t.windows) {}

  std::string Text(int column, int row, int count) { return t.ScreenText(column, row, count); }
  uint8_t Attr(int column, int row) { return t.console.Screen().At(column, row).attr; }
  // Compares whole attribute bytes, background and blink included, so one cell in another colour
  // fails the run of cells. A count of zero passes.
  bool AllInAttr(int column, int row, int count, uint8_t attr) {
    for (int k = 0; k < count; ++k) {
      if (Attr(column + k, row) != attr) return false;
    }
    return true;
  }
  const std::vector<std::string>& Transcript() { return t.display.lines; }

  ScreenProgress screen;
  RunCounters counters;
};

const std::string kDate = "01-02-90";

TEST(ScreenProgress, EntryLinesInTheLogWithTheirColoursAndTranscript) {
  enum class Told { kYoung, kExcluded, kDeed };
  const struct {
    Told told;
    EntryDeed deed;
    std::string date;
    std::string message;
    int colour;
    bool inTranscript;
  } cases[] = {
      {Told::kYoung, {}, kDate, "Keeping file -> TEST.ZIP", 10, false},
      {Told::kDeed, EntryDeed::kReported, kDate, "Reporting File -> TEST.ZIP *** 800 Days Old ***",
       13, true},
      {Told::kDeed, EntryDeed::kMoved, kDate, "Moving File -> TEST.ZIP *** 800 Days Old ***", 11,
       true},
      {Told::kDeed, EntryDeed::kFileDeleted, kDate,
       "Deleting File -> TEST.ZIP *** 800 Days Old ***", 12, true},
      {Told::kDeed, EntryDeed::kEntryDeleted, "DELETED",
       "Deleting Entry -> TEST.ZIP *** File is DELETED ***", 12, true},
      {Told::kDeed, EntryDeed::kEntryDeleted, "OFF-LINE",
       "Deleting Entry -> TEST.ZIP *** File is OFF-LINE ***", 12, true},
      {Told::kDeed, EntryDeed::kTruncated, kDate,
       "Truncating File  -> TEST.ZIP *** 800 Days Old ***", 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Shown s;
    const DirEntry entry{"TEST.ZIP", c.date, c.told != Told::kDeed, 800};
    s.counters.entriesRead = 1;
    if (c.told == Told::kDeed) {
      // Counters are set before the event is told, since the handlers show the values they are
      // given and do no counting of their own.
      s.counters.expiredActedOn = 1;
      s.screen.DeedStarted(Deed{c.deed, entry, s.counters});
    } else {
      s.screen.EntryJudged(ScanKind::kMainBoard,
                           JudgedEntry{entry, EntryVerdict::kYoung, false, s.counters});
    }
    // Written on row 14, then scrolled up one line inside the progress window.
    EXPECT_EQ(s.Text(12, 13, static_cast<int>(c.message.size())), c.message);
    // One cell is enough here to tell the looks apart, as the whole message is written in a single
    // colour.
    EXPECT_EQ(s.Attr(12, 13), c.colour);
    // A board keeps far more files than anyone wants to read about.
    EXPECT_EQ(s.Transcript(),
              c.inTranscript ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

// The date line shows only a dated entry; the exclude list's line reaches the transcript;
// a name in the download list moves the cursor for the console lines that follow.
TEST(ScreenProgress, WhatAJudgementShows) {
  // The suffix is spelled out here, so that a change of its wording is noticed; the area test
  // further down uses the constant instead.
  const std::string excluded = "TEST.ZIP <- Skipping, Found In Exclude List";
  const struct {
    EntryVerdict verdict;
    bool listed;
    bool dated;
    std::vector<std::string> transcript;
  } cases[] = {
      {EntryVerdict::kYoung, false, true, {}},
      {EntryVerdict::kAged, true, true, {}},
      {EntryVerdict::kMarked, false, false, {}},
      {EntryVerdict::kExcluded, true, false, {excluded}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.verdict));
    Shown s;
    Console& console = s.t.console;
    // The cursor, the colour and the row of x characters are known marks. Whatever a verdict
    // should leave alone must still show them afterwards.
    console.MoveCursor(5, 7);
    console.SetTextColor(14);
    console.FastWrite(4, 21, std::string(31, 'x'), 7, 0);
    // The date field holds a word for every verdict. This shows that the verdict decides whether
    // the date line is written, and not what the field contains.
    const DirEntry entry{"TEST.ZIP", "DELETED", true, 0};
    s.counters.entriesRead = 44;
    s.counters.expiredActedOn = 12;
    s.screen.EntryJudged(ScanKind::kMainBoard, JudgedEntry{entry, c.verdict, c.listed, s.counters});
    // The label takes 23 cells and DELETED another 7, which makes the 30 compared. For kMarked and
    // kExcluded the x characters must survive.
    EXPECT_EQ(s.Text(4, 21, 30), c.dated ? "Current File Date    : DELETED" : std::string(30, 'x'));
    // Both counters are padded to their fixed widths: 23 cells of label, 2 digits and 6 blanks
    // make 31 here, and 2 blanks make 27 on the row below.
    EXPECT_EQ(s.Text(4, 19, 31), "Reading File Entry # : 44      ");
    EXPECT_EQ(s.Text(4, 20, 27), "Expired Files Found  : 12  ");
    EXPECT_EQ(s.Attr(4, 19), 0x0E);
    EXPECT_EQ(s.Transcript(), c.transcript);
    if (c.verdict == EntryVerdict::kExcluded) {
      // Scrolled up once by the line of the entry kept.
      EXPECT_EQ(s.Text(12, 12, static_cast<int>(excluded.size())), excluded);
      // 0x0F is white on black, which tells this line from the light green of the kept entry's
      // line that followed it.
      EXPECT_TRUE(s.AllInAttr(12, 12, static_cast<int>(excluded.size()), 0x0F));
    }
    EXPECT_EQ(console.CursorX(), c.listed ? 1 : 5);
    EXPECT_EQ(console.CursorY(), c.listed ? 3 : 7);
    EXPECT_EQ(console.TextAttr() & 0x0F, c.listed ? 10 : 14);
  }
}

// The width is a minimum and two blanks always follow the number. A count of 1 needs 23 + 1 + 2 =
// 26 cells and is padded to 27. A count of 100000 needs 23 + 6 + 2 = 31, so it runs past 27 and
// keeps its blanks. The x after each text is the first filler cell that was not overwritten.
TEST(ScreenProgress, ExpiredCounterIsPaddedTo27AndNeverCut) {
  const struct {
    int32_t count;
    std::string shown;  // the row from column 4, up to the first cell left alone
  } cases[] = {
      {1, "Expired Files Found  : 1   x"},
      {12, "Expired Files Found  : 12  x"},
      {100000, "Expired Files Found  : 100000  x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Shown s;
    // The filler reaches from column 4 to 43, well past the longest text, so that the end of each
    // one can be seen.
    s.t.console.FastWrite(4, 20, std::string(40, 'x'), 7, 0);
    s.counters.expiredActedOn = c.count;
    const DirEntry entry{"TEST.ZIP", kDate, false, 800};
    s.screen.DeedStarted(Deed{EntryDeed::kMoved, entry, s.counters});
    EXPECT_EQ(s.Text(4, 20, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(s.Attr(4, 20), 14);
  }
}

TEST(ScreenProgress, TitlesOfLoadingAndOfEachScan) {
  const struct {
    const char* what;
    void (*tell)(ScreenProgress&, const Area&);
    // Each title is 36 cells wide. Centred in the progress window, which covers columns 10 to 69,
    // it has 12 cells on either side and so starts in column 22.
    int column;
    const char* title;
    // In 0x1F the background is 1 although the code asks for kLightBlue, which is 9: a background
    // keeps only its low three bits, and the top bit of an attribute is left for blinking.
    uint8_t attr;
  } cases[] = {
      {"configuration",
       [](ScreenProgress& p, const Area&) { p.Loading(LoadStage::kConfiguration); }, 22,
       "[ φ  Loading Configuration File  φ ]", MakeAttr(11, 13)},
      {"exclude list", [](ScreenProgress& p, const Area&) { p.Loading(LoadStage::kExcludeList); },
       22, "[ φ   Loading Exclude File List  φ ]", MakeAttr(14, 10)},
      {"board files", [](ScreenProgress& p, const Area&) { p.Loading(LoadStage::kBoardFiles); }, 22,
       "[ φ   Loading PCBoard.DAT File   φ ]", MakeAttr(14, 4)},
      {"conference files",
       [](ScreenProgress& p, const Area&) { p.Loading(LoadStage::kConferenceFiles); }, 22,
       "[ φ Getting Conference FileNames φ ]", MakeAttr(14, 13)},
      {"free space", [](ScreenProgress& p, const Area&) { p.Loading(LoadStage::kFreeSpace); }, 22,
       "[ φ  Working Out The Free Space  φ ]", MakeAttr(14, 3)},
      {"main board", [](ScreenProgress& p, const Area& a) { p.AreaStarted(ScanKind::kMainBoard, a); },
       22, "[ φ   Reading Main Board Files   φ ]", 0x1F},
      {"conferences",
       [](ScreenProgress& p, const Area& a) { p.AreaStarted(ScanKind::kConferences, a); }, 22,
       "[ φ   Reading Conference Files   φ ]", 0x1F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Shown s;
    c.tell(s.screen, Area{"C:\\PCB\\DIR2", "C:\\DL2\\", "Area two"});
    // The length must be taken after the conversion. The letter φ is two bytes in UTF-8 but one in
    // the screen's code page, so the unconverted text would count two cells too many.
    const std::string title = Utf8ToCp437(c.title);
    EXPECT_EQ(s.Text(c.column, 3, static_cast<int>(title.size())), title);
    EXPECT_TRUE(s.AllInAttr(c.column, 3, static_cast<int>(title.size()), c.attr));
  }
}

// An area's line under the window, the area excluded in the log; the console lines of a
// conference's listing (a DOS error) in light magenta, the main board's as they were.
TEST(ScreenProgress, AreaLinesAndTheConsoleColourOfEachScan) {
  Shown s;
  s.screen.AreaStarted(ScanKind::kMainBoard, Area{"C:\\PCB\\DIR2", "C:\\DL2\\", "Area two"});
  // The lead has 21 characters and the description 8, so 29 blanks fill the area line to its 58
  // cells. The blanks must carry the colour as well, since they cover a longer description shown
  // before.
  const std::string area = " Current Dir File -> Area two" + std::string(29, ' ');
  EXPECT_EQ(s.Text(11, 15, static_cast<int>(area.size())), area);
  EXPECT_TRUE(s.AllInAttr(11, 15, static_cast<int>(area.size()), 0x6E));
  const std::string excluded = "C:\\DL1\\" + std::string(kExcludedSuffix);
  s.screen.Notice(NoticeKind::kAreaExcluded, excluded);
  // Written on row 14, then scrolled up one line inside the progress window.
  EXPECT_EQ(s.Text(12, 13, static_cast<int>(excluded.size())), excluded);
  EXPECT_TRUE(s.AllInAttr(12, 13, static_cast<int>(excluded.size()), 0x0A));
  EXPECT_EQ(s.Transcript(), std::vector<std::string>{excluded});

  for (const ScanKind scan : {ScanKind::kMainBoard, ScanKind::kConferences}) {
    Shown c;
    c.t.console.SetTextColor(10);
    c.screen.ListingOpened(scan, 730);
    c.screen.Notice(NoticeKind::kFailure, " DOS error [6]");
    // The low four bits are the text colour. The main board leaves the 10 set above, while the
    // conference scan sets 13 before the failure line is written, and the notice itself changes
    // neither.
    EXPECT_EQ(c.t.console.TextAttr() & 0x0F, scan == ScanKind::kConferences ? 13 : 10);
    EXPECT_EQ(c.Transcript(), std::vector<std::string>{" DOS error [6]"});
  }
}

// The closing window: its title in the colours of the scan, each label in its colour and
// the names in white; the main board's lines come with an empty line before and after.
TEST(ScreenProgress, ClosingWindow) {
  const std::string title = Utf8ToCp437("[ φ   Closing/Backing Up Files   φ ]");
  for (const ScanKind scan : {ScanKind::kMainBoard, ScanKind::kConferences}) {
    SCOPED_TRACE(scan == ScanKind::kMainBoard ? "main board" : "conferences");
    Shown s;
    s.screen.ListingClosing(scan);
    s.screen.ListingStepMade(ListingStep::kClosingListing, "C:\\PCB\\DIR1");
    s.screen.ListingStepMade(ListingStep::kClosingTemporary, "C:\\PCB\\DIR1.$$$");
    s.screen.ListingStepMade(ListingStep::kBackingUp, "C:\\PCB\\DIR1.BAK");
    s.screen.ListingStepMade(ListingStep::kRewriting, "C:\\PCB\\DIR1.$$$");
    const size_t at = s.Text(13, 12, 54).find(title);
    // The columns checked below are worked out from this position, so the test has to stop here
    // when the title is not found.
    ASSERT_NE(at, std::string::npos);
    // White on magenta for the main board and white on green for the conferences. The position
    // found counts from 0 and the text was read from column 13, hence the sum.
    EXPECT_TRUE(s.AllInAttr(13 + static_cast<int>(at), 12, static_cast<int>(title.size()),
                            scan == ScanKind::kMainBoard ? 0x5F : 0x2F));
    const bool main = scan == ScanKind::kMainBoard;
    const struct {
      std::string text;
      uint8_t labelAttr;
      // A name starts right after its label, which begins in column 14: "Closing : " has 10
      // characters and gives 24, "Rewriting: " has 11 and gives 25, "Backing up: " has 12 and
      // gives 26.
      int nameColumn;
    } lines[] = {
        {"Closing : C:\\PCB\\DIR1", 0x0E, 24},
        {"Closing : C:\\PCB\\DIR1.$$$", 0x0D, 24},
        {"Backing up: C:\\PCB\\DIR1.BAK", 0x0C, 26},
        {"Rewriting: C:\\PCB\\DIR1.$$$", 0x09, 25},
    };
    // The empty line that the main board writes first takes row 13 and pushes its steps down by
    // one.
    int row = main ? 14 : 13;
    if (main) {
      EXPECT_EQ(s.Text(14, 13, 20), std::string(20, ' '));
    }
    for (const auto& l : lines) {
      EXPECT_EQ(s.Text(14, row, static_cast<int>(l.text.size())), l.text);
      EXPECT_EQ(s.Attr(14, row), l.labelAttr) << l.text;
      EXPECT_EQ(s.Attr(l.nameColumn, row), 0x0F) << l.text;
      ++row;
    }
    // Told after the cells have been read, because it takes the closing window off the screen. It
    // also writes the main board's last empty line, so the transcript is compared after this call.
    s.screen.ListingClosed(scan, ListingOutcome::kSetAside);
    std::vector<std::string> transcript;
    if (main) transcript.push_back("");
    for (const auto& l : lines) transcript.push_back(l.text);
    if (main) transcript.push_back("");
    EXPECT_EQ(s.Transcript(), transcript);
  }
}

// The notices that are more than a console line.
TEST(ScreenProgress, NoticesOfTheirOwnKind) {
  {
    Shown s;
    s.screen.Notice(NoticeKind::kAborted, AbortedLine());
    const std::string abort = AbortedLine();
    // The message has 38 cells and is centred in a field of 39, which leaves its spare blank on
    // the right. The field is centred in the 77 columns from 2 to 78 and so starts at 2 + 19 = 21,
    // which is position 20 when counted from 0.
    const size_t at = s.Text(1, 24, 80).find(abort);
    EXPECT_EQ(at, 20u) << "from column 21, as a field of 39 centred in 2 to 78";
    EXPECT_TRUE(s.AllInAttr(1 + static_cast<int>(at), 24, static_cast<int>(abort.size()), 0x8C))
        << "blinking light red on black";
    EXPECT_TRUE(s.t.console.CursorVisible());
    // The transcript holds UTF-8, so it is compared with the plain literal, while the screen above
    // is searched for the line in the code page.
    EXPECT_EQ(s.Transcript(), std::vector<std::string>{"[φ <ESC> Pressed...Program Aborted! φ]"});
  }
  for (const NoticeKind kind : {NoticeKind::kBoardHeld, NoticeKind::kListingLeft}) {
    Shown s;
    s.screen.Notice(kind, "held");
    EXPECT_EQ(s.t.console.TextAttr() & 0x0F, 12) << "light red";
    EXPECT_EQ(s.Transcript(), std::vector<std::string>{"held"});
  }
  {
    // The unmapped drive's line starts a line of its own.
    Shown s;
    // Leaves the cursor in the middle of a line. The first notice must end that line; the second
    // finds the cursor in column 1 and must not add an empty line between the two.
    s.t.console.Write("Scanning");
    s.screen.Notice(NoticeKind::kUnmappedDrive, " Drive D: is not mapped");
    s.screen.Notice(NoticeKind::kUnmappedDrive, " Drive E: is not mapped");
    EXPECT_EQ(s.Transcript(), (std::vector<std::string>{"Scanning", " Drive D: is not mapped",
                                                        " Drive E: is not mapped"}));
  }
  {
    Shown s;
    s.screen.Notice(NoticeKind::kTestRunStarted, kTestRunStartedLine);
    // The closing line of a test run goes to the transcript alone, so the log still shows the
    // opening line one row up, scrolled once.
    s.screen.Notice(NoticeKind::kTestRunEnded, kTestRunEndedLine);
    const std::string started(kTestRunStartedLine);
    EXPECT_EQ(s.Text(12, 13, static_cast<int>(started.size())), started);
    EXPECT_EQ(s.Attr(12, 13), 0x0E);
    EXPECT_EQ(s.Transcript(), (std::vector<std::string>{started, std::string(kTestRunEndedLine)}));
  }
}

// The status panel's age follows the listing being read, and only changes when it does.
TEST(ScreenProgress, TheRequiredAgeIsTheAgeOfTheListingBeingRead) {
  Shown s;
  RunSettings settings;
  settings.numDays = 730;
  // Has to come before the listings: it sets the age that the first ListingOpened is compared
  // with. The panel itself is drawn by the next call.
  s.screen.RunStarted(ClockReading{}, RunOptions{}, settings);
  ShowStatusPanel(s.t.run);
  const std::string shown = s.Text(42, 19, 35);
  // The same age as the panel already shows, so the row must stay exactly as it was.
  s.screen.ListingOpened(ScanKind::kMainBoard, 730);
  EXPECT_EQ(s.Text(42, 19, 35), shown);
  s.screen.ListingOpened(ScanKind::kMainBoard, 90);
  // The text for 90 days has 29 characters, one fewer than for 730, so one blank must cover the
  // old closing bracket. The second blank compared is the cell after it.
  EXPECT_EQ(s.Text(42, 19, 31), "Required file age : 90 day(s)  ");
  s.screen.ListingOpened(ScanKind::kConferences, 32767);
  EXPECT_EQ(s.Text(42, 19, 32), "Required file age : 32767 day(s)");
  s.screen.ListingOpened(ScanKind::kConferences, 730);
  // Back from 32 characters to 30: without the padding, the last two characters of the longer text
  // would remain.
  EXPECT_EQ(s.Text(42, 19, 32), "Required file age : 730 day(s)  ");
  // The age is written straight to the screen, so a change of it adds nothing to the transcript.
  EXPECT_TRUE(s.Transcript().empty());
}

}  // namespace
}  // namespace vnt
