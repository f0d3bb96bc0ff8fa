#pragma once
// The screens Run control draws itself: the title screen, the help screen, the status
// panel, and the title bar over the progress window.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

namespace vnt {

/// Waits ms milliseconds when somebody watches the screen; a headless run goes on at once.
void WatchedWait(Run& run, int32_t ms);

/// The title screen and its colour animation; ESC ends the run with exit code 1.
void ShowTitleScreen(Run& run);
/// The help screen, written at the cursor; ends the run with exitCode.
[[noreturn]] void ShowHelp(Run& run, int exitCode);
/// The two status boxes under the progress window, the right one with the run's settings.
void ShowStatusPanel(Run& run);
/// The status panel's line of the age entries are judged against.
std::string RequiredAgeText(int days);
/// "[ φ " + titleText + " φ ]" centred on row 1 in white on red.
void ShowTitleBar(Run& run);

/// The lines of the help screen's switch table, 79 characters each: the switches'
/// rows, then the help's own.
const std::vector<std::string>& HelpSwitchTable();

}  // namespace vnt
