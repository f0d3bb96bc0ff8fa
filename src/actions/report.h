#pragma once
// The paged report of expired entries.

#include <cstdint>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// Creates the report (REPORTFILE, or the printer) and writes the first page's header.
void StartReport(Run& run);
/// The ten header lines of a page.
void WriteReportHeader(Run& run);
/// One DIR line, breaking the page before a line that does not start with a blank.
void ReportLine(Run& run, std::string_view line);
/// The age line after an entry.
void WriteAgeLine(Run& run, int16_t ageDays);
/// Two lines and the page number with a form feed.
void WritePageFooter(Run& run);
/// Fills and ends the last page, then flushes and closes the report, which then takes
/// its name.
void FinishReport(Run& run);
/// A run that stops early: the report as far as it reached the disk takes its name.
void LeaveReport(Run& run);
/// True for the file names that the report is written under (once it is assigned): its
/// own and the temporary one.
bool IsReportName(const Run& run, std::string_view name);

}  // namespace vnt
