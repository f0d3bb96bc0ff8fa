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

}  // namespace
}  // namespace vnt
