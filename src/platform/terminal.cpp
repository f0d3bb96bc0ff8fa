#include "platform/terminal.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <fstream>

#include "platform/vt_presenter.h"

namespace vnt {
namespace {

using Steady = std::chrono::steady_clock;

constexpr auto kFrameInterval = std::chrono::milliseconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(2);
constexpr int kEscapeSequenceMs = 30;
constexpr size_t kHeadlessBufferLimit = 64 * 1024;
constexpr auto kHeadlessFlushInterval = std::chrono::milliseconds(250);
constexpr int kEsc = 27;

// What gives the terminal back, kept where the exit and signal handlers reach it.
// Process-wide because signals and atexit are; one TerminalDisplay lives at a time.
struct TerminalRestore {
  volatile sig_atomic_t armed = 0;
  bool haveModes = false;
  int inFd = -1;
  int outFd = -1;
  termios modes{};
  char text[48] = {};
  size_t length = 0;
};
TerminalRestore restore;

// A stop asked from outside: SIGINT, SIGTERM or SIGHUP. The first one is a request that
// the next key check reads as ESC. A sender that gives up on a process often signals it
// twice in a row (`timeout` signals the process, then its group): what arrives within a
// second of the first counts as that one. Only a signal after that ends the run at once.
volatile sig_atomic_t stopPending = 0;
volatile sig_atomic_t stopSeen = 0;
timespec firstStop{};  // set by the handler before stopSeen
volatile sig_atomic_t abruptEndFd = -1;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr long kStopsCountAsOneNs = 1000000000L;

bool WithinASecond(const timespec& first, const timespec& now) {
  const long long ns = (static_cast<long long>(now.tv_sec) - first.tv_sec) * 1000000000LL +
                       (now.tv_nsec - first.tv_nsec);
  return ns < kStopsCountAsOneNs;
}

const char* StopSignalName(int signo) {
  switch (signo) {
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "SIGTERM";
  }
}

// Only async-signal-safe calls: it runs from the handlers too.
void RestoreTerminal() {
  if (!restore.armed) return;
  restore.armed = 0;
  if (restore.length > 0) {
    ssize_t ignored = write(restore.outFd, restore.text, restore.length);
    (void)ignored;
  }
  if (restore.haveModes) tcsetattr(restore.inFd, TCSANOW, &restore.modes);
}

void RestoreAtExit() { RestoreTerminal(); }

// The log's last line when a signal ends the run at once; async-signal-safe.
void WriteAbruptEndLine(int signo) {
  const int fd = abruptEndFd;
  if (fd < 0) return;
  char line[160];
  size_t length = 0;
  for (const char* part : {"vnt: run ended at once by ", StopSignalName(signo),
                           ", a stop signal more than a second after the first;"
                           " no summary\n"}) {
    for (; *part != '\0' && length < sizeof line; ++part) line[length++] = *part;
  }
  ssize_t ignored = write(fd, line, length);
  (void)ignored;
}

void OnStopSignal(int signo) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (!stopSeen) {
    firstStop = now;
    stopSeen = 1;
    stopPending = 1;
    return;
  }
  if (WithinASecond(firstStop, now)) return;
  RestoreTerminal();
  WriteAbruptEndLine(signo);
  signal(signo, SIG_DFL);
  raise(signo);  // blocked while the handler runs: it ends the process on return
}

void SetHandler(void (*handler)(int), int flags, std::initializer_list<int> signals) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  for (int signo : signals) sigaction(signo, &action, nullptr);
}

void InstallStopSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // SA_RESTART: file operations elsewhere must not see EINTR. A stop signal that the
  // caller ignores (nohup, a job started in the background) stays ignored.
  // While the handler runs the other stop signals wait.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signo : kStopSignals) sigaddset(&action.sa_mask, signo);
  for (int signo : kStopSignals) {
    struct sigaction now {};
    if (sigaction(signo, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaction(signo, &action, nullptr);
  }
  atexit(RestoreAtExit);
}

// A crash still gives the terminal back, then takes its ordinary course.
void OnFatalSignal(int signo) {
  RestoreTerminal();
  raise(signo);  // the handler was reset on entry
}

void InstallFatalSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetHandler(OnFatalSignal, SA_RESETHAND | SA_NODEFER, {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL});
}

// Set while no handler can run it halfway: disarmed around the change.
void SetRestoreText(const char* text) {
  const sig_atomic_t armed = restore.armed;
  restore.armed = 0;
  restore.length = strlen(text);
  memcpy(restore.text, text, restore.length);
  restore.armed = armed;
}

// The last row of the frame that shows anything: a character or a coloured background.
int LastUsedRow(const ScreenBuffer& frame) {
  for (int row = kScreenRows; row >= 1; --row) {
    for (int col = 1; col <= kScreenColumns; ++col) {
      const Cell cell = frame.At(col, row);
      const bool blank = cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF;
      if (!blank || (cell.attr & 0x70) != 0) return row;
    }
  }
  return 0;
}

// What gives the terminal back on the normal screen: the terminal's own colours, the
// cursor shown, and the shell's prompt on the row below the last one the run used, never
// inside a window where the run happened to leave the cursor. Before the first frame the
// cursor stays where it is.
std::string GiveBackText(int lastUsedRow) {
  std::string text = "\x1b[0m\x1b[?25h\x1b[0 q";
  if (lastUsedRow > 0) text += "\x1b[" + std::to_string(lastUsedRow) + ";1H";
  return text + "\r\n";
}

bool TakeStopRequest() {
  if (!stopPending) return false;
  stopPending = 0;
  return true;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing more can be shown; the run goes on
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

// ---- TerminalDisplay -------------------------------------------------------------

struct TerminalDisplay::Impl {
  int inFd, outFd;
  PresenterState state;
  Steady::time_point lastDraw{};
  Steady::time_point lastPoll{};
  std::string keys;  // bytes read and not yet handed out
  bool endOfInput = false;
  bool alternate = false;
  int lastUsedRow = 0;  // of the last frame drawn; 0 before the first
  TerminalStyle style;

  // A key, or a stop asked from outside, waits to be taken.
  bool KeyHeld() const { return stopPending || !keys.empty(); }
  // The terminal is to be asked again for keys.
  bool PollDue(Steady::time_point now) const {
    return !endOfInput && now - lastPoll >= kPollInterval;
  }

  TerminalSize Size() const {
    winsize ws{};
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      return TerminalSize{ws.ws_col, ws.ws_row};
    }
    return TerminalSize{};
  }

  // Waits up to timeoutMs (-1: no limit) for input and takes what is there.
  // False when interrupted by a signal.
  bool ReadAvailable(int timeoutMs) {
    if (endOfInput) return true;
    pollfd p{inFd, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0) return errno != EINTR;
    if (ready == 0) return true;
    char bytes[256];
    const ssize_t n = read(inFd, bytes, sizeof bytes);
    if (n > 0) {
      keys.append(bytes, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      endOfInput = true;
    }
    return true;
  }

  // The next byte, waiting at most timeoutMs; -1 when none came.
  int NextByte(int timeoutMs) {
    if (keys.empty()) ReadAvailable(timeoutMs);
    if (keys.empty()) return -1;
    const auto byte = static_cast<unsigned char>(keys.front());
    keys.erase(0, 1);
    return byte;
  }
};

TerminalDisplay::TerminalDisplay(bool alternateScreen, int inFd, int outFd, TerminalStyle style)
    : impl_(std::make_unique<Impl>()) {
  impl_->style = style;
  impl_->inFd = inFd;
  impl_->outFd = outFd;
  InstallStopSignals();
  InstallFatalSignals();

  restore.inFd = inFd;
  restore.outFd = outFd;
  restore.haveModes = tcgetattr(inFd, &restore.modes) == 0;
  SetRestoreText(GiveBackText(0).c_str());
  restore.armed = 1;

  if (restore.haveModes) {
    // No echo and no line editing; Ctrl-C still raises SIGINT, which reads as ESC.
    termios raw = restore.modes;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(inFd, TCSANOW, &raw);
  }
  if (alternateScreen) UseAlternateScreen();
}

void TerminalDisplay::UseAlternateScreen() {
  if (impl_->alternate) return;
  impl_->alternate = true;
  SetRestoreText("\x1b[0m\x1b[?25h\x1b[0 q\x1b[?1049l");
  WriteAll(impl_->outFd, "\x1b[?1049h");
  impl_->state.valid = false;  // a screen of unknown contents
}

TerminalDisplay::~TerminalDisplay() { RestoreTerminal(); }

void TerminalDisplay::Present(const ScreenBuffer& frame, const CursorState& cursor, bool force) {
  const auto now = Steady::now();
  if (!force && now - impl_->lastDraw < kFrameInterval) return;
  impl_->lastDraw = now;
  WriteAll(impl_->outFd, RenderFrame(impl_->state, frame, cursor, impl_->Size(), impl_->style));
  if (impl_->alternate) return;  // leaving the alternate screen puts the cursor back
  if (const int row = LastUsedRow(frame); row != impl_->lastUsedRow) {
    impl_->lastUsedRow = row;
    SetRestoreText(GiveBackText(row).c_str());
  }
}

Display::Due TerminalDisplay::WhatIsDue() {
  const auto now = Steady::now();
  return {now - impl_->lastDraw >= kFrameInterval, impl_->KeyHeld() || impl_->PollDue(now)};
}

bool TerminalDisplay::KeyWaiting() {
  if (impl_->KeyHeld()) return true;
  const auto now = Steady::now();
  if (!impl_->PollDue(now)) return false;
  impl_->lastPoll = now;
  impl_->ReadAvailable(0);
  return !impl_->keys.empty();
}

int TerminalDisplay::ReadKey() {
  if (TakeStopRequest()) return kEsc;
  while (impl_->keys.empty()) {
    if (impl_->endOfInput) return 0;
    if (!impl_->ReadAvailable(-1) && TakeStopRequest()) return kEsc;
  }
  const int byte = impl_->NextByte(0);
  if (byte != kEsc) return byte;
  // A lone ESC, or the start of a sequence that follows within a moment.
  if (impl_->keys.empty()) impl_->ReadAvailable(kEscapeSequenceMs);
  if (impl_->keys.empty() || impl_->keys.front() == kEsc) return kEsc;
  const int next = impl_->NextByte(0);
  if (next == '[') {
    for (int b = impl_->NextByte(kEscapeSequenceMs); b >= 0;
         b = impl_->NextByte(kEscapeSequenceMs)) {
      if (b >= 0x40 && b <= 0x7E) break;
    }
  } else if (next == 'O') {
    impl_->NextByte(kEscapeSequenceMs);
  }
  return 0;
}

void TerminalDisplay::Bell() { WriteAll(impl_->outFd, "\a"); }

// ---- HeadlessDisplay -------------------------------------------------------------

HeadlessDisplay::HeadlessDisplay(int outFd) : outFd_(outFd) { InstallStopSignals(); }

HeadlessDisplay::~HeadlessDisplay() { Flush(); }

void HeadlessDisplay::Present(const ScreenBuffer&, const CursorState&, bool force) {
  if (force) Flush();
}

void HeadlessDisplay::PlainLine(std::string_view utf8) {
  buffer_.append(utf8);
  buffer_ += '\n';
  if (buffer_.size() >= kHeadlessBufferLimit || Steady::now() - lastFlush_ >= kHeadlessFlushInterval) {
    Flush();
  }
}

Display::Due HeadlessDisplay::WhatIsDue() { return {false, stopPending != 0}; }

bool HeadlessDisplay::KeyWaiting() { return stopPending != 0; }

int HeadlessDisplay::ReadKey() { return TakeStopRequest() ? kEsc : 0; }

void HeadlessDisplay::Flush() {
  lastFlush_ = Steady::now();
  if (buffer_.empty()) return;
  WriteAll(outFd_, buffer_);
  buffer_.clear();
}

// ---- LineDisplay -----------------------------------------------------------------

LineDisplay::~LineDisplay() { WriteAll(outFd_, RenderLines(frame_, rows_, style_)); }

void LineDisplay::Present(const ScreenBuffer& frame, const CursorState& cursor, bool) {
  frame_ = frame;
  rows_ = cursor.column > 1 ? cursor.row : cursor.row - 1;
}

void LineDisplay::Bell() { WriteAll(outFd_, "\a"); }

void LogAbruptEndTo(int fd) { abruptEndFd = fd; }

// ---- Choosing the display, dumping the screen ------------------------------------

TerminalStyle EnvironmentStyle() {
  // The locale's character set is looked up in a locale object of its own: the process
  // keeps the "C" locale its text handling is written for. A locale that is named but
  // not installed here still says its character set in its name ("en_US.UTF-8").
  std::string codeset = "ANSI_X3.4-1968";
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      const std::string_view name(value);
      if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
        codeset = std::string(name.substr(dot + 1, name.find('@', dot) - dot - 1));
      }
      break;
    }
  }
  return StyleFor(getenv("NO_COLOR"), codeset);
}

std::unique_ptr<Display> OpenDisplay(bool alternateScreen, bool linesOnly) {
  // A dumb terminal cannot move the cursor or colour a cell: it gets the plain lines.
  const char* term = getenv("TERM");
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  if (!isatty(STDOUT_FILENO) || dumb) return std::make_unique<HeadlessDisplay>();
  if (linesOnly) return std::make_unique<LineDisplay>(STDOUT_FILENO, EnvironmentStyle());
  return std::make_unique<TerminalDisplay>(alternateScreen, STDIN_FILENO, STDOUT_FILENO,
                                           EnvironmentStyle());
}

bool WriteScreenDump(const std::string& path, const ScreenBuffer& frame) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    for (int col = 1; col <= kScreenColumns; ++col)
      line += static_cast<char>(frame.At(col, row).ch);
    out << Cp437ToUtf8(line) << '\n';
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    for (int col = 1; col <= kScreenColumns; ++col) {
      const uint8_t attr = frame.At(col, row).attr;
      line += kHex[attr >> 4];
      line += kHex[attr & 15];
    }
    out << line << '\n';
  }
  return static_cast<bool>(out.flush());
}

}  // namespace vnt
