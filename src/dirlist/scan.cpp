// Placeholder until the scans are built: the run ends as if there were no areas.
#include "dirlist/scan.h"

#include "driver/finish_run.h"

namespace vnt {

void ScanMainBoard(Run& run) { ScanConferences(run); }
void ScanConferences(Run& run) { FinishRun(run); }

}  // namespace vnt
