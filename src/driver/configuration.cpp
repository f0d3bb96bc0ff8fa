#include "driver/configuration.h"

#include <optional>
#include <utility>

#include "actions/report.h"
#include "driver/command_line.h"
#include "driver/preflight.h"
#include "driver/screen_layout.h"
#include "run/exclude_list.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {
namespace {

constexpr size_t kLineWidth = 100;
// The keyword list of a refusal is wrapped to the width of the lines around it.
constexpr size_t kKeywordListWidth = 57;

// The configuration file being read: the line a refusal points at, and the count of
// files found over all DLFILE lines.
struct Reading {
  Run& run;
  std::string where;  // the file's name and the line's number, for the run's log
  int32_t found = 0;

  // The bell and the refused value in blinking light red, before any file is touched.
  [[noreturn]] void RejectValue(std::string_view keyword, const std::string& value) {
    run.progress.Notice(NoticeKind::kRefused,
                        "\aInvalid " + std::string(keyword) + " value: " + value, where);
    run.progress.Halting();
    HaltRun(kExitFailure);
  }
};

// NUMDAYS and PIPE: the value's digits as one number ("30 days" is 30, "1,000" is 1000).
// A value without a digit, or one too big for the 16-bit field, is refused: read as 0 or
// wrapped it would judge every file expired.
// The same goes for MINDAYS and the age of an AREADAYS line.
std::optional<int16_t> DigitsNumber(std::string_view value) {
  std::string digits;
  bool anyDigit = false;
  for (char ch : value) {
    if (ch < '0' || ch > '9') continue;
    anyDigit = true;
    if (!(digits.empty() && ch == '0')) digits += ch;
  }
  if (!anyDigit || digits.size() > 5 || (digits.size() == 5 && digits > "32767")) {
    return std::nullopt;
  }
  return static_cast<int16_t>(DigitsValue(value));
}

int16_t SettingNumber(Reading& r, std::string_view keyword, const std::string& value) {
  const std::optional<int16_t> number = DigitsNumber(value);
  if (!number) r.RejectValue(keyword, value);
  return *number;
}

// AREADAYS <area> <days>: the area taken as the exclude file takes a name (upper case, at
// most 60 characters), the days as NUMDAYS.
void SetAreaDays(Reading& r, const std::string& value) {
  const size_t blank = value.find(' ');
  if (blank == std::string::npos) r.RejectValue("AREADAYS", value);
  const std::optional<int16_t> days = DigitsNumber(std::string_view(value).substr(blank + 1));
  if (!days) r.RejectValue("AREADAYS", value);
  r.run.settings.areaAges.Set(Cut(UpperCase(value.substr(0, blank)), 60), *days);
}

// KEEPFREE: bytes, or a number of K, M or G (powers of 1024; "KB", "KiB" and the like
// are read as the letter alone). Anything else, or more than a file system could hold,
// is refused: a target read wrong would lower the age of every area.
void SetKeepFree(Reading& r, const std::string& value) {
  size_t end = 0;
  uint64_t number = 0;
  for (; end < value.size() && value[end] >= '0' && value[end] <= '9'; ++end) {
    // A number whose next digit would take it past 2^62 bytes is too big in any unit.
    if (number > (uint64_t{1} << 62) / 10) r.RejectValue("KEEPFREE", value);
    number = number * 10 + static_cast<uint64_t>(value[end] - '0');
  }
  std::string unit = UpperCase(value.substr(end));
  TrimBlanks(unit);
  int shift = -1;
  if (unit.empty() || unit == "B") shift = 0;
  for (const auto& [letter, bits] : {std::pair{'K', 10}, std::pair{'M', 20}, std::pair{'G', 30}}) {
    const std::string l(1, letter);
    if (unit == l || unit == l + "B" || unit == l + "IB") shift = bits;
  }
  if (end == 0 || shift < 0 || number > (uint64_t{1} << (62 - shift))) {
    r.RejectValue("KEEPFREE", value);
  }
  r.run.settings.keepFree = static_cast<int64_t>(number << shift);
}

// The running count of files found over all DLFILE lines is told once a directory adds
// to it.
void ScanDownloadDirectory(Reading& r, const std::string& path) {
  Run& run = r.run;
  run.progress.Notice(NoticeKind::kScanningFiles, UpperCase(path));
  std::vector<std::string> names;
  if (run.fs.Find(DownloadSearchPattern(path), kAttrReadOnly | kAttrArchive, names) != 0) return;
  for (const std::string& name : names) run.downloadFiles.insert(Cut(name, 12));
  if (names.empty()) return;
  r.found += static_cast<int32_t>(names.size());
  run.progress.Notice(NoticeKind::kFilesFound, IntText(r.found));
}

struct Keyword {
  std::string_view name;
  bool takesValue;  // a line with the keyword alone is refused
  void (*apply)(Reading& r, const std::string& value);
};

// In the order in which a refusal lists them. Every keyword is compared whole, so the
// order decides nothing else.
constexpr Keyword kKeywords[] = {
    {"PCB", true, [](Reading& r, const std::string& v) { r.run.settings.pcbFile = Cut(v, 40); }},
    {"CALLERLOG", false, [](Reading& r, const std::string&) { r.run.settings.callerLog = true; }},
    {"NUMDAYS", true,
     [](Reading& r, const std::string& v) {
       r.run.settings.numDays = SettingNumber(r, "NUMDAYS", v);
     }},
    {"DLFILE", true, ScanDownloadDirectory},
    {"CONFS", true,
     [](Reading& r, const std::string& v) { r.run.table.confNames.push_back(Cut(v, 40)); }},
    // A listing is only ever backed up or replaced by these two values; anything else
    // would leave the rewrite without a rule, so the run stops before touching a file.
    {"BAKS", true,
     [](Reading& r, const std::string& v) {
       r.run.settings.baks = Cut(UpperCase(v), 3);
       if (r.run.settings.baks != "YES" && r.run.settings.baks != "NO") r.RejectValue("BAKS", v);
     }},
    {"PIPE", true,
     [](Reading& r, const std::string& v) { r.run.settings.pipe = SettingNumber(r, "PIPE", v); }},
    {"REPORTFILE", true,
     [](Reading& r, const std::string& v) { r.run.settings.reportFile = Cut(v, 100); }},
    // REASON alone is a reason of its own: none, so a move adds no reason line.
    {"REASON", false, [](Reading& r, const std::string& v) { r.run.settings.reason = Cut(v, 40); }},
    {"EXCLUDE", true,
     [](Reading& r, const std::string& v) { r.run.settings.excludeFile = Cut(v, 60); }},
    {"OFFLINE_DIR", true,
     [](Reading& r, const std::string& v) { r.run.settings.offlineDir = Cut(UpperCase(v), 60); }},
    {"PRINT", false, [](Reading& r, const std::string&) { r.run.options.print = true; }},
    {"RECORD", true,
     [](Reading& r, const std::string& v) { r.run.settings.recordFile = Cut(v, 100); }},
    {"AREADAYS", true, SetAreaDays},
    {"KEEPFREE", true, SetKeepFree},
    {"MINDAYS", true,
     [](Reading& r, const std::string& v) {
       r.run.settings.minDays = SettingNumber(r, "MINDAYS", v);
     }},
};

[[noreturn]] void RejectKeyword(Reading& r, const ConfigLine& line) {
  Progress& p = r.run.progress;
  p.Notice(NoticeKind::kKeywordRefused,
           "\aInvalid config keyword: " + line.keyword + " " + line.value, r.where);
  p.Notice(NoticeKind::kGuidance, "");
  p.Notice(NoticeKind::kGuidance, "Each Config line must start with one of these Keywords: ");
  std::string list;
  for (const Keyword& k : kKeywords) {
    const bool last = &k == std::end(kKeywords) - 1;
    const std::string item = std::string(k.name) + (last ? "." : ",");
    if (!list.empty() && list.size() + 1 + item.size() > kKeywordListWidth) {
      p.Notice(NoticeKind::kGuidance, list);
      list.clear();
    }
    list += (list.empty() ? "" : " ") + item;
  }
  p.Notice(NoticeKind::kGuidance, list);
  p.Notice(NoticeKind::kGuidance, "Please correct, and run again.");
  p.Halting();
  HaltRun(kExitFailure);
}

void ApplyLine(Reading& r, const ConfigLine& line) {
  for (const Keyword& k : kKeywords) {
    if (line.keyword != k.name) continue;
    // A value left out would be read as an empty name: the root directory scanned as a
    // download area, the report created under no name, the exclude list dropped.
    if (k.takesValue && line.value.empty()) r.RejectValue(k.name, line.value);
    k.apply(r, line.value);
    return;
  }
  RejectKeyword(r, line);
}

// One run at a time on a board: a second run, from cron or a person, would rewrite the
// listings under the first and delete its copies. Nothing but the configuration has
// been read yet; a PCBOARD.DAT that cannot be opened is reported where it is read.
void HoldTheBoard(Run& run) {
  const std::string name = SharedFile::PreparedName(run.settings.pcbFile);
  if (name.empty() || run.fs.HoldRunLock(name) != kLockViolation) return;
  run.progress.Notice(NoticeKind::kBoardHeld, "Another run holds the board, stopped: " + name);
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
  RunSettings& s = run.settings;
  s.configFile = Cut(run.args.empty() ? std::string_view() : run.args.front(), 40);
  run.downloadFiles.clear();
  run.table.confNames.clear();
  run.table.confAreas.clear();

  run.progress.Loading(LoadStage::kConfiguration);
  for (const std::string& arg : ReadSwitches(run.args).unknown) {
    run.progress.Notice(NoticeKind::kFailure, "Unknown switch ignored: " + Utf8ToCp437(arg));
  }

  if (!run.files.FileExists(s.configFile)) {
    run.progress.Notice(NoticeKind::kRefused, "\aCan't find file " + s.configFile);
    HaltRun(kExitFailure);
  }
  SharedTextFile config(run.files);
  config.AssignShared(s.configFile);
  if (const uint16_t result = config.OpenRead(); result != 0) {
    HaltOnFailedOpen(run, result, s.configFile, kExitFailure);
  }
  Reading reading{run, {}, 0};
  for (int number = 1; !config.AtEnd(); ++number) {
    const ConfigLine line = SplitConfigLine(config.ReadLine(kLineWidth));
    if (line.keyword.empty()) continue;
    reading.where = s.configFile + ":" + std::to_string(number);
    ApplyLine(reading, line);
  }
  config.Close();
  HoldTheBoard(run);

  // The exclude list comes first: a run that stops for the want of it leaves even the
  // report file as it was.
  if (!s.excludeFile.empty()) LoadExcludeList(run);
  if (run.options.report) {
    if (run.options.print) s.reportFile = "PRN";
    // A run that changes the board starts its report once it has checked what it needs.
    if (!ChangesTheBoard(run.options)) StartReport(run);
  }
}

}  // namespace vnt
