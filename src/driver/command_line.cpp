/*
 * Turns the words of the command line into run options by means of one table of switches, which
 * also holds their help texts. ReadSwitches only reads and reports what it found; ReadCommandLine
 * acts on that, showing help, saving the screen or refusing switches that conflict.
 */
#include "driver/command_line.h"

#include <algorithm>

#include "driver/screens.h"
#include "run/exit_codes.h"

namespace vnt {
namespace {


// A row ties a word to its member of RunOptions, so the reading loop needs no change for a new
// switch. The closing true marks switches that exclude one another.
constexpr Switch kSwitches[] = {
    {"/REPORT", &RunOptions::report, "Causes a report file to be generated or printed."},
    {"/PRINT", &RunOptions::print, "Causes a report file to be printed on PRN."},
    {"/REMOVE", &RunOptions::remove,
     "Causes the Expired file to be deleted, and the DIRxx Entry removed.", true},
    {"/MOVE", &RunOptions::move,
     "Causes the Expired file to be moved to your Off-Line Directory, and\n"
     "your DIRxx entry to contain the words \"OFF-LINE\" in the date field.",
     true},
    {"/TRUNC", &RunOptions::trunc,
     "Causes the Expired file to be set to Zero Bytes and the DIR entry\n"
     "will have the word \"DELETED\" in the date Field.",
     true},
    {"/CONF", &RunOptions::conf, "Only Conferences are processed, bypassing the Main Board."},
    {"/NOCONF", &RunOptions::noConf,
     "Processes ONLY the MAINBOARD files, and leaves your conferences."},
    {"/APPDESC", &RunOptions::appDesc, "With /MOVE, adds the REASON text under each moved entry."},
    {"/RESTSCR", &RunOptions::restScr,
     "Causes the screen present before execution to be restored after run."},
    {"/TEST", &RunOptions::test, "Shows what would be done; changes nothing but the report file."},
    {"/UNDO", &RunOptions::undo,
     "Puts back the files and entries that the last run moved off-line.", true},
};

}  // namespace

std::span<const Switch> Switches() { return kSwitches; }

SwitchReading ReadSwitches(const std::vector<std::string>& args) {
  SwitchReading reading;
  RunOptions& o = reading.options;
  // Index 0 is compared like the rest, but counts neither as a switch given nor as an unknown
  // word.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string word = UpperCase(args[i]);
    if (word == "/?" || word == "/HELP" || word == "--HELP") {
      reading.helpAsked = true;
      reading.longHelp = word == "--HELP";
      break;
    }
    if (word == "--VERSION") {
      reading.versionAsked = true;
      break;
    }
    bool known = false;
    for (const Switch& s : kSwitches) {
      if (word == s.word) known = o.*s.option = true;
    }
    if (i > 0) {
      reading.anySwitch = reading.anySwitch || known;
      // Batch files may carry extra words; each is named so that a typo is seen.
      if (!known) reading.unknown.push_back(args[i]);
    }
  }
  // /PRINT alone also sets report.
  if (o.print) o.report = true;
  for (const Switch& s : kSwitches) {
    if (s.changesFiles && o.*s.option) reading.conflicting.push_back(s.word);
  }
  // One such switch is no conflict: /MOVE alone leaves a list of one, which is emptied, so callers
  // need only test for an empty list.
  if (reading.conflicting.size() < 2) {
    reading.conflicting.clear();
  } else {
    // Sorted by name, so /UNDO /MOVE and /MOVE /UNDO give the same message.
    std::sort(reading.conflicting.begin(), reading.conflicting.end());
  }
  return reading;
}

void ReadCommandLine(Run& run) {
  const SwitchReading reading = ReadSwitches(run.args);
  run.options = reading.options;
  if (reading.helpAsked) ShowHelp(run, reading.longHelp ? kExitNormal : kExitFailure);
  // Has to come before ClearScreen below, or the blank screen would be what is saved.
  if (run.options.restScr) run.console.SaveScreen(run.savedScreen);
  // A line with only a mistyped switch, such as /MOV, also ends up here: the word is named above
  // the help.
  if (run.args.size() < 2 || !reading.anySwitch) {
    run.console.ClearScreen();
    for (const std::string& word : reading.unknown) {
      run.progress.Notice(NoticeKind::kFailure, "Unknown switch ignored: " + Utf8ToCp437(word));
    }
    ShowHelp(run, kExitFailure);
  }
  if (!reading.conflicting.empty()) {
    std::string line = "\aConflicting switches:";
    for (std::string_view word : reading.conflicting) line += " " + std::string(word);
    run.progress.Notice(NoticeKind::kRefused, line);
    run.progress.Halting();
    HaltRun(kExitFailure);
  }
}

}  // namespace vnt
