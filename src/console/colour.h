#pragma once
// The sixteen colours of the PC text screen; an attribute is background * 16 + foreground.

namespace vnt {

enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGray = 7,
  kDarkGray = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
  /// Added to a foreground colour, it makes the text blink.
  kBlink = 16,
};

}  // namespace vnt
