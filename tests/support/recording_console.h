#pragma once
// A ConsoleOutput for tests: it keeps every line written at the cursor.

#include <string>
#include <string_view>
#include <vector>

#include "platform/console_output.h"

namespace vnt::test {

class RecordingConsole : public ConsoleOutput {
 public:
  /// Text written without a line end yet goes into `pending`.
  void Write(std::string_view text) override {
    pending.append(text);
    raw.append(text);
  }
  /// Ends the line: `pending` plus text becomes the next entry of `lines`.
  void WriteLine(std::string_view text) override {
    pending.append(text);
    lines.push_back(pending);
    pending.clear();
    raw.append(text);
    raw.append("\r\n");
  }

  std::vector<std::string> lines;  ///< finished lines, without their CR LF
  std::string pending;             ///< the line being written
  std::string raw;                 ///< everything, line ends as CR LF
};

}  // namespace vnt::test
