/*
 * Pins the exact wording of error codes, the format of locations, and the lines and lifetime of
 * the run-time error box, then checks the exceptions that carry a run-time error or a halt. The
 * box tests pass a recording console to ErrorBoxExit and compare what it received. One exit call
 * uses a box up, so each scenario builds its own.
 */
#include "fileio/error_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recording_console.h"

namespace vnt {
namespace {

using test::RecordingConsole;

// The cases sit on or near the range edges. 1, 99, 149, 199 and 249 have a category but no
// description, so the number stands in for it.
TEST(ErrorTextTest, CategoryAndDescription) {
  const struct {
    int16_t code;
    const char* text;
  } cases[] = {
      {2, "DOS ERROR: File not found"},
      {17, "DOS ERROR: Can't rename across drives"},
      {99, "DOS ERROR: 99"},
      {1, "DOS ERROR: 1"},
      {100, "I/O ERROR: Disk read error"},
      {106, "I/O ERROR: Bad numeric format"},
      {149, "I/O ERROR: 149"},
      {150, "CRITICAL ERROR: Disk is write-protected"},
      {152, "CRITICAL ERROR: Drive not ready"},
      {155, "CRITICAL ERROR: Bad drive request structure length"},
      {162, "CRITICAL ERROR: Hardware failure"},
      {199, "CRITICAL ERROR: 199"},
      {201, "FATAL ERROR: Range check"},
      {207, "FATAL ERROR: Bad floating point operation"},
      {249, "FATAL ERROR: 249"},
      {0, "UNKNOWN ERROR: 0"},
      {300, "UNKNOWN ERROR: 300"},
      {static_cast<int16_t>(65535), "UNKNOWN ERROR: -1"},
      {-32768, "UNKNOWN ERROR: -32768"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorText(c.code), c.text) << "code " << c.code;
}

TEST(ErrorTextTest, HexWordIsFourUpperCaseDigits) {
  const struct {
    uint16_t value;
    const char* text;
  } cases[] = {{0, "0000"}, {0x123, "0123"}, {0xABCD, "ABCD"}, {0xFFFF, "FFFF"}, {10, "000A"}};
  for (const auto& c : cases) EXPECT_EQ(HexWord(c.value), c.text) << c.value;
}

// The shades are rebuilt with a literal 60 because the originals are local to the implementation;
// a change to the box width therefore fails here.
const std::string kShade(60, '\xB1');
const std::string kShade5(5, '\xB1');

TEST(ErrorBoxTest, DrawsTheBoxOfARunTimeErrorOnce) {
  RecordingConsole console;
  ErrorBox box;
  box.Init();
  const RuntimeError error{201, 0x0001, 0x0123};
  box.ErrorBoxExit(console, &error);
  const std::vector<std::string> expected = {
      "\x07",
      kShade,
      kShade5 + "      Runtime error 201 at location 0001:0123     " + kShade5,
      std::string(55, ' ') + kShade5 + "\r" + kShade5 + "      FATAL ERROR: Range check",
      kShade,
  };
  EXPECT_EQ(console.lines, expected);
  EXPECT_EQ(console.lines[2].size(), 60u);
  EXPECT_TRUE(console.pending.empty());

  // The first call cleared the hook, so the same error adds nothing to the five lines.
  box.ErrorBoxExit(console, &error);
  EXPECT_EQ(console.lines.size(), 5u);
}

TEST(ErrorBoxTest, CodeIsASigned16BitNumberRightAlignedInThreeColumns) {
  const struct {
    int code;
    const char* column;
    const char* text;
  } cases[] = {
      {2, "  2", "DOS ERROR: File not found"},
      {101, "101", "I/O ERROR: Disk write error"},
      // A failed text open hands on 65535, which reads as -1 like its wording.
      {65535, " -1", "UNKNOWN ERROR: -1"},
  };
  for (const auto& c : cases) {
    RecordingConsole console;
    ErrorBox box;
    box.Init();
    // Offset 7 shows the zero padding of the location, "0007".
    const RuntimeError error{c.code, 0xBEEF, 7};
    box.ErrorBoxExit(console, &error);
    ASSERT_EQ(console.lines.size(), 5u) << "code " << c.code;
    EXPECT_EQ(console.lines[2],
              kShade5 + "      Runtime error " + c.column + " at location BEEF:0007     " + kShade5)
        << "code " << c.code;
    EXPECT_EQ(console.lines[3], std::string(55, ' ') + kShade5 + "\r" + kShade5 + "      " + c.text)
        << "code " << c.code;
  }
}

TEST(ErrorBoxTest, NoBoxWithoutAnErrorOrAfterADirectRun) {
  RecordingConsole console;
  const RuntimeError error{101, 1, 2};
  {
    ErrorBox box;
    box.Init();
    box.ErrorBoxExit(console, nullptr);  // a normal end
  }
  {
    ErrorBox box;
    box.Init();
    // Passing nullptr draws nothing but still clears the hook, so the real error on the next line
    // finds the box disarmed.
    box.ErrorBoxExit(console, nullptr);  // a caller's exit-report step unhooks the box
    box.ErrorBoxExit(console, &error);
  }
  {
    ErrorBox box;  // never hooked in
    box.ErrorBoxExit(console, &error);
  }
  // The three scenarios share one console, so this single check covers them all.
  EXPECT_TRUE(console.raw.empty());
}

TEST(RunErrorTest, LocationIsStableForACallSite) {
  // The default location argument is taken where RaiseRuntimeError is called. Both uses of this
  // lambda go through that one call, so file and line are the same whatever the code.
  auto raise = [](int code) {
    try {
      RaiseRuntimeError(code);
    } catch (const RuntimeError& e) {
      return e;
    }
    return RuntimeError{};
  };
  const RuntimeError first = raise(100), second = raise(101);
  EXPECT_EQ(first.code, 100);
  EXPECT_EQ(second.code, 101);
  EXPECT_EQ(first.segment, second.segment);
  EXPECT_EQ(first.offset, second.offset);

  RuntimeError other{};
  try {
    RaiseRuntimeError(100);
  } catch (const RuntimeError& e) {
    other = e;
  }
  // The offset comes from the line number, so this call must stay on a different line from the one
  // in the lambda. The segment is hashed from the file name alone and stays equal.
  EXPECT_NE(other.offset, first.offset);
  EXPECT_EQ(other.segment, first.segment);  // the same source file
}

TEST(RunErrorTest, HaltCarriesTheExitCode) {
  try {
    HaltRun(3);
    FAIL();
  } catch (const RunHalt& halt) {
    EXPECT_EQ(halt.exitCode, 3);
  }
}

}  // namespace
}  // namespace vnt
