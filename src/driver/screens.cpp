#include "driver/screens.h"

#include <random>

#include "driver/command_line.h"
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
  run.progress.Notice(NoticeKind::kAborted, AbortedLine());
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

const std::vector<std::string>& HelpSwitchTable() {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> rows;
    // A row: the word in 8 columns, then the text between two bars, 79 columns in all.
    auto add = [&rows](std::string_view word, std::string_view text) {
      std::string row(word);
      row.resize(8, ' ');
      row += "\xB3 ";
      row += text;
      row.resize(78, ' ');
      rows.push_back(row + "\xB3");
    };
    for (const Switch& s : Switches()) {
      const size_t cut = s.help.find('\n');
      add(s.word, s.help.substr(0, cut));
      if (cut != std::string_view::npos) add("", s.help.substr(cut + 1));
    }
    add("/? /HELP", "This screen.");
    return rows;
  }();
  return table;
}

void ShowHelp(Run& run, int exitCode) {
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
  for (const std::string& line : HelpSwitchTable()) c.WriteLine(line);
  HaltRun(exitCode);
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
  setting(kRequiredAgeRow, RequiredAgeText(run.settings.numDays));
  setting(21, "Config File Name  : " + ShortName(UpperCase(configName)));
  setting(20, "Report File       : " + ShortName(UpperCase(run.settings.reportFile)));
}

std::string RequiredAgeText(int days) {
  return Cut("Required file age : " + IntText(days) + " day(s)", kRightStatusBox.width - 2);
}

void ShowTitleBar(Run& run) {
  // Centred on 80 columns, 79 characters is the most that keeps both brackets on row 1.
  const std::string title = Cut(run.settings.titleText, kScreenColumns - 1 - 8);
  run.windows.WriteCentred(1, 1, 80, "[ \xED " + title + " \xED ]", MakeAttr(15, 4));
}

}  // namespace vnt
