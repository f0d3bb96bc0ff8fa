#pragma once
// One run from the command line to the end of the scans, in its fixed order.

#include <cstdint>
#include <string>

#include "driver/run_record.h"
#include "run/run.h"

namespace vnt {

/// pipe - 1 blanks, the count taken as unsigned 16-bit and kept to 100 (pipe 0 gives 100).
std::string PipeIndent(int16_t pipe);

/// The scans in their order: the main board unless /CONF, then the conferences unless
/// /NOCONF, then the end of the run.
void RunScans(Run& run);

/// The run's steps after the start-up of the services; stops by RunHalt or RuntimeError.
/// record: where the run's record goes when the configuration asks for one.
void RunProgram(Run& run, RunRecord& record);

}  // namespace vnt
