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
};

}  // namespace vnt
