#include "driver/configuration.h"

#include "actions/report.h"
#include "driver/command_line.h"
#include "driver/screen_layout.h"
#include "run/exclude_list.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {
namespace {

constexpr size_t kLineWidth = 100;
constexpr int kBlinkingLightRed = 12 + 16;

// The bell and the refused value in blinking light red, before any file is touched.
[[noreturn]] void RejectValue(Run& run, std::string_view keyword, const std::string& value) {
  Console& c = run.console;
  c.SetTextColor(kBlinkingLightRed);
  run.progress.Failure("\aInvalid " + std::string(keyword) + " value: " + value);
  c.ShowCursor();
  HaltRun(kExitFailure);
}

// NUMDAYS and PIPE: the value's digits as one number ("30 days" is 30, "1,000" is 1000).
// A value without a digit, or one too big for the 16-bit field, is refused: read as 0 or
// wrapped it would judge every file expired.
int16_t SettingNumber(Run& run, std::string_view keyword, const std::string& value) {
  std::string digits;
  bool anyDigit = false;
  for (char ch : value) {
    if (ch < '0' || ch > '9') continue;
    anyDigit = true;
    if (!(digits.empty() && ch == '0')) digits += ch;
  }
  if (!anyDigit || digits.size() > 5 || (digits.size() == 5 && digits > "32767")) {
    RejectValue(run, keyword, value);
  }
  return static_cast<int16_t>(DigitsValue(value));
}

// The running count of files found over all DLFILE lines, on window line 2. It is put
// straight into screen memory, cursor after it as if written there, so that a headless
// run's transcript does not get one line per file found.
void ShowFoundCount(Console& c, int32_t found) {
  const std::string count = IntText(found);
  const int col = c.WindowLeft();
  const int row = c.WindowTop() + 1;
  c.FastWrite(col, row, " Found (", 14, 0);
  c.FastWrite(col + 8, row, count, 12, 0);
  c.FastWrite(col + 8 + static_cast<int>(count.size()), row, ") Files.", 14, 0);
  c.MoveCursor(17 + static_cast<int>(count.size()), 2);
  c.SetTextColor(14);
  c.ClearToEndOfLine();
}

void ScanDownloadDirectory(Run& run, const std::string& path, int32_t& found) {
  Console& c = run.console;
  c.HideCursor();
  c.MoveCursor(1, 3);
  c.SetTextColor(13);
  c.SetTextBackground(0);
  c.Write(" Scanning " + UpperCase(path));
  c.ClearToEndOfLine();
  std::vector<std::string> names;
  if (run.fs.Find(DownloadSearchPattern(path), kAttrReadOnly | kAttrArchive, names) != 0) return;
  for (const std::string& name : names) {
    run.downloadFiles.insert(Cut(name, 12));
    ++found;
    ShowFoundCount(c, found);
  }
}

[[noreturn]] void RejectKeyword(Run& run, const ConfigLine& line) {
  Console& c = run.console;
  run.progress.Failure("\aInvalid config keyword: " + line.keyword + " " + line.value);
  c.WriteLine("");
  c.WriteLine("Each Config line must start with one of these Keywords: ");
  c.WriteLine("PCB, CALLERLOG, NUMDAYS, DLFILE, CONFS, BAKS, PIPE,");
  c.WriteLine("REPORTFILE, REASON, EXCLUDE, OFFLINE_DIR, PRINT.");
  c.WriteLine("Please correct, and run again.");
  c.ShowCursor();
  HaltRun(kExitFailure);
}

// A listing is only ever backed up or replaced by these two values; anything else
// would leave the rewrite without a rule, so the run stops before touching a file.
void CheckBaks(Run& run, const std::string& value) {
  if (run.settings.baks == "YES" || run.settings.baks == "NO") return;
  RejectValue(run, "BAKS", value);
}

void ApplyLine(Run& run, const ConfigLine& line, int32_t& found) {
  const std::string& k = line.keyword;
  const std::string& v = line.value;
  RunSettings& s = run.settings;
  if (k == "DLFILE") {
    ScanDownloadDirectory(run, v, found);
  } else if (k == "CONFS") {
    run.table.confNames.push_back(Cut(v, 40));
  } else if (k == "PCB") {
    s.pcbFile = Cut(v, 40);
  } else if (k == "CALLERLOG") {
    s.callerLog = true;
  } else if (k == "NUMDAYS") {
    s.numDays = SettingNumber(run, k, v);
  } else if (k == "REPORTFILE") {
    s.reportFile = Cut(v, 100);
  } else if (k == "REASON") {
    s.reason = Cut(v, 40);
  } else if (k == "EXCLUDE") {
    s.excludeFile = Cut(v, 60);
  } else if (k == "OFFLINE_DIR") {
    s.offlineDir = Cut(UpperCase(v), 60);
  } else if (k == "PIPE") {
    s.pipe = SettingNumber(run, k, v);
  } else if (k == "BAKS") {
    s.baks = Cut(UpperCase(v), 3);
    CheckBaks(run, v);
  } else if (k == "PRINT") {
    run.options.print = true;
  } else {
    RejectKeyword(run, line);
  }
}

// One run at a time on a board: a second run, from cron or a person, would rewrite the
// listings under the first and delete its copies. Nothing but the configuration has
// been read yet; a PCBOARD.DAT that cannot be opened is reported where it is read.
void HoldTheBoard(Run& run) {
  const std::string name = SharedFile::PreparedName(run.settings.pcbFile);
  if (name.empty() || run.fs.HoldRunLock(name) != kLockViolation) return;
  run.progress.BoardHeldElsewhere(name);
  run.progress.Halting();
  HaltRun(kExitFailure);
}

}  // namespace

ConfigLine SplitConfigLine(std::string_view text) {
  std::string line(Cut(text, kLineWidth));
  if (const size_t semi = line.find(';'); semi != std::string::npos) line.resize(semi);
  TrimBlanks(line);
  ConfigLine result;
  if (const size_t blank = line.find(' '); blank != std::string::npos) {
    result.keyword = line.substr(0, blank);
    result.value = line.substr(blank + 1);
    TrimBlanks(result.keyword);
    TrimBlanks(result.value);
  } else {
    result.keyword = line;
  }
  UpperCaseInPlace(result.keyword);
  return result;
}

std::string DownloadSearchPattern(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path) + "\\*.*";
}

void LoadConfiguration(Run& run) {
  Console& c = run.console;
  RunSettings& s = run.settings;
  s.configFile = Cut(run.args.empty() ? std::string_view() : run.args.front(), 40);
  run.downloadFiles.clear();
  run.table.confNames.clear();
  run.table.confAreas.clear();
  int32_t found = 0;

  run.windows.OpenWindow(kProgressWindow);
  run.windows.WindowTitle(2, MakeAttr(11, 13), "[ \xED  Loading Configuration File  \xED ]");
  c.WriteLine(" Loading Config File Commands......");
  for (const std::string& arg : ReadSwitches(run.args).unknown) {
    run.progress.Failure("Unknown switch ignored: " + Utf8ToCp437(arg));
  }

  if (!run.files.FileExists(s.configFile)) {
    c.SetTextColor(kBlinkingLightRed);
    run.progress.Failure("\aCan't find file " + s.configFile);
    HaltRun(kExitFailure);
  }
  SharedTextFile config(run.files);
  config.AssignShared(s.configFile);
  if (const uint16_t result = config.OpenRead(); result != 0) {
    HaltOnFailedOpen(run, result, s.configFile, kExitFailure);
  }
  while (!config.AtEnd()) {
    const ConfigLine line = SplitConfigLine(config.ReadLine(kLineWidth));
    if (!line.keyword.empty()) ApplyLine(run, line, found);
  }
  config.Close();
  HoldTheBoard(run);

  // The exclude list comes first: a run that stops for the want of it leaves even the
  // report file as it was.
  if (!s.excludeFile.empty()) LoadExcludeList(run);
  if (run.options.report) {
    if (run.options.print) s.reportFile = "PRN";
    StartReport(run);
  }
}

}  // namespace vnt
