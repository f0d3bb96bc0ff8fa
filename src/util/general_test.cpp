#include "util/general.h"

#include <gtest/gtest.h>

#include "fileio/run_error.h"
#include "support/fake_clock.h"
#include "support/fake_file_system.h"

namespace vnt {
namespace {

TEST(FileNames, ShortNameStripExtensionAndBackupName) {
  const struct {
    const char* name;
    const char* want;
  } shorts[] = {
      {"C:\\PCB\\MYRUN.CFG", "MYRUN.CFG"},
      {"\\CONFIG\\RUN.CFG", "RUN.CFG"},
      {"C:/PCB/RUN.CFG", "RUN.CFG"},
      {"RUN.CFG", "RUN.CFG"},
      {"A:", ""},
      {"AB", "AB"},
      {"1\\RUN.CFG", "1\\RUN.CFG"},
      {"SUB\\FILE.CFG", "SUB\\FILE.CFG"},
      {"..\\FILE.CFG", "..\\FILE.CFG"},
      {"C:\\PCB\\LONGFILENAME.TEXT", "LONGFILE.TEX"},
      {"C:\\A.B\\NOEXT", "NOEXT"},
      {"C:\\PCB\\A.B.C", "A.B.C"},
  };
  for (const auto& c : shorts) EXPECT_EQ(ShortName(c.name), c.want) << c.name;

  const struct {
    const char* name;
    const char* stripped;
    const char* backup;
  } backups[] = {
      {"C:\\PCB\\DIR1", "C:\\PCB\\DIR1", "C:\\PCB\\DIR1.BAK"},
      {"C:\\PCB\\DIR1.TXT", "C:\\PCB\\DIR1", "C:\\PCB\\DIR1.BAK"},
      {"D:\\FILES.1\\DIR1", "D:\\FILES.1\\DIR1", "D:\\FILES.1\\DIR1.BAK"},
      {"D:FILES.1", "D:FILES", "D:FILES.BAK"},
      {"/srv/bbs/files.1/DIR1", "/srv/bbs/files.1/DIR1", "/srv/bbs/files.1/DIR1.BAK"},
      {"DIR.A.B", "DIR.A", "DIR.A.BAK"},
      {"", "", ".BAK"},
  };
  for (const auto& c : backups) {
    EXPECT_EQ(StripExtension(c.name), c.stripped) << c.name;
    EXPECT_EQ(BackupName(c.name), c.backup) << c.name;
  }

  // A long listing name keeps its whole directory in the backup's name.
  const std::string deep = "C:\\" + std::string(60, 'D') + "\\DIR7.LST";
  EXPECT_EQ(BackupName(deep), "C:\\" + std::string(60, 'D') + "\\DIR7.BAK");
  EXPECT_EQ(BackupName(std::string(130, 'X')).size(), 128u);
}

TEST(FileNames, MakeBackupReplacesTheOlderBackup) {
  for (const bool links : {true, false}) {
    SCOPED_TRACE(links ? "with links" : "without links");
    test::FakeFileSystem fs;
    fs.linksSupported = links;
    fs.AddFile("C:\\PCB\\DIR1.TXT", "first\r\n");
    MakeBackup(fs, "C:\\PCB\\DIR1.TXT");
    // With links the file keeps its own name until its replacement takes it.
    EXPECT_EQ(fs.Exists("C:\\PCB\\DIR1.TXT"), links);
    EXPECT_EQ(fs.Contents("C:\\PCB\\DIR1.BAK"), "first\r\n");

    // The second backup in one run deletes the first.
    fs.AddFile("C:\\PCB\\DIR1.TXT", "second\r\n");
    fs.log.clear();
    MakeBackup(fs, "C:\\PCB\\DIR1.TXT");
    EXPECT_EQ(fs.log.front(), "delete C:\\PCB\\DIR1.BAK");
    EXPECT_EQ(fs.Contents("C:\\PCB\\DIR1.BAK"), "second\r\n");
  }
}

TEST(FileNames, MakeBackupEndsTheRunWhenTheBackupNameCannotBeGiven) {
  for (const test::FsOp op : {test::FsOp::kLink, test::FsOp::kRename}) {
    test::FakeFileSystem fs;
    fs.linksSupported = op == test::FsOp::kLink;
    fs.AddFile("C:\\PCB\\DIR1", "listing\r\n");
    fs.FailNth(test::FsOp::kDelete, 1, 5);  // a failed delete of the old backup is ignored
    fs.FailNth(op, 1, 5);
    try {
      MakeBackup(fs, "C:\\PCB\\DIR1");
      FAIL() << "no run-time error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code, 5);
    }
    EXPECT_EQ(fs.Contents("C:\\PCB\\DIR1"), "listing\r\n");
  }
}

TEST(Numbers, DigitsValueAndDecimalTexts) {
  const struct {
    const char* text;
    uint16_t want;
  } digits[] = {
      {"1,000", 1000},    {"-5", 5},        {"30 days", 30},      {"70000", 4464},
      {"", 0},            {"abc", 0},       {"007", 7},           {"40000", 40000},
      {"2147483647", 65535}, {"2147483648", 0}, {"99999999999999999999", 0},
  };
  for (const auto& c : digits) EXPECT_EQ(DigitsValue(c.text), c.want) << "'" << c.text << "'";
  EXPECT_EQ(static_cast<int16_t>(DigitsValue("40000")), -25536);

  EXPECT_EQ(IntText(0), "0");
  EXPECT_EQ(IntText(-12), "-12");
  EXPECT_EQ(IntText(32767), "32767");
  EXPECT_EQ(IntText(-32768), "-32768");
  EXPECT_EQ(IntText(100000), "100000");
  std::string appended = "n=";
  AppendInt(appended, INT32_MIN);
  EXPECT_EQ(appended, "n=-2147483648");
  EXPECT_EQ(TwoDigitText(5), "05");
  EXPECT_EQ(TwoDigitText(59), "59");
  EXPECT_EQ(TwoDigitText(2005), "05") << "the last two digits of a year";
  EXPECT_EQ(WordText(65535), "65535");
  EXPECT_EQ(WordText(0), "0");
}

TEST(Texts, UpperCaseAndPadTo) {
  std::string text = "abz AZ 09 {`} \x81\x82";
  UpperCaseInPlace(text);
  EXPECT_EQ(text, "ABZ AZ 09 {`} \x81\x82");

  const struct {
    const char* text;
    int16_t n;
    std::string want;
  } pads[] = {
      {"abc", 5, "abc  "},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"abc", -3, ""},
      {"", 3, "   "},
      {"abc", 200, "abc" + std::string(77, ' ')},
  };
  for (const auto& c : pads) EXPECT_EQ(PadTo(c.text, c.n), c.want) << c.text << " " << c.n;
  EXPECT_EQ(PadTo(std::string(90, 'x'), 85), std::string(80, 'x'));
}

TEST(Waiting, MillisecondsTodayAndWaitMs) {
  test::FakeClock clock(2026, 12, 22, 13, 7, 5, 42);
  EXPECT_EQ(MillisecondsToday(clock), 13 * 3600000 + 7 * 60000 + 5000 + 420);

  // The wait ends once the clock reads a time after the end; the fake clock moves
  // only when slept on, so every pass gave up a time slice.
  WaitMs(clock, 100);
  EXPECT_EQ(MillisecondsToday(clock), 13 * 3600000 + 7 * 60000 + 5000 + 530);
  EXPECT_EQ(clock.totalSleptMs, 110);
  EXPECT_EQ(clock.sleepCalls, 110);

  // Across midnight the wait ends as soon as the clock reads the new day.
  clock.Set(2026, 12, 31, 23, 59, 59, 99);
  clock.totalSleptMs = 0;
  WaitMs(clock, 20);
  EXPECT_EQ(MillisecondsToday(clock), 0);
  EXPECT_EQ(clock.totalSleptMs, 10);
  EXPECT_EQ(clock.Now().year, 2027);

  // A wait of zero or less still gives up one time slice.
  clock.sleepCalls = 0;
  WaitMs(clock, 0);
  EXPECT_GE(clock.sleepCalls, 1);
  clock.sleepCalls = 0;
  WaitMs(clock, -50);
  EXPECT_EQ(clock.sleepCalls, 1);
}

}  // namespace
}  // namespace vnt
