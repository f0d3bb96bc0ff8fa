#include "driver/command_line.h"

#include "driver/screens.h"

namespace vnt {

SwitchReading ReadSwitches(const std::vector<std::string>& args) {
  SwitchReading reading;
  RunOptions& o = reading.options;
  const struct {
    std::string_view word;
    bool* flag;
  } switches[] = {
      {"/REPORT", &o.report}, {"/PRINT", &o.print},     {"/REMOVE", &o.remove},
      {"/MOVE", &o.move},     {"/TRUNC", &o.trunc},     {"/CONF", &o.conf},
      {"/NOCONF", &o.noConf}, {"/APPDESC", &o.appDesc}, {"/RESTSCR", &o.restScr},
      {"/TEST", &o.test},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string word = UpperCase(args[i]);
    if (word == "/?" || word == "/HELP" || word == "--HELP") {
      reading.helpAsked = true;
      break;
    }
    if (word == "--VERSION") {
      reading.versionAsked = true;
      break;
    }
    bool known = false;
    for (const auto& s : switches) {
      if (word == s.word) known = *s.flag = true;
    }
    // Batch files may carry extra words; each is named so that a typo is seen.
    if (!known && i > 0) reading.unknown.push_back(args[i]);
  }
  if (o.print) o.report = true;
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
