/*
 * Replays terminal output into a grid of character and attribute cells. Feed collects bytes in
 * pending_ until they make up a control character, an escape sequence or a UTF-8 character, then
 * hands them to Control, Csi or Print, so input may be cut at any byte. These share the cursor,
 * the pending wrap and the current attribute, which Sgr changes and which later printing, erasing
 * and scrolling use. Input that is not understood goes to errors_ and replay continues.
 */
#include "support/vt_screen.h"

#include <cstdlib>

namespace vnt::test {
namespace {

// ANSI colour order to PC colour order.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An empty parameter counts as 0, and even empty text gives one element: "" gives {0} and "5;"
// gives {5, 0}. Csi relies on this when it reads p[0] unchecked.
std::vector<int> Params(std::string_view text) {
  std::vector<int> out;
  std::string current;
  for (char ch : text) {
    if (ch == ';') {
      out.push_back(current.empty() ? 0 : std::atoi(current.c_str()));
      current.clear();
    } else {
      current += ch;
    }
  }
  out.push_back(current.empty() ? 0 : std::atoi(current.c_str()));
  return out;
}

size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 4;
}

}  // namespace

VtScreen::VtScreen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows), Cell{' ', 7}) {}

ScreenBuffer VtScreen::Screen() const {
  ScreenBuffer screen;
  for (int row = 1; row <= kScreenRows && row <= rows_; ++row) {
    for (int col = 1; col <= kScreenColumns && col <= columns_; ++col) {
      screen.At(col, row) = At(col, row);
    }
  }
  return screen;
}

std::string VtScreen::RowUtf8(int row) const {
  std::string text;
  for (int col = 1; col <= columns_; ++col) {
    text += Cp437ToUtf8(std::string(1, static_cast<char>(At(col, row).ch)));
  }
  return text;
}

void VtScreen::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    pending_ += ch;
    const auto lead = static_cast<unsigned char>(pending_[0]);
    if (lead == 0x1B) {
      if (pending_.size() == 1) continue;
      if (pending_[1] != '[') {
        errors_.push_back("unknown escape " + pending_);
        pending_.clear();
        continue;
      }
      const auto last = static_cast<unsigned char>(pending_.back());
      // The '[' is itself in the range of final bytes, so the size check keeps it from ending the
      // sequence. For ESC [ 2 J the size is 4, and substr(2, 1) leaves "2".
      if (pending_.size() > 2 && last >= 0x40 && last <= 0x7E) {
        Csi(std::string_view(pending_).substr(2, pending_.size() - 3), static_cast<char>(last));
        pending_.clear();
      }
      continue;
    }
    if (lead < 0x20) {
      Control(static_cast<char>(lead));
      pending_.clear();
      continue;
    }
    if (pending_.size() < Utf8Length(lead)) continue;
    const std::string byte = Utf8ToCp437(pending_);
    pending_.clear();
    Print(static_cast<unsigned char>(byte[0]));
  }
}

// Like xterm: writing the last column leaves the cursor there with a wrap pending;
// the next character wraps, scrolling at the bottom.
void VtScreen::Print(char32_t c) {
  if (wrapPending_) {
    wrapPending_ = false;
    column_ = 1;
    LineFeed();
  }
  cells_[(row_ - 1) * columns_ + column_ - 1] = Cell{static_cast<uint8_t>(c), attr_};
  if (column_ == columns_) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void VtScreen::LineFeed() {
  if (row_ < rows_) {
    ++row_;
    return;
  }
  // Dropping the first row's cells moves every other row up by one. The new bottom row takes the
  // current attribute, so a background colour in force fills it.
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.insert(cells_.end(), static_cast<size_t>(columns_), Cell{' ', attr_});
  ++scrolls_;
}

void VtScreen::Control(char ch) {
  if (ch == 7) {
    ++bells_;
  } else if (ch == '\r') {
    wrapPending_ = false;
    column_ = 1;
  } else if (ch == '\n') {
    // A line feed keeps the column; only CR goes back to column 1.
    wrapPending_ = false;
    LineFeed();
  } else {
    errors_.push_back("control character " + std::to_string(int(ch)));
  }
}

void VtScreen::Csi(std::string_view params, char final) {
  wrapPending_ = false;
  if (final == 'H') {
    const std::vector<int> p = Params(params);
    // The row comes first, and a missing or zero value means 1. Both are held within the screen:
    // "99;0" on 25 rows gives row 25, column 1.
    row_ = std::max(1, std::min(p[0] == 0 ? 1 : p[0], rows_));
    column_ = std::max(1, std::min(p.size() > 1 && p[1] != 0 ? p[1] : 1, columns_));
  } else if (final == 'J' && params == "2") {
    for (Cell& cell : cells_) cell = Cell{' ', attr_};
  } else if (final == 'm') {
    Sgr(params);
  } else if ((final == 'h' || final == 'l') && params == "?25") {
    cursorVisible_ = final == 'h';
  } else if ((final == 'h' || final == 'l') && params == "?1049") {
    // The alternate screen starts blank; leaving it brings back the main one.
    const bool enter = final == 'h';
    // Entering twice must not save again, or the alternate screen's cells would replace the main
    // ones in mainCells_.
    if (enter != alternate_) {
      if (enter) {
        mainCells_ = cells_;
        for (Cell& cell : cells_) cell = Cell{' ', 7};
      } else {
        cells_ = mainCells_;
      }
      alternate_ = enter;
    }
  } else if (final == 'q' && !params.empty() && params.back() == ' ') {
    // atoi stops at the space that ends params, so "2 " gives 2.
    cursorShape_ = std::atoi(std::string(params).c_str());
  } else {
    errors_.push_back("unknown sequence CSI " + std::string(params) + final);
  }
}

// Codes apply from left to right, each to the result of the one before: "0;5;31" takes attr_
// through 0x07 and 0x87 to 0x84. Empty params count as one 0, a reset.
void VtScreen::Sgr(std::string_view params) {
  for (int p : Params(params)) {
    if (p == 0) {
      attr_ = 0x07;
    } else if (p == 5) {
      attr_ |= 0x80;
    } else if (p == 25) {
      attr_ &= 0x7F;
    } else if (p >= 30 && p <= 37) {
      // The mask clears the bright bit along with the colour, so 31 after 91 turns 0x0C back into
      // 0x04.
      attr_ = static_cast<uint8_t>((attr_ & 0xF0) | kPcColour[p - 30]);
    } else if (p >= 90 && p <= 97) {
      attr_ = static_cast<uint8_t>((attr_ & 0xF0) | 8 | kPcColour[p - 90]);
    } else if (p >= 40 && p <= 47) {
      // 0x8F keeps the blink bit and the foreground: 44 turns 0x07 into 0x17.
      attr_ = static_cast<uint8_t>((attr_ & 0x8F) | (kPcColour[p - 40] << 4));
    } else {
      errors_.push_back("unknown SGR " + std::to_string(p));
    }
  }
}

}  // namespace vnt::test
