#pragma once
// How a run stops. The run unwinds to main by exception, so that the terminal is
// always given back: RunHalt for an ordinary stop with an exit code (its message has
// been written), RuntimeError for a failed checked operation (main draws the box).

#include <cstdint>
#include <source_location>

namespace vnt {

/// An ordinary end of the run with this exit code.
struct RunHalt {
  int exitCode;
};

/// A run-time error: its code and where it happened, as segment and offset.
struct RuntimeError {
  int code;
  uint16_t segment;
  uint16_t offset;
};

/// Ends the run with the exit code; the caller has shown its message.
[[noreturn]] void HaltRun(int exitCode);

/// Raises run-time error `code`; the location is derived from the call site.
[[noreturn]] void RaiseRuntimeError(int code,
                                    std::source_location where = std::source_location::current());

}  // namespace vnt
