#pragma once
// The paged report of expired entries.

#include <cstdint>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// The ten header lines of a page.
void WriteReportHeader(Run& run);
/// One DIR line, breaking the page before a line that does not start with a blank.
void ReportLine(Run& run, std::string_view line);
/// The age line after an entry.
void WriteAgeLine(Run& run, int16_t ageDays);
/// Two lines and the page number with a form feed.
void WritePageFooter(Run& run);
/// Fills and ends the last page, then flushes and closes the report.
void FinishReport(Run& run);
/// True for the file name that the report is written under (once it is assigned).
bool IsReportName(const Run& run, std::string_view name);

}  // namespace vnt
