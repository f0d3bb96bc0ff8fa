#pragma once
// The display behind the console: a VT/ANSI terminal, or nothing (headless).

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace vnt {

struct CursorState {
  int column = 1;  // absolute, 1-based
  int row = 1;
  bool visible = true;
};

/// How cells are sent: a terminal with colours and UTF-8, or one of the plainer kinds.
struct TerminalStyle {
  bool colour = true;  ///< false (NO_COLOR): the terminal's own rendition for every cell
  bool utf8 = true;    ///< false (a locale that is not UTF-8): plain ASCII for each glyph
};

/// The style the environment asks for: NO_COLOR set and not empty, and the character
/// set of the locale that LC_ALL, LC_CTYPE and LANG name. The process's own locale
/// is left as it is.
TerminalStyle EnvironmentStyle();

class Display {
 public:
  virtual ~Display() = default;
  /// True when a person watches: waits that exist only to be watched are made.
  virtual bool Interactive() const = 0;
  /// Shows the frame; `force` draws now, otherwise drawing may be rate-limited.
  virtual void Present(const ScreenBuffer& frame, const CursorState& cursor, bool force) = 0;
  /// What a look between two steps of the work must attend to: whether a Present that
  /// is not forced would look at the frame now, and whether KeyWaiting could find a key
  /// now. One look at the clock answers both; asked before every entry of a board.
  struct Due {
    bool frame;
    bool keys;
  };
  virtual Due WhatIsDue() { return {true, true}; }
  /// A plain UTF-8 line for a headless run; a terminal ignores it.
  virtual void PlainLine(std::string_view utf8) = 0;
  /// Hands the plain lines kept so far to their reader (at the end of a listing).
  virtual void HandOnLines() {}
  virtual bool KeyWaiting() = 0;
  virtual int ReadKey() = 0;
  virtual void Bell() = 0;
  /// From now on work on the terminal's alternate screen (for /RESTSCR, known only
  /// once the command line is read); leaving it at exit brings back the old screen.
  virtual void UseAlternateScreen() {}
};

/// Shows screen memory on the VT/ANSI terminal on outFd and reads keys from inFd.
/// Raw no-echo input while it lives; the terminal is given back by the destructor,
/// at exit and when a stop signal ends the run at once. SIGINT, SIGTERM and SIGHUP read
/// as ESC: the first one, and every one within a second of it, as one ESC; one after
/// that ends the process at once.
class TerminalDisplay : public Display {
 public:
  /// `alternateScreen`: work on the terminal's alternate screen, so that leaving it
  /// brings back what was there before.
  explicit TerminalDisplay(bool alternateScreen, int inFd = 0, int outFd = 1,
                           TerminalStyle style = {});
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool Interactive() const override { return true; }
  void Present(const ScreenBuffer& frame, const CursorState& cursor, bool force) override;
  Due WhatIsDue() override;
  void PlainLine(std::string_view) override {}
  bool KeyWaiting() override;
  /// The next key; ESC is 27, an escape sequence (arrow keys and the like) reads as 0.
  int ReadKey() override;
  void Bell() override;
  void UseAlternateScreen() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// A run without a terminal: no keyboard (only the stop signals, read as ESC), no
/// escape codes; plain lines go to outFd through a buffer that is written out at least
/// every quarter second, so that a run stopped from outside leaves its log behind.
class HeadlessDisplay : public Display {
 public:
  explicit HeadlessDisplay(int outFd = 1);
  ~HeadlessDisplay() override;

  bool Interactive() const override { return false; }
  /// A forced present (before a wait, at exit) flushes the plain lines.
  void Present(const ScreenBuffer&, const CursorState&, bool force) override;
  Due WhatIsDue() override;
  void PlainLine(std::string_view utf8) override;
  bool KeyWaiting() override;
  int ReadKey() override;
  void Bell() override {}
  void HandOnLines() override { Flush(); }
  /// Writes the buffered lines out.
  void Flush();

 private:
  int outFd_;
  std::string buffer_;
  std::chrono::steady_clock::time_point lastFlush_ = std::chrono::steady_clock::now();
};

/// A terminal left as it is, for a run that only writes lines at the cursor (the help
/// asked for by a switch): at exit those lines follow what the terminal showed, in
/// their colours, as ordinary output does.
class LineDisplay : public Display {
 public:
  explicit LineDisplay(int outFd = 1, TerminalStyle style = {}) : outFd_(outFd), style_(style) {}
  /// Writes the lines.
  ~LineDisplay() override;

  bool Interactive() const override { return true; }
  /// Keeps the frame and the rows written so far: those above the cursor, and its own
  /// when something stands before it.
  void Present(const ScreenBuffer& frame, const CursorState& cursor, bool force) override;
  void PlainLine(std::string_view) override {}
  bool KeyWaiting() override { return false; }
  int ReadKey() override { return 0; }
  void Bell() override;

 private:
  int outFd_;
  TerminalStyle style_;
  ScreenBuffer frame_;
  int rows_ = 0;
};

/// Where the line goes that says a stop signal ended the run at once (-1: nowhere).
void LogAbruptEndTo(int fd);

/// HeadlessDisplay when stdout is not a terminal or TERM is "dumb"; otherwise LineDisplay for a run that
/// only writes lines (`linesOnly`), TerminalDisplay for every other.
std::unique_ptr<Display> OpenDisplay(bool alternateScreen, bool linesOnly = false);

/// Writes the frame to a host file: 25 lines of UTF-8 text, then 25 lines of
/// attributes as two upper-case hexadecimal digits per cell. False when it fails.
bool WriteScreenDump(const std::string& path, const ScreenBuffer& frame);

}  // namespace vnt
