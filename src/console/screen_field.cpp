#include "console/screen_field.h"

#include <algorithm>

namespace vnt {

void ScreenField::Show(Console& console, std::string_view value) {
  const int valueCol = col_ + static_cast<int>(label_.size());
  if (!valid_ || console.RowVersion(row_) != version_) {
    console.FastWrite(col_, row_, label_, fg_, bg_);
    console.FastWrite(valueCol, row_, value, fg_, bg_);
    shown_.assign(value);
  } else {
    const size_t common = std::min(value.size(), shown_.size());
    size_t first = 0;
    while (first < common && value[first] == shown_[first]) ++first;
    if (first == value.size()) return;
    size_t last = value.size();
    if (last <= shown_.size()) {
      while (last > first && value[last - 1] == shown_[last - 1]) --last;
    }
    const std::string_view changed = value.substr(first, last - first);
    console.FastWrite(valueCol + static_cast<int>(first), row_, changed, fg_, bg_);
    // A shorter value leaves the cells after it as they were, as FastWrite does.
    if (shown_.size() < last) shown_.resize(last);
    shown_.replace(first, changed.size(), changed);
  }
  valid_ = true;
  version_ = console.RowVersion(row_);
}

}  // namespace vnt
