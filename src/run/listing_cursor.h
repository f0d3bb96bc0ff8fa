#pragma once
// The place of the line loop in a DIR listing: the current line, the next one, and the
// continuation lines of an entry. The loop and the actions move it alike.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/shared_text_file.h"
#include "run/listing_lines.h"

namespace vnt {

/// The longest line kept; the rest of a longer line is skipped.
inline constexpr size_t kListingLineCapacity = 100;

class ListingCursor {
 public:
  explicit ListingCursor(SharedTextFile& input) : input_(input) {}

  /// The current line, at most kListingLineCapacity characters: what is judged and
  /// reported; empty past the end. Good until the cursor moves.
  std::string_view Line() const {
    const std::string_view whole = input_.LastLine();
    return whole.substr(0, std::min(whole.size(), kListingLineCapacity));
  }
  /// The same line as read, uncut: what is copied.
  std::string_view WholeLine() const { return input_.LastLine(); }
  /// True when no line is left to read.
  bool AtEnd() { return input_.AtEnd(); }
  /// Reads the next line; past the end of the listing it is empty.
  void Advance() {
    if (input_.AtEnd()) {
      input_.ForgetLine();
    } else {
      input_.ReadLineView();
    }
  }
  /// Reads the lines after the current one and hands each continuation line to handle;
  /// stops on the first line that is not one (the empty line past the end included).
  template <typename Handle>
  void TakeContinuationLines(Handle handle) {
    Advance();
    while (IsContinuationLine(Line())) {
      if (kept_ != nullptr) [[unlikely]] kept_->emplace_back(WholeLine());
      handle(Line());
      Advance();
    }
  }
  /// Forgets the current line, for a listing opened anew.
  void Reset() { input_.ForgetLine(); }
  /// While lines is given, the continuation lines TakeContinuationLines passes over are
  /// also added to it, whole; null stops it.
  void KeepLinesIn(std::vector<std::string>* lines) { kept_ = lines; }

 private:
  SharedTextFile& input_;
  std::vector<std::string>* kept_ = nullptr;
};

}  // namespace vnt
