#pragma once
// The paged report of expired entries.

#include <cstdint>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// What the report's pages reach: the open report, the counters of its page and line,
/// the clock of its headers and the settings of its headers and age lines.
struct ReportPages {
  SharedTextFile& report;
  RunCounters& counters;
  Clock& clock;
  const RunSettings& settings;
};
/// The pages of the run's report.
inline ReportPages PagesOf(Run& run) {
  return ReportPages{run.report, run.counters, run.clock, run.settings};
}

/// Creates the report (REPORTFILE, or the printer) and writes the first page's header.
void StartReport(Run& run);
/// The ten header lines of a page.
void WriteReportHeader(const ReportPages& pages);
/// One DIR line, breaking the page before a line that does not start with a blank.
void ReportLine(const ReportPages& pages, std::string_view line);
/// The age line after an entry.
void WriteAgeLine(const ReportPages& pages, int16_t ageDays);
/// Two lines and the page number with a form feed.
void WritePageFooter(const ReportPages& pages);
/// Fills and ends the last page, then flushes and closes the report, which then takes
/// its name.
void FinishReport(Run& run);
/// A run that stops early: the report as far as it reached the disk takes its name.
void LeaveReport(Run& run);
/// True for the file names that the report is written under (once it is assigned): its
/// own and the temporary one.
bool IsReportName(const Run& run, std::string_view name);

}  // namespace vnt
