#pragma once
// The run's own configuration file: one keyword and its value a line, ";" comments.

#include <string>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// A configuration line taken apart: the keyword upper-cased, the value as written.
struct ConfigLine {
  std::string keyword;  ///< empty for a blank or comment line
  std::string value;
};

/// Cuts the comment, trims, and splits at the first blank (a tab does not separate).
ConfigLine SplitConfigLine(std::string_view line);

/// The search pattern of a DLFILE directory: one trailing "\" dropped, "\*.*" added.
std::string DownloadSearchPattern(std::string_view path);

/// Reads the configuration file named by the first argument into run.settings, the
/// CONFS names and the download file list; opens the progress window, creates the
/// report when one is asked for and loads the exclude list. Ends the run on failure.
void LoadConfiguration(Run& run);

}  // namespace vnt
