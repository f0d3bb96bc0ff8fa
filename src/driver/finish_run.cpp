// Placeholder until the end of the run is built.
#include "driver/finish_run.h"

namespace vnt {

void FinishRun(Run&) {}
void StartCallerLog(Run&) {}
void WriteCallerLogLine(Run&, std::string& text) { text.clear(); }
void EndCallerLog(Run&) {}

}  // namespace vnt
