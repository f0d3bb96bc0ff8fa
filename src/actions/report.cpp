#include "actions/report.h"

#include <charconv>
#include <string>

#include "actions/printer.h"
#include "fileio/run_error.h"
#include "util/dates.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {

namespace {

constexpr int kFrameInside = 76;
constexpr int kLastLineBeforeBreak = 50;
constexpr int16_t kLineAfterHeader = 9;
constexpr int16_t kLastFilledLine = 54;
constexpr size_t kReportBufferSize = 64 * 1024;

// Code page 437 line-drawing characters of the page header.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kHorizontal = '\xC4', kVertical = '\xB3';
constexpr char kTeeRight = '\xC3', kTeeLeft = '\xB4';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleTeeRight = '\xC6', kDoubleTeeLeft = '\xB5';
constexpr char kDoubleTeeDown = '\xD1', kDoubleTeeUp = '\xCF';
constexpr char kDoubleBottomLeft = '\xD4', kDoubleBottomRight = '\xBE';
constexpr char kFooterMark = '\xFE';
constexpr char kFormFeed = '\x0C';

std::string Rule(char left, char fill, char right) {
  return left + std::string(kFrameInside, fill) + right;
}

// The column rule under and over the column names: 12, 7, 10 and 44 wide.
std::string ColumnRule(char left, char tee, char right) {
  auto run = [](int n) { return std::string(n, kDoubleHorizontal); };
  return left + run(12) + tee + run(7) + tee + run(10) + tee + run(44) + right;
}

std::string FramedCentred(std::string_view text) {
  std::string line = kVertical + std::string(kFrameInside, ' ') + kVertical;
  Overlay(line, Centre(text, kFrameInside), 2);
  return line;
}

std::string ColumnNames() {
  std::string line = std::string(1, kVertical) + " File Name  " + kVertical + " Size  " +
                     kVertical + "   Date   " + kVertical + " File Description" +
                     std::string(11, ' ') + "@" + std::string(15, ' ') + kVertical;
  Overlay(line, VersionText, 62);
  return line;
}

std::string ReportName(const Run& run) { return SharedFile::PreparedName(run.report.Name()); }

// The report is written under this name beside its own.
std::string TemporaryName(const Run& run) { return ReportName(run) + ".$$$"; }

// The report written under its temporary name takes its own in one step: whatever stands
// at the name is replaced, never written through. It is done once, whatever its result.
int GiveReportItsName(Run& run) {
  const int code = run.fs.Replace(run.reportTemporary, ReportName(run));
  run.reportTemporary.clear();
  return code;
}

}  // namespace

void StartReport(Run& run) {
  run.report.AssignShared(run.settings.reportFile);
  run.reportTemporary.clear();
  // A report of a large board runs to megabytes: written in blocks as large as a
  // listing's.
  run.report.SetBufferSize(kReportBufferSize);
  // A failed creation fails the header's first write.
  if (IsPrinterName(ReportName(run))) {
    run.report.OpenWriteTo(run.printer);
  } else if (run.report.OpenWriteBeside(TemporaryName(run)) == 0) {
    run.reportTemporary = TemporaryName(run);
  }
  WriteReportHeader(PagesOf(run));
}

void WriteReportHeader(const ReportPages& pages) {
  // The header's fixed lines, made once: a large board's report has thousands of pages.
  static const std::string top = Rule(kTopLeft, kHorizontal, kTopRight);
  static const std::string title = FramedCentred("Vantrel");
  static const std::string underTitle = Rule(kTeeRight, kHorizontal, kTeeLeft);
  static const std::string overNames = ColumnRule(kDoubleTeeRight, kDoubleTeeDown, kDoubleTeeLeft);
  static const std::string names = ColumnNames();
  static const std::string underNames =
      ColumnRule(kDoubleBottomLeft, kDoubleTeeUp, kDoubleBottomRight);
  SharedTextFile& report = pages.report;
  report.WriteLine(top);
  report.WriteLine(title);
  report.WriteLine(underTitle);
  report.WriteLine(
      FramedCentred("File created " + DateText(pages.clock) + " at " + TimeText(pages.clock)));
  report.WriteLine(overNames);
  report.WriteLine(names);
  report.WriteLine(underNames);
  report.WriteLine("");
  report.WriteLine(Centre("**********   All files are " + IntText(pages.settings.numDays) +
                              " days old or more.  ***********",
                          77));
  report.WriteLine("");
}

void ReportLine(const ReportPages& pages, std::string_view line) {
  RunCounters& counters = pages.counters;
  // A page breaks only before a line that starts in column 1, so that an entry
  // stays on one page with all its continuation lines.
  const bool startsEntry = line.empty() || line.front() != ' ';
  if (counters.reportLine > kLastLineBeforeBreak && startsEntry) {
    pages.report.WriteLine("");
    pages.report.WriteLine("");
    WritePageFooter(pages);
    WriteReportHeader(pages);
    pages.report.WriteLine(line);
    counters.reportLine = kLineAfterHeader;
    counters.reportPage = static_cast<int16_t>(counters.reportPage + 1);
    return;
  }
  pages.report.WriteLine(line);
  counters.reportLine = static_cast<int16_t>(counters.reportLine + 1);
}

void WriteAgeLine(const ReportPages& pages, int16_t ageDays) {
  // Written in its pieces: one line for each expired entry of a board.
  SharedTextFile& report = pages.report;
  const bool days = ageDays < 365;
  char digits[12];
  const int count = days ? ageDays : ageDays / 365;
  const char* end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  report.Write(pages.settings.pipeIndent);
  report.Write("| File is ");
  report.Write(std::string_view(digits, static_cast<size_t>(end - digits)));
  report.WriteLine(days ? " days old" : " year(s) old or more.");
  pages.counters.reportLine = static_cast<int16_t>(pages.counters.reportLine + 1);
}

void WritePageFooter(const ReportPages& pages) {
  SharedTextFile& report = pages.report;
  report.WriteLine(std::string(1, kFooterMark) + " " + VersionText);
  report.WriteLine("");
  report.Write(Centre("Page (" + IntText(pages.counters.reportPage) + ")", 80));
  report.Write(std::string(1, kFormFeed));
  report.WriteLine("");
}

void FinishReport(Run& run) {
  RunCounters& counters = run.counters;
  if (counters.reportLine < kLastFilledLine) {
    while (counters.reportLine <= kLastFilledLine) {
      run.report.WriteLine("");
      ++counters.reportLine;
    }
    WritePageFooter(PagesOf(run));
  }
  // Sync waits for a print command to take the whole report, so a failed
  // printer is still found here.
  run.report.Flush();
  run.report.Sync();
  run.report.Close();
  if (run.reportTemporary.empty()) return;
  if (const int code = GiveReportItsName(run); code != 0) RaiseRuntimeError(code, "naming", ReportName(run));
  if (const int code = run.fs.SyncDirectoryOf(ReportName(run)); code != 0) {
    RaiseRuntimeError(code, "syncing the directory of", ReportName(run));
  }
}

void LeaveReport(Run& run) {
  // What was still buffered is lost, as it always was; the stop is what the run reports.
  if (!run.reportTemporary.empty()) GiveReportItsName(run);
}

bool IsReportName(const Run& run, std::string_view name) {
  const std::string reportName = ReportName(run);
  return !reportName.empty() && (name == reportName || name == TemporaryName(run));
}

}  // namespace vnt
