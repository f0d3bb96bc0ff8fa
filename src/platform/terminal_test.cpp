/*
 * Runs the displays against real descriptors: TerminalDisplay on a pseudo-terminal,
 * HeadlessDisplay on pipes or /dev/null. What a terminal display sends is read from the master
 * side and, where the picture matters, fed to a VtScreen that is compared with the frame. Stop
 * signals leave state in the process that is not reset, so the tests that raise them do it in
 * forked children and judge the wait status. The style from the environment and the screen dump
 * are checked at the end.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "support/screen_rows.h"
#include "support/temp_dir.h"
#include "support/vt_screen.h"

namespace vnt {
namespace {

// A pseudo-terminal of 80x25: the display works on its slave side, the test reads
// what was drawn and types keys on its master side.
class Pty {
 public:
  // A failed step returns early with slave_ still -1, which ok() reports. The size set through the
  // master is the one the display reads on the slave.
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // All that the display has sent so far.
  std::string Drawn() {
    // Takes the bytes out of the terminal, so the next call returns only what was sent later. It
    // ends after 50 ms without output, which every call therefore waits at least once unless a
    // read fails.
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  termios Modes() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

 private:
  int master_ = -1, slave_ = -1;
};

// Key checks are rate-limited; a key typed is seen within a few milliseconds.
bool KeySeenWithin(Display& display, std::chrono::milliseconds limit) {
  // One call is not enough: KeyWaiting asks the terminal at most every 2 ms and answers false in
  // between, even when a byte has arrived.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (display.KeyWaiting()) return true;
  }
  return false;
}

TEST(TerminalDisplay, DrawsTheFrameAndGivesTheTerminalBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const termios before = pty.Modes();
  ASSERT_TRUE(before.c_lflag & ECHO);
  test::VtScreen vt;
  {
    TerminalDisplay display(false, pty.slave(), pty.slave());
    EXPECT_FALSE(pty.Modes().c_lflag & (ECHO | ICANON)) << "raw, no echo";
    EXPECT_TRUE(pty.Modes().c_lflag & ISIG) << "Ctrl-C still signals";
    ScreenBuffer frame = test::FilledScreen(0xB1, 0x1B);
    frame.At(3, 25) = Cell{'V', 0x1A};
    // A forced present draws whatever the time and starts the 30 ms interval that the next,
    // unforced one falls into.
    display.Present(frame, CursorState{1, 25, false}, true);
    frame.At(4, 25) = Cell{'.', 0x8C};
    display.Present(frame, CursorState{1, 25, false}, false);  // within 30 ms: skipped
    display.Bell();
    vt.Feed(pty.Drawn());
    EXPECT_EQ(vt.At(4, 25).ch, 0xB1) << "rate-limited";
    // Forced again, it must also bring the cell at column 4 that the skipped present left out. The
    // VtScreen has been fed every byte since the start, so it can be compared whole.
    display.Present(frame, CursorState{2, 24, true}, true);
    vt.Feed(pty.Drawn());
    EXPECT_EQ(vt.Screen(), frame);
    EXPECT_EQ(vt.cursorColumn(), 2);
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_EQ(vt.bells(), 1);
    EXPECT_TRUE(vt.errors().empty()) << vt.errors().front();
  }
  // The destructor has run, but the Pty still holds the slave open, so its last output can be read
  // and the modes asked for.
  const std::string rest = pty.Drawn();
  EXPECT_NE(rest.find("\x1b[?25h"), std::string::npos) << "cursor shown again";
  EXPECT_NE(rest.find("\x1b[0m"), std::string::npos);
  EXPECT_EQ(pty.Modes().c_lflag, before.c_lflag);
  EXPECT_EQ(pty.Modes().c_iflag, before.c_iflag);
}

TEST(TerminalDisplay, EveryWayOutGivesTheTerminalBack) {
  enum class Exit { kExitCall, kAbort, kLateSigint, kLateSighup };
  const struct {
    const char* label;
    Exit how;
    int signal;  // the child's end: killed by this signal, or 0 for exit code 3
  } cases[] = {
      {"exit() without the destructor", Exit::kExitCall, 0},
      {"abort", Exit::kAbort, SIGABRT},
      {"a SIGINT a second after the first", Exit::kLateSigint, SIGINT},
      {"a SIGHUP a second after a SIGTERM", Exit::kLateSighup, SIGHUP},
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // The child shares the terminal with the parent, so the modes it puts back, or fails to, are
    // seen here after its end.
    const pid_t pid = fork();
    if (pid == 0) {
      auto* display = new TerminalDisplay(false, pty.slave(), pty.slave());
      (void)display;  // never destroyed: the other ways out must do its work
      switch (c.how) {
        case Exit::kExitCall:
          // Ends in the handler registered with atexit; exit() destroys no object on the heap.
          exit(3);
        case Exit::kAbort:
          // The SIGABRT handler gives the terminal back and raises the signal again; its action
          // was reset on entry, so the child still dies of SIGABRT.
          abort();
        case Exit::kLateSigint:
          raise(SIGINT);
          // 1100 ms is past the one-second window. A second signal inside it would be taken as
          // part of the first, and the child would go on to exit code 99.
          usleep(1100 * 1000);
          raise(SIGINT);
          break;
        case Exit::kLateSighup:
          // The window runs from the first stop signal of whichever kind, and the late one names
          // the end: SIGHUP here, not SIGTERM.
          raise(SIGTERM);
          usleep(1100 * 1000);
          raise(SIGHUP);
          break;
      }
      // Reached only when the late signal did not end the child. _exit runs no atexit handlers, so
      // they cannot restore the terminal and hide that.
      _exit(99);
    }
    int status = 0;
    // Waiting comes first: the modes and the output are final only once the child has ended.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.label;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.label;
    }
    EXPECT_TRUE(pty.Modes().c_lflag & ECHO) << c.label;
    EXPECT_TRUE(pty.Modes().c_lflag & ICANON) << c.label;
    EXPECT_NE(pty.Drawn().find("\x1b[?25h"), std::string::npos) << c.label;
  }
}

TEST(TerminalDisplay, AlternateScreenIsEnteredAndLeft) {
  for (bool fromTheStart : {true, false}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    test::VtScreen vt;
    const ScreenBuffer frame = test::FilledScreen('a', 0x1F);
    {
      TerminalDisplay display(fromTheStart, pty.slave(), pty.slave());
      display.Present(frame, CursorState{}, true);
      // Does nothing when the constructor has already switched. Otherwise the frame above went to
      // the normal screen, and the switch marks the presenter's state as invalid.
      display.UseAlternateScreen();
      vt.Feed(pty.Drawn());
      EXPECT_TRUE(vt.alternateScreen()) << fromTheStart;
      // The same frame again: without that mark nothing would seem changed, and the new screen
      // would stay empty.
      display.Present(frame, CursorState{}, true);
      vt.Feed(pty.Drawn());
      EXPECT_EQ(vt.Screen(), frame) << "drawn whole on the new screen";
    }
    vt.Feed(pty.Drawn());
    EXPECT_FALSE(vt.alternateScreen()) << fromTheStart;
    // Started on the alternate screen, the normal one was never drawn on; started without it, it
    // still holds the first frame.
    EXPECT_EQ(vt.At(1, 1).ch, fromTheStart ? ' ' : 'a') << "the screen from before";
    EXPECT_TRUE(vt.errors().empty()) << vt.errors().front();
  }
}

TEST(TerminalDisplay, KeysEscAndEscapeSequences) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  TerminalDisplay display(false, pty.slave(), pty.slave());
  // A sequence after ESC [ ends at the first byte from 0x40 to 0x7E: in "\x1b[15~x" the digits
  // 0x31 and 0x35 are passed over, ~ (0x7E) ends it, and x is left as the next key. An ESC right
  // after an ESC is not swallowed but read as a key of its own. Return arrives as 13 because the
  // display turns off the translation to newline.
  const struct {
    const char* typed;
    std::vector<int> keys;
  } cases[] = {
      {"a", {'a'}},
      {"\x1b", {27}},
      {"\x1b[A", {0}},          // an arrow key is an ordinary key
      {"\x1b[15~x", {0, 'x'}},  // a function key, then a letter
      {"\x1bOP", {0}},
      {"\x1b\x1b", {27, 27}},
      {"\r", {13}},
  };
  for (const auto& c : cases) {
    pty.Type(c.typed);
    for (int want : c.keys) {
      ASSERT_TRUE(KeySeenWithin(display, std::chrono::seconds(2))) << c.typed;
      EXPECT_EQ(display.ReadKey(), want) << testing::PrintToString(std::string(c.typed));
    }
    EXPECT_FALSE(KeySeenWithin(display, std::chrono::milliseconds(50)))
        << "nothing left after " << testing::PrintToString(std::string(c.typed));
  }
}

// Runs body in a child process, for what a stop signal leaves process-wide; returns
// the child's wait status. The child's exit code 0 says that body's checks held.
int InChild(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    // A failed check in the child is not counted in the parent, so it has to travel as the exit
    // code. _exit also keeps the child from running the exit handlers copied from the parent.
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST(TerminalDisplay, StopSignalsReadAsEsc) {
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const int status = InChild([&] {
      TerminalDisplay display(false, pty.slave(), pty.slave());
      EXPECT_FALSE(display.KeyWaiting());
      // raise returns after the handler has run, so the request is already pending and the next
      // KeyWaiting sees it without asking the terminal.
      raise(signo);
      EXPECT_TRUE(display.KeyWaiting());
      EXPECT_EQ(display.ReadKey(), 27);
    });
    EXPECT_TRUE(ExitedWith(status, 0)) << signo;
  }
}

// `timeout` signals the process and then its group: signals close together are one
// request to stop; only one that comes more than a second after the first ends the
// process at once, and then the log gets a last line.
TEST(HeadlessDisplay, StopSignalsWithinASecondAreOne) {
  int logPipe[2];
  ASSERT_EQ(pipe(logPipe), 0);
  const int status = InChild([&] {
    HeadlessDisplay display(open("/dev/null", O_WRONLY));
    // The pipe's write end was inherited by the fork; the signal handler writes its last line
    // straight to it.
    LogAbruptEndTo(logPipe[1]);
    raise(SIGTERM);
    usleep(10 * 1000);
    raise(SIGTERM);
    raise(SIGINT);
    EXPECT_TRUE(display.KeyWaiting());
    // Takes the pending request but leaves the time of the first signal, from which the later
    // SIGTERM is measured.
    EXPECT_EQ(display.ReadKey(), 27);
    EXPECT_FALSE(display.KeyWaiting()) << "one request to stop";
    usleep(1100 * 1000);
    // The child is about to be killed by a signal and could then no longer report a failed check,
    // so it does so now.
    if (testing::Test::HasFailure()) _exit(1);
    raise(SIGTERM);
    _exit(99);
  });
  // The read loop below ends only when no write end is open: the child's went with it, this is the
  // parent's.
  close(logPipe[1]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  std::string log;
  char buf[256];
  for (ssize_t n; (n = read(logPipe[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<size_t>(n));
  close(logPipe[0]);
  EXPECT_EQ(log, "vnt: run ended at once by SIGTERM, a stop signal more than a second after the "
                 "first; no summary\n");
}

// A stop signal that the caller ignores (nohup) stays ignored.
TEST(HeadlessDisplay, AnIgnoredStopSignalStaysIgnored) {
  const int status = InChild([] {
    // Must come before the display is made, because the installation of the handlers passes over a
    // signal that is ignored at that moment.
    signal(SIGHUP, SIG_IGN);
    HeadlessDisplay display(open("/dev/null", O_WRONLY));
    raise(SIGHUP);
    EXPECT_FALSE(display.KeyWaiting());
  });
  EXPECT_TRUE(ExitedWith(status, 0));
}

// The style comes from NO_COLOR and the locale's character set, also of a locale that
// is named but not installed.
TEST(TerminalStyle, FromTheEnvironment) {
  // An empty NO_COLOR counts as not set. For a locale that is not installed the character set is
  // cut from the name: in "xx_YY.UTF-8@euro" the dot is at 5 and the @ at 11, which leaves the 5
  // characters "UTF-8".
  const struct {
    const char* noColor;
    const char* lcAll;
    bool colour, utf8;
  } cases[] = {
      {nullptr, "C.UTF-8", true, true},
      {"1", "C.UTF-8", false, true},
      {"", "C", true, false},
      {nullptr, "xx_YY.UTF-8@euro", true, true},  // not installed
      {nullptr, "xx_YY.ISO-8859-1", true, false},
  };
  for (const auto& c : cases) {
    const int status = InChild([&] {
      if (c.noColor == nullptr) {
        unsetenv("NO_COLOR");
      } else {
        setenv("NO_COLOR", c.noColor, 1);
      }
      // LC_ALL goes before LC_CTYPE and LANG, so the settings of the machine that runs the test do
      // not matter. The change ends with the child.
      setenv("LC_ALL", c.lcAll, 1);
      const TerminalStyle style = EnvironmentStyle();
      EXPECT_EQ(style.colour, c.colour);
      EXPECT_EQ(style.utf8, c.utf8);
    });
    EXPECT_TRUE(ExitedWith(status, 0)) << c.lcAll << " " << (c.noColor ? c.noColor : "unset");
  }
}

TEST(HeadlessDisplay, PlainLinesThroughABufferAndNoKeys) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    HeadlessDisplay display(fds[1]);
    EXPECT_FALSE(display.Interactive());
    display.PlainLine("Deleting File -> OLD.ZIP");
    display.PlainLine("▒▒▒▒▒      Runtime error");
    display.Bell();
    // Not forced, so nothing is written. The two lines are also far below the 64 KB limit and come
    // well within the quarter second that began with the display's construction.
    display.Present(test::FilledScreen('x', 0x1F), CursorState{}, false);
    pollfd p{fds[0], POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "held in the buffer";
    display.Present(test::FilledScreen('x', 0x1F), CursorState{}, true);
    char first[256];
    const ssize_t got = read(fds[0], first, sizeof first);
    EXPECT_EQ(std::string(first, got > 0 ? static_cast<size_t>(got) : 0),
              "Deleting File -> OLD.ZIP\n▒▒▒▒▒      Runtime error\n");
    // The forced present restarted the quarter second, so this line is held again until
    // HandOnLines.
    display.PlainLine("[ φ Program Completed Normally φ ]");
    EXPECT_EQ(poll(&p, 1, 0), 0) << "held in the buffer";
    display.HandOnLines();  // as at the end of a listing
    EXPECT_EQ(poll(&p, 1, 0), 1);
    EXPECT_FALSE(display.KeyWaiting());
  }
  // The display does not close its descriptor; closing it here lets the loop below reach the end
  // of the pipe.
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  EXPECT_EQ(out, "[ φ Program Completed Normally φ ]\n");
}

TEST(ScreenDump, TextLinesThenAttributeLines) {
  test::TempDir dir;
  ScreenBuffer frame = test::FilledScreen(' ', 0x07);
  frame.At(1, 1) = Cell{0xB1, 0x1B};
  frame.At(80, 25) = Cell{'Z', 0x8C};
  // A zero byte is dumped as a space, so the first text line still shows 79 of them after the
  // shaded cell.
  frame.At(2, 1) = Cell{0, 0x07};
  const std::string path = (dir / "screen.txt").string();
  ASSERT_TRUE(WriteScreenDump(path, frame));
  const std::string dump = test::ReadFile(path);
  std::vector<std::string> lines;
  // Counts only lines that end in a newline, so a last line without one would make the total fall
  // short of 50.
  for (size_t start = 0, end; (end = dump.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(dump.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines[0], "▒" + std::string(79, ' '));
  EXPECT_EQ(lines[24], std::string(79, ' ') + "Z");
  std::string grey;
  for (int col = 2; col <= 80; ++col) grey += "07";
  EXPECT_EQ(lines[25], "1B" + grey);
  // Two digits for each of 80 cells make 160; from 156 on stand columns 79 and 80, "07" and "8C".
  EXPECT_EQ(lines[49].substr(156), "078C");
  EXPECT_FALSE(WriteScreenDump((dir / "no/such/dir/x").string(), frame));
}

}  // namespace
}  // namespace vnt
