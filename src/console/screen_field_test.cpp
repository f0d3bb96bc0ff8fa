#include "console/screen_field.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/recording_display.h"
#include "support/screen_rows.h"

namespace vnt {
namespace {

// A field shows what FastWrite of each text would, whatever else writes on its row.
TEST(ScreenField, ShowsWhatFastWriteShowsWhateverElseWritesOnItsRow) {
  test::RecordingDisplay fieldDisplay, plainDisplay;
  test::FakeClock clock;
  Console field(fieldDisplay, clock), plain(plainDisplay, clock);
  ScreenField counter(4, 19, 14, 0, "Entry # : ");
  const struct {
    const char* text;
    const char* other;  // written over the row before the text, on both screens
  } steps[] = {
      {"Entry # : 9   ", nullptr}, {"Entry # : 10  ", nullptr}, {"Entry # : 11  ", nullptr},
      {"Entry # : 12  ", "xxxxxxxxxxxxxxxxxxxx"}, {"Entry # : 12  ", nullptr},
      {"Entry # : 7", nullptr},  // shorter: the cells after it stay
      {"Entry # : 8", "   "},
  };
  for (const auto& step : steps) {
    if (step.other != nullptr) {
      field.FastWrite(1, 19, step.other, 7, 1);
      plain.FastWrite(1, 19, step.other, 7, 1);
    }
    counter.Show(field, std::string_view(step.text).substr(10));
    plain.FastWrite(4, 19, step.text, 14, 0);
    // Looked at as a frame, which leaves the row's version as it is.
    field.Present();
    plain.Present();
    const ScreenBuffer& shown = fieldDisplay.lastFrame;
    for (int col = 1; col <= kScreenColumns; ++col) {
      ASSERT_EQ(shown.At(col, 19), plainDisplay.lastFrame.At(col, 19))
          << step.text << ": column " << col << " '" << test::RowText(shown, 19) << "'";
    }
  }
}

// A count shows what FastWrite of its whole text would, however it moves.
TEST(ScreenField, CountsShowWhatTheirWholeTextShows) {
  test::RecordingDisplay fieldDisplay, plainDisplay;
  test::FakeClock clock;
  Console field(fieldDisplay, clock), plain(plainDisplay, clock);
  ScreenField counter(4, 20, 14, 0, "Found : ");
  const int counts[] = {0,    1,    9, 10, 11, 11,     19,     20, 99, 100, -1, 101,
                        1099, 1100, 7, 8,  999999, 1000000};
  for (const int n : counts) {
    if (n == -1) {  // the row written over
      field.FastWrite(1, 20, "written over the row", 7, 1);
      plain.FastWrite(1, 20, "written over the row", 7, 1);
      continue;
    }
    counter.ShowCount(field, n, "  ", 18);
    std::string text = "Found : " + std::to_string(n) + "  ";
    if (text.size() < 18) text.resize(18, ' ');
    plain.FastWrite(4, 20, text, 14, 0);
    field.Present();
    plain.Present();
    for (int col = 1; col <= kScreenColumns; ++col) {
      ASSERT_EQ(fieldDisplay.lastFrame.At(col, 20), plainDisplay.lastFrame.At(col, 20))
          << n << ": column " << col << " '" << test::RowText(fieldDisplay.lastFrame, 20) << "'";
    }
  }
}

// Shown many times between two looks at the screen, a field still shows what writing
// each text in turn would: a longer text's tail stays, and a write on the row or a look
// at the screen comes after what the field showed before it.
TEST(ScreenField, WhatWaitsShowsWhatWritingEachTextShows) {
  test::RecordingDisplay fieldDisplay, plainDisplay;
  test::FakeClock clock;
  Console field(fieldDisplay, clock), plain(plainDisplay, clock);
  ScreenField date(4, 21, 14, 0, "Date : "), count(4, 22, 14, 0, "Found : ");
  auto showDate = [&](const std::string& text) {
    date.Show(field, text);
    plain.FastWrite(4, 21, "Date : " + text, 14, 0);
  };
  auto showCount = [&](int n, const std::string& trail) {
    count.ShowCount(field, n, trail, 18);
    std::string text = "Found : " + std::to_string(n) + trail;
    if (text.size() < 18) text.resize(18, ' ');
    plain.FastWrite(4, 22, text, 14, 0);
  };
  auto both = [&](auto step) {
    step(field);
    step(plain);
  };
  auto same = [&](const char* when) {
    const ScreenBuffer& a = field.Screen();
    const ScreenBuffer& b = plain.Screen();
    for (int row = 21; row <= 22; ++row) {
      EXPECT_EQ(test::RowText(a, row), test::RowText(b, row)) << when;
      for (int col = 1; col <= kScreenColumns; ++col) {
        ASSERT_EQ(a.At(col, row), b.At(col, row)) << when << ": column " << col << " row " << row;
      }
    }
  };
  showDate("01-02-93");
  showDate("1-2-3");  // shorter: the tail of the one before stays
  showDate("12-31-99");
  for (int n = 0; n < 120; ++n) showCount(n, "  ");
  same("after many shown between two looks");
  showDate("OFF-LINE");
  showCount(7, "  ");  // fewer digits than the count before
  showCount(99999, "");
  both([](Console& c) { c.FastWrite(10, 22, "over the count", 7, 1); });
  same("after a write over the waiting count");
  showDate("A LONGER TEXT");
  showDate("1-2");
  same("after a short text over a longer one, both waiting");
  showCount(100000, "");
  both([](Console& c) { c.LogAndScroll(11, 4, 68, 14, 12, "a log line", 10, 0, 0x2A); });
  showDate("1-2");
  both([](Console& c) { c.Present(); });
  same("after a write on the row and a log line elsewhere");
  showCount(100001, "");
  showDate("02-03-94");
  {
    ScreenField gone(4, 23, 14, 0, "Gone : ");
    gone.Show(field, "drawn as it goes");
  }
  plain.FastWrite(4, 23, "Gone : drawn as it goes", 14, 0);
  EXPECT_EQ(test::RowText(field.Screen(), 23), test::RowText(plain.Screen(), 23));
  same("at the end");
}

}  // namespace
}  // namespace vnt
