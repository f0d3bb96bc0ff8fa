/*
 * Holds the name, number and text helpers to fixed results, mostly from tables of inputs and
 * wanted texts. The cases sit at the edges of each rule: dots in directory names, values around
 * the 16-bit and 31-bit limits, and widths of zero, below zero and above 80.
 */
#include "util/general.h"

#include <gtest/gtest.h>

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
  // "A:" is taken as a full path with nothing after the drive, hence the empty result. Names that
  // begin below 'A', or have a directory but no drive or leading backslash, keep all their text.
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
  // A dot in a directory, as in FILES.1, is no extension, and only the last one goes: DIR.A.B
  // gives DIR.A.
  for (const auto& c : backups) {
    EXPECT_EQ(StripExtension(c.name), c.stripped) << c.name;
    EXPECT_EQ(BackupName(c.name), c.backup) << c.name;
  }

  // A long listing name keeps its whole directory in the backup's name.
  const std::string deep = "C:\\" + std::string(60, 'D') + "\\DIR7.LST";
  EXPECT_EQ(BackupName(deep), "C:\\" + std::string(60, 'D') + "\\DIR7.BAK");
  EXPECT_EQ(BackupName(std::string(130, 'X')).size(), 128u);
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
  // 2147483647 is the largest number accepted, and its low 16 bits are all set, hence 65535; one
  // more gives 0.
  for (const auto& c : digits) EXPECT_EQ(DigitsValue(c.text), c.want) << "'" << c.text << "'";
  // A caller that stores the value in a signed 16-bit setting gets 40000 - 65536.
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
}

TEST(Texts, UpperCaseAndPadTo) {
  // The backquote and the brace stand just before "a" and just after "z", so a range wrong by one
  // would change them.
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
  // The width is limited to 80 before the text is cut, so asking for 85 still gives 80.
  EXPECT_EQ(PadTo(std::string(90, 'x'), 85), std::string(80, 'x'));
}

}  // namespace
}  // namespace vnt
