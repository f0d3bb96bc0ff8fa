#include "driver/command_line.h"

#include "driver/screens.h"

namespace vnt {

SwitchReading ReadSwitches(const std::vector<std::string>& args) {
  SwitchReading reading;
  RunOptions& o = reading.options;
  for (const std::string& arg : args) {
    const std::string word = UpperCase(arg);
    if (word == "/?" || word == "/HELP") {
      reading.helpAsked = true;
      break;
    }
    if (word == "/REPORT") o.report = true;
    if (word == "/PRINT") o.print = o.report = true;
    if (word == "/REMOVE") o.remove = true;
    if (word == "/MOVE") o.move = true;
    if (word == "/TRUNC") o.trunc = true;
    if (word == "/CONF") o.conf = true;
    if (word == "/NOCONF") o.noConf = true;
    if (word == "/APPDESC") o.appDesc = true;
    if (word == "/RESTSCR") o.restScr = true;
    if (word == "/TEST") o.test = true;
  }
  return reading;
}

void ReadCommandLine(Run& run) {
  const SwitchReading reading = ReadSwitches(run.args);
  run.options = reading.options;
  if (reading.helpAsked) ShowHelp(run);
  if (run.options.restScr) run.console.SaveScreen(run.savedScreen);
  if (run.args.size() < 2) {
    run.console.ClearScreen();
    ShowHelp(run);
  }
}

}  // namespace vnt
