#pragma once
// How a run stops. The run unwinds to main by exception, so that the terminal is
// always given back: RunHalt for an ordinary stop with an exit code (its message has
// been written), RuntimeError for a failed checked operation (main draws the box).

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace vnt {

/// An ordinary end of the run with this exit code.
struct RunHalt {
  int exitCode;
};

/// A run-time error: its code and where it happened, as segment and offset; for the
/// run's log, what was being done and the DOS name it was done on, when known.
struct RuntimeError {
  int code;
  uint16_t segment;
  uint16_t offset;
  const char* operation = nullptr;  ///< "creating", "reading", ...; null when not told
  std::string name{};               ///< the DOS name, as the run gave it
};

/// Ends the run with the exit code; the caller has shown its message.
[[noreturn]] void HaltRun(int exitCode);

/// Raises run-time error `code`; the location is derived from the call site.
[[noreturn]] void RaiseRuntimeError(int code,
                                    std::source_location where = std::source_location::current());
/// The same, telling what was being done (a verb in -ing) and on which DOS name.
[[noreturn]] void RaiseRuntimeError(int code, const char* operation, std::string_view name,
                                    std::source_location where = std::source_location::current());

}  // namespace vnt
