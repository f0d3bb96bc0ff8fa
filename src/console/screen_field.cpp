#include "console/screen_field.h"

#include <algorithm>
#include <charconv>

#include "util/short_copy.h"

namespace vnt {

ScreenField::~ScreenField() {
  if (console_ == nullptr) return;
  console_->Forget(*this);
  DrawNow(*console_);
}

void ScreenField::Wait(Console& console, Waiting what) {
  waiting_ = what;
  if (console_ == nullptr) console_ = &console;
  if (!listed_) console.Defer(*this, row_);
  listed_ = true;
}

void ScreenField::Show(Console& console, std::string_view value) {
  if (waiting_ == Waiting::kCount) DrawNow(console);
  // A shorter text leaves the cells after it as the longer one before it wrote them.
  if (waitingText_.size() < value.size()) waitingText_.resize(value.size());
  CopyShort(waitingText_.data(), value);
  Wait(console, Waiting::kText);
}

void ScreenField::ShowCount(Console& console, int32_t n, std::string_view trail, size_t width) {
  // A count waits in place of the one before it when its text covers that one's cells.
  const bool sameTrail = trail.size() == waitingTrail_.size() &&
                         std::equal(trail.begin(), trail.end(), waitingTrail_.begin());
  const bool covers = waiting_ == Waiting::kCount && n >= waitingCount_ && waitingCount_ >= 0 &&
                      sameTrail && width == waitingWidth_;
  if (waiting_ != Waiting::kNothing && !covers) DrawNow(console);
  waitingCount_ = n;
  if (!sameTrail) waitingTrail_.assign(trail);
  waitingWidth_ = width;
  Wait(console, Waiting::kCount);
}

void ScreenField::DrawNow(Console& console) {
  // Taken first: the draw writes on the row, and a write there draws what waits.
  const Waiting waiting = waiting_;
  waiting_ = Waiting::kNothing;
  listed_ = false;
  if (waiting == Waiting::kText) {
    drawing_.swap(waitingText_);
    waitingText_.clear();
    ShowNow(console, drawing_);
  } else if (waiting == Waiting::kCount) {
    ShowCountNow(console, waitingCount_, waitingTrail_, waitingWidth_);
  }
}

void ScreenField::ShowCountNow(Console& console, int32_t n, std::string_view trail,
                               size_t width) {
  // Drawn a few times a second at most.
  char digits[12];
  char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  value_.assign(digits, static_cast<size_t>(end - digits));
  value_ += trail;
  if (label_.size() + value_.size() < width) value_.append(width - label_.size() - value_.size(), ' ');
  ShowNow(console, value_);
}

void ScreenField::ShowNow(Console& console, std::string_view value) {
  console.FastWrite(col_, row_, label_, fg_, bg_);
  console.FastWrite(col_ + static_cast<int>(label_.size()), row_, value, fg_, bg_);
}

}  // namespace vnt
