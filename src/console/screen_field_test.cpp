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

}  // namespace
}  // namespace vnt
