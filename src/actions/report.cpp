// Placeholder until the report is built.
#include "actions/report.h"

namespace vnt {

void WriteReportHeader(Run&) {}
void ReportLine(Run&, std::string_view) {}
void WriteAgeLine(Run&, int16_t) {}
void WritePageFooter(Run&) {}
void FinishReport(Run&) {}

}  // namespace vnt
