#pragma once
// Text written at the console cursor, as the file layer and the error box write it.
// The console implements it; tests give a recorder.

#include <string_view>

namespace vnt {

/// Writing at the cursor of the active text window (code page 437 bytes; CR, LF,
/// BS and BEL act as controls).
class ConsoleOutput {
 public:
  virtual ~ConsoleOutput() = default;
  /// Writes text at the cursor.
  virtual void Write(std::string_view text) = 0;
  /// Writes text at the cursor and ends the line (CR LF).
  virtual void WriteLine(std::string_view text) = 0;
  /// The line that tells of a failed system call on the DOS name `name`; a console that
  /// keeps a log may tell there where the name leads.
  virtual void WriteFailedCall(std::string_view text, std::string_view name) {
    (void)name;
    WriteLine(text);
  }
};

}  // namespace vnt
