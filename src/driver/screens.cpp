#include "driver/screens.h"

#include <random>

#include "driver/screen_layout.h"
#include "platform/terminal.h"
#include "run/exit_codes.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {
namespace {

constexpr int kEsc = 27;
constexpr uint8_t kShadeChar = 0xB1;  // "▒"

// The title screen's own wording, after VersionText on row 25 and in its window.
constexpr const char* kTitleNotice = " - expired file maintenance for PCBoard file areas";
constexpr const char* kCreditLine = "Keeps DIR listings and download areas current";
constexpr const char* kKeyNotice = "Any key ends the show, ESC ends the run";

[[noreturn]] void AbortTitleScreen(Run& run) {
  run.progress.Aborted();
  HaltRun(kExitFailure);
}

// Up to 40 passes over the window's rows, each row a random colour on black; a key
// makes the pass in progress the last one, ESC ends the run.
void AnimateTitle(Run& run) {
  std::minstd_rand random(std::random_device{}());
  std::uniform_int_distribution<int> colour(0, 14);
  bool lastPass = false;
  for (int pass = 0; pass < 40 && !lastPass; ++pass) {
    for (int row = 4; row <= 11; ++row) {
      run.windows.SetAreaAttr(row, 11, 1, 58, static_cast<uint8_t>(colour(random)));
      WatchedWait(run, 10);
      if (run.console.KeyWaiting()) {
        if (run.console.ReadKey() == kEsc) AbortTitleScreen(run);
        lastPass = true;
      }
    }
  }
}

}  // namespace

void WatchedWait(Run& run, int32_t ms) {
  if (run.console.Out().Interactive()) run.console.Delay(ms);
}

const std::array<std::string_view, 12>& HelpSwitchTable() {
  static const std::array<std::string_view, 12> table = {
      "/REPORT \xB3 Causes a report file to be generated or printed.                    \xB3",
      "/PRINT  \xB3 Causes a report file to be printed on PRN.                          \xB3",
      "/REMOVE \xB3 Causes the Expired file to be deleted, and the DIRxx Entry removed. \xB3",
      "/MOVE   \xB3 Causes the Expired file to be moved to your Off-Line Directory, and \xB3",
      "        \xB3 your DIRxx entry to contain the words \"OFF-LINE\" in the date field. \xB3",
      "/TRUNC  \xB3 Causes the Expired file to be set to Zero Bytes and the DIR entry   \xB3",
      "        \xB3 will have the word \"DELETED\" in the date Field.                     \xB3",
      "/CONF   \xB3 Only Conferences are processed, bypassing the Main Board.           \xB3",
      "/NOCONF \xB3 Processes ONLY the MAINBOARD files, and leaves your conferences.    \xB3",
      "/RESTSCR\xB3 Causes the screen present before execution to be restored after run.\xB3",
      "/TEST   \xB3 Shows what would be done; changes nothing but the report file.      \xB3",
      "/? /HELP\xB3 This screen.                                                        \xB3",
  };
  return table;
}

void ShowHelp(Run& run) {
  Console& c = run.console;
  c.Beep(15);
  c.SetTextColor(14);
  if (run.args.empty()) {
    c.WriteLine("You have forgotten to provide a Configuration file name on the ");
    c.WriteLine("command line. Please retry.");
    c.WriteLine("");
  }
  c.SetTextColor(15);
  c.WriteLine("Valid command line switches are as follows and are placed in any");
  c.WriteLine("order *AFTER* your config file name.");
  c.SetTextColor(14);
  c.WriteLine("You MUST use at least one command line switch.");
  c.SetTextColor(10);
  c.WriteLine("");
  for (std::string_view line : HelpSwitchTable()) c.WriteLine(line);
  HaltRun(kExitFailure);
}

void ShowTitleScreen(Run& run) {
  Console& c = run.console;
  Windows& w = run.windows;
  c.SetTextBackground(7);
  c.ClearScreen();
  c.HideCursor();
  c.FillBox(1, 1, 78, 25, 11, 1, kShadeChar);
  c.SetTextColor(15);
  c.DrawBox(1, 1, 80, 25, 6);
  c.FillBox(2, 25, 78, 25, 15, 1, ' ');
  c.FastWrite(3, 25, std::string(VersionText) + kTitleNotice, 10, 1);
  w.OpenWindow(kTitleWindow);
  w.WriteCentredInWindow(1, "Vantrel");
  w.WriteCentredInWindow(3, "For PCBoard(tm)");
  w.WriteCentredInWindow(5, kCreditLine);
  WatchedWait(run, 1500);
  w.WriteCentredInWindow(7, kKeyNotice);
  AnimateTitle(run);
  w.CloseWindow();
  c.ShowCursor();
}

void ShowStatusPanel(Run& run) {
  Console& c = run.console;
  run.windows.DrawFrame(kLeftStatusBox);
  run.windows.DrawFrame(kRightStatusBox);
  const std::string configName = run.args.empty() ? std::string() : run.args.front();
  // A host path may be longer than the box: it is cut at the frame.
  auto setting = [&](int row, const std::string& text) {
    c.FastWrite(42, row, Cut(text, kRightStatusBox.width - 2), 14, 0);
  };
  setting(19, "Required file age : " + IntText(run.settings.numDays) + " day(s)");
  setting(21, "Config File Name  : " + ShortName(UpperCase(configName)));
  setting(20, "Report File       : " + ShortName(UpperCase(run.settings.reportFile)));
}

void ShowTitleBar(Run& run) {
  // Centred on 80 columns, 79 characters is the most that keeps both brackets on row 1.
  const std::string title = Cut(run.settings.titleText, kScreenColumns - 1 - 8);
  run.windows.WriteCentred(1, 1, 80, "[ \xED " + title + " \xED ]", MakeAttr(15, 4));
}

}  // namespace vnt
