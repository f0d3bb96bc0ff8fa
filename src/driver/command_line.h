#pragma once
// The command line: the configuration file name, then switches in any order.

#include <string>
#include <vector>

#include "run/run.h"

namespace vnt {

/// What the switches asked for, read as the driver reads them.
struct SwitchReading {
  RunOptions options;
  bool helpAsked = false;  ///< /?, /HELP or --help; the arguments after it were not looked at
  bool versionAsked = false;  ///< --version; the arguments after it were not looked at
  /// Arguments after the configuration file name that are no switch, as given.
  std::vector<std::string> unknown;
};

/// Upper-cases each argument and compares it whole with every switch; stops at /?, /HELP,
/// --help or --version.
SwitchReading ReadSwitches(const std::vector<std::string>& args);

/// Sets run.options from run.args, saves the screen for /RESTSCR, and shows the help
/// (ending the run with exit code 1) when it is asked for or the arguments are too few.
void ReadCommandLine(Run& run);

}  // namespace vnt
