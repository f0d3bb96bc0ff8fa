#pragma once
// A text that stands at one place of the screen and is shown again and again (a
// counter, a date): a fixed label and the value after it. What is shown waits until its
// row is next written or the screen is looked at, and is drawn then.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace vnt {

class ScreenField : public DeferredWrite {
 public:
  ScreenField(int col, int row, int fg, int bg, std::string_view label)
      : col_(col), row_(row), fg_(fg), bg_(bg), label_(label) {}
  /// What waits is drawn, so that nothing shown is lost.
  ~ScreenField();
  ScreenField(const ScreenField&) = delete;
  ScreenField& operator=(const ScreenField&) = delete;

  /// What FastWrite of the label and the value at the field's place would show.
  void Show(Console& console, std::string_view value);
  /// Show of a count's decimal digits and trail, padded with blanks to width in all
  /// (label included).
  void ShowCount(Console& console, int32_t n, std::string_view trail, size_t width);
  void DrawNow(Console& console) override;

 private:
  enum class Waiting { kNothing, kText, kCount };
  void Wait(Console& console, Waiting what);
  void ShowNow(Console& console, std::string_view value);
  void ShowCountNow(Console& console, int32_t n, std::string_view trail, size_t width);

  int col_, row_, fg_, bg_;
  std::string label_;
  std::string value_;  // a count's value text, built here

  // What waits to be drawn: the texts shown since the last draw, each over the one
  // before it, or the last count with its trail and width.
  Console* console_ = nullptr;
  bool listed_ = false;  // on the console's list of what waits
  Waiting waiting_ = Waiting::kNothing;
  std::string waitingText_;
  std::string drawing_;  // the text being drawn; it and waitingText_ keep their room
  int32_t waitingCount_ = 0;
  std::string waitingTrail_;
  size_t waitingWidth_ = 0;
};

}  // namespace vnt
