#pragma once
// The wording of error codes, and the run-time error box.

#include <cstdint>
#include <string>
#include <string_view>

#include "fileio/run_error.h"
#include "platform/console_output.h"

namespace vnt {

/// Category, " ERROR: " and description of a code ("DOS ERROR: File not found").
std::string ErrorText(int16_t code);
/// The line a caller writes when a text file will not open: ErrorText of the result,
/// cut to 100, a blank and the file's name.
std::string OpenFailureLine(uint16_t result, std::string_view name);
/// The wording of a code in lower case ("path not found"); empty for a code without one.
std::string ErrorWording(int16_t code);
/// Exactly four upper-case hexadecimal digits.
std::string HexWord(uint16_t value);
/// The run-time error in one plain line: code, location and wording, as the box has them.
std::string RuntimeErrorLine(const RuntimeError& error);

/// The width of the run-time error box's lines.
constexpr int kErrorBoxColumns = 60;

/// The run-time error box, hooked in once at start-up and drawn at most once.
class ErrorBox {
 public:
  /// InitErrorBox: from now on a run-time error at the end of the run draws the box.
  void Init();
  /// Run at the end (error is the run-time error, or nullptr) and by callers as their
  /// exit-report step; unhooks itself, so later calls draw nothing.
  void ErrorBoxExit(ConsoleOutput& console, const RuntimeError* error);

 private:
  bool hooked_ = false;
};

}  // namespace vnt
