#pragma once
// A text that stands at one place of the screen and is shown again and again (a
// counter, a date): a fixed label and the value after it. What is shown waits until its
// row is next written or the screen is looked at; then, while nothing else has written
// on its row, only the cells of the value that differ from what it showed last are
// written.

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
  /// (label included). When it is drawn, only the digits that changed are written.
  void ShowCount(Console& console, int32_t n, std::string_view trail, size_t width) {
    // The usual case, a count grown since the last look with the same trail (the same
    // text, as callers give it) and width: only the count is kept.
    if (waiting_ == Waiting::kCount && n >= waitingCount_ && waitingCount_ >= 0 &&
        width == waitingWidth_ && trail.data() == waitingTrailText_ &&
        trail.size() == waitingTrail_.size()) {
      waitingCount_ = n;
      return;
    }
    WaitForCount(console, n, trail, width);
  }
  void DrawNow(Console& console) override;

 private:
  enum class Waiting { kNothing, kText, kCount };
  void Wait(Console& console, Waiting what);
  // ShowCount when the count cannot simply replace the one waiting: kept apart, so that
  // the usual case stays small.
  [[gnu::noinline]] void WaitForCount(Console& console, int32_t n, std::string_view trail,
                                      size_t width);
  void ShowNow(Console& console, std::string_view value);
  void ShowCountNow(Console& console, int32_t n, std::string_view trail, size_t width);

  int col_, row_, fg_, bg_;
  std::string label_;
  std::string shown_;  // the value its cells hold; it keeps its room
  bool valid_ = false;
  uint32_t version_ = 0;  // the row's version after the field's last write
  std::string value_;     // a count's value text, built here

  // What waits to be drawn: the texts shown since the last draw, each over the one
  // before it, or the last count with its trail and width.
  Console* console_ = nullptr;
  bool listed_ = false;  // on the console's list of what waits
  Waiting waiting_ = Waiting::kNothing;
  std::string waitingText_;
  std::string drawing_;  // the text being drawn; it and waitingText_ keep their room
  int32_t waitingCount_ = 0;
  std::string waitingTrail_;
  const char* waitingTrailText_ = nullptr;  // where the trail given last stood
  size_t waitingWidth_ = 0;
};

}  // namespace vnt
