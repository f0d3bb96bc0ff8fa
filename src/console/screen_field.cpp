#include "console/screen_field.h"

#include <algorithm>

namespace vnt {

void ScreenField::Show(Console& console, std::string_view text) {
  if (!valid_ || console.RowVersion(row_) != version_) {
    console.FastWrite(col_, row_, text, fg_, bg_);
    shown_.assign(text);
  } else {
    const size_t common = std::min(text.size(), shown_.size());
    size_t first = 0;
    while (first < common && text[first] == shown_[first]) ++first;
    if (first == text.size()) return;
    size_t last = text.size();
    if (last <= shown_.size()) {
      while (last > first && text[last - 1] == shown_[last - 1]) --last;
    }
    const std::string_view changed = text.substr(first, last - first);
    console.FastWrite(col_ + static_cast<int>(first), row_, changed, fg_, bg_);
    // A shorter text leaves the cells after it as they were, as FastWrite does.
    if (shown_.size() < last) shown_.resize(last);
    shown_.replace(first, changed.size(), changed);
  }
  valid_ = true;
  version_ = console.RowVersion(row_);
}

}  // namespace vnt
