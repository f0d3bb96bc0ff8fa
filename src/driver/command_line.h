#pragma once
// The command line: the configuration file name, then switches in any order.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/run.h"

namespace vnt {

/// A switch that sets an option of the run: its word, as typed (in any letter case) and as
/// the run's log names it, the option it sets, and its rows in the help's table.
struct Switch {
  std::string_view word;
  bool RunOptions::*option;
  std::string_view help;    ///< one row's text, or two parted by "\n"
  bool changesFiles = false;  ///< /REMOVE, /MOVE, /TRUNC, /UNDO: a run takes one of them at most
};

/// Every switch, in the order in which the log names them and the help lists them.
std::span<const Switch> Switches();

/// What the switches asked for, read as the driver reads them.
struct SwitchReading {
  RunOptions options;
  bool helpAsked = false;  ///< /?, /HELP or --help; the arguments after it were not looked at
  bool longHelp = false;   ///< it was --help, which ends the run with exit code 0
  bool versionAsked = false;  ///< --version; the arguments after it were not looked at
  bool anySwitch = false;  ///< an argument after the configuration file name is a switch
  /// Arguments after the configuration file name that are no switch, as given.
  std::vector<std::string> unknown;
  /// The switches that change files, when more than one is given; in the order of their
  /// words, so that the refusal reads the same however they were typed.
  std::vector<std::string_view> conflicting;

  /// The run ends before its title screen with no more than lines at the cursor.
  bool StopsAtOnce() const { return helpAsked || !conflicting.empty(); }
};

/// Upper-cases each argument and compares it whole with every switch; stops at /?, /HELP,
/// --help or --version.
SwitchReading ReadSwitches(const std::vector<std::string>& args);

/// Sets run.options from run.args and saves the screen for /RESTSCR. Shows the help when
/// it is asked for (ending the run with exit code 1, 0 for --help), or when the arguments
/// are too few or none after the configuration file name is a switch (exit code 1, after
/// the lines that name the words not understood). Refuses switches that change files in
/// different ways (exit code 1) before anything is read.
void ReadCommandLine(Run& run);

}  // namespace vnt
