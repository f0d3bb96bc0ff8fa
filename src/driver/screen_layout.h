#pragma once
// Where the operator screens stand: the windows, the status boxes and the fixed rows
// of the progress screen, with their colours.

#include "console/colour.h"
#include "console/windows.h"

namespace vnt {

/// The title screen's window, with its colour animation.
inline constexpr WindowSpec kTitleWindow{3, 10, 10, 60, kLightCyan, kYellow, 5, kLightGray, 6, true};
/// The progress window, open from the configuration file to the end of the run.
inline constexpr WindowSpec kProgressWindow{3, 10, 13, 60, kLightGreen, kYellow, 5, kLightGray, 6,
                                            true};
/// The small window in which a listing is closed, backed up and rewritten.
inline constexpr WindowSpec kClosingWindow{12, 13, 11, 54, kYellow, kLightGreen, 5, kLightGray, 0,
                                           true};
/// The two status boxes under the progress window.
inline constexpr WindowSpec kLeftStatusBox{18, 3, 5, 37, kYellow, kLightBlue, 2, kCyan, 0, false};
inline constexpr WindowSpec kRightStatusBox{18, 41, 5, 37, kYellow, kLightBlue, 2, kCyan, 0, false};

/// The progress log: each message is written on this row, then the window scrolls.
inline constexpr int kLogColumn = 12;
inline constexpr int kLogRow = 14;
/// The area line over the log.
inline constexpr int kAreaColumn = 11;
inline constexpr int kAreaRow = 15;
inline constexpr int kAreaWidth = 58;
/// The left status box's three counters.
inline constexpr int kCounterColumn = 4;
inline constexpr int kEntryCounterRow = 19;
inline constexpr int kEntryCounterWidth = 31;
inline constexpr int kExpiredCounterRow = 20;
inline constexpr int kExpiredCounterWidth = 27;
inline constexpr int kDateRow = 21;
/// The right status box's settings; the age entries are judged against on its first row.
inline constexpr int kSettingsColumn = 42;
inline constexpr int kRequiredAgeRow = 19;

}  // namespace vnt
