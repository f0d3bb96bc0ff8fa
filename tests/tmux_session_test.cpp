/*
 * Runs real shell commands under tmux to check the session helper. One test types an answer to a
 * waiting command and checks its screen, exit code and cursor; the other has the command report
 * its terminal's size.
 */
#include "support/tmux_session.h"

#include <gtest/gtest.h>

namespace vnt::test {
namespace {

TEST(TmuxSession, ShowsTheCommandTakesKeysAndGivesItsExitCode) {
  TmuxSession session(
      "printf 'ready %s\\n' \"$GREETING\"; read line; echo \"got $line\"; pwd; exit 7",
      {{"GREETING", "from the test"}}, "/tmp");
  ASSERT_TRUE(session.Started());
  ASSERT_TRUE(session.WaitForText("ready from the test")) << session.CapturePane();
  EXPECT_FALSE(session.WaitForExit(std::chrono::milliseconds(100))) << "waits for a line";
  session.SendKeys("a b", true);
  session.SendKeys("Enter");
  EXPECT_EQ(session.WaitForExit(), 7);
  EXPECT_TRUE(session.WaitForText("got a b")) << session.CapturePane();
  const auto lines = session.CaptureLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "ready from the test");
  // Row 1 holds the terminal's echo of the typed "a b", so the command's own answer comes on the
  // row after it.
  EXPECT_EQ(lines[2], "got a b");
  EXPECT_EQ(lines[3], "/tmp");
  EXPECT_EQ(session.Cursor(), std::make_pair(1, 5));
}

TEST(TmuxSession, PaneIs80By25) {
  TmuxSession session("stty size; tput cols");
  ASSERT_TRUE(session.Started());
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_TRUE(session.WaitForText("25 80")) << session.CapturePane();
  EXPECT_EQ(session.CaptureLines().size(), 25u);
}

}  // namespace
}  // namespace vnt::test
