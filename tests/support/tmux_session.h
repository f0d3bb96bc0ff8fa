#pragma once
// A command running in a detached tmux session of its own (private server socket),
// for tests of what a person sees: the pane's text, keys sent to it, the exit code.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace vnt::test {

class TmuxSession {
 public:
  using Env = std::vector<std::pair<std::string, std::string>>;

  /// Starts `command` (a shell command line) in a columns x rows pane, in workDir
  /// (the current directory when empty), with env added to its environment.
  explicit TmuxSession(const std::string& command, const Env& env = {},
                       const std::string& workDir = "", int columns = 80, int rows = 25);
  /// Kills the session and its server.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  /// True when tmux took the command.
  bool Started() const { return started_; }
  /// The pane's text, one line per row, trailing blanks removed by tmux; with `styled`,
  /// the colours and attributes as SGR sequences (tmux's -e).
  std::string CapturePane(bool styled = false) const;
  /// The pane's rows.
  std::vector<std::string> CaptureLines(bool styled = false) const;
  /// Sends keys as tmux names them ("Escape", "Enter", "C-c") or, with literal,
  /// as the characters of the text.
  void SendKeys(const std::string& keys, bool literal = false) const;
  /// Waits until text appears in the pane; false after the timeout.
  bool WaitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  /// The command's exit code once it has ended, waiting up to the timeout.
  std::optional<int> WaitForExit(
      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  /// The cursor's column and row in the pane, 1-based.
  std::pair<int, int> Cursor() const;

 private:
  std::pair<int, std::string> Tmux(const std::vector<std::string>& args) const;

  TempDir dir_;
  std::string socket_;
  std::string exitFile_;
  bool started_ = false;
};

}  // namespace vnt::test
