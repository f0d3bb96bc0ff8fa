/*
 * Checks the loading of the PCBoard files against a fake file system, from the areas and settings
 * it fills to the exit code and console line of each failed open. Board holds the contents of the
 * files as plain members; a test changes them and then calls Load, which writes the files and runs
 * the loader. Changes to those contents after Load have no effect. A load that returned gives
 * kReturned, and one that ended the run gives its exit code.
 */
#include "driver/board_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/windows.h"
#include "platform/screen.h"
#include "support/board_writer.h"
#include "support/screen_run.h"
#include "support/temp_dir.h"

namespace vnt {
namespace {

constexpr const char* kPcboardDat = "C:\\PCB\\PCBOARD.DAT";
constexpr const char* kConfFile = "C:\\PCB\\CNAMES";
constexpr const char* kDirList = "C:\\PCB\\DIR.LST";
constexpr int kReturned = -1;  // TestRun::Halts when the step returned

/// count CR LF lines, numbered from 1; the lines not given are empty, those past count
/// left out.
std::string NumberedLines(int count, const std::vector<std::pair<int, std::string>>& given) {
  std::vector<std::string> lines(count);
  for (const auto& [n, text] : given) {
    if (n <= count) lines[n - 1] = text;
  }
  return test::CrLf(lines);
}

// Descriptions keep the full 35 characters of their field, so expected ones need their trailing
// blanks; a longer string would be cut to n.
std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

/// One 96-byte record from its three fields.
const auto Record = test::DirListRecordBytes;

// The three Area fields the loader sets, in a type that EXPECT_EQ can compare and print.
struct AreaRow {
  std::string dirFile, downloadPath, description;
  bool operator==(const AreaRow&) const = default;
};

// GoogleTest finds this by its name and argument type, and a failed comparison then shows the
// fields as text.
void PrintTo(const AreaRow& a, std::ostream* os) {
  *os << "{\"" << a.dirFile << "\", \"" << a.downloadPath << "\", \"" << a.description << "\"}";
}

const AreaRow kUpload{"C:\\PCB\\UPLOAD", "C:\\FILES\\UPLOAD\\", "Upload Directory        "};

/// A run whose PCBoard files name each other, ready for LoadPcboardFiles.
struct Board {
  Board() {
    run.settings.pcbFile = kPcboardDat;
    // The progress window, as the configuration step leaves it.
    t.windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, false);
    // Hidden at the start, so that a visible cursor after a failed load shows that ending the run
    // brought it back.
    t.console.HideCursor();
    pcboardDat = {{30, "C:\\PCB\\CALLER"}, {31, kConfFile}, {91, "1"}, {94, "The Test Board"}};
    confFile = {{1, "Main Board"}, {15, "C:\\PCB\\UPLOAD"}, {16, "C:\\FILES\\UPLOAD\\"},
                {31, kDirList}};
  }

  /// Writes the files and loads them; gives TestRun::Halts' code.
  int Load() {
    // A count of 0 leaves PCBOARD.DAT out altogether, which tests a missing file and not an empty
    // one.
    if (pcboardDatLines > 0) t.fs.AddFile(kPcboardDat, NumberedLines(pcboardDatLines, pcboardDat));
    t.fs.AddFile(kConfFile, NumberedLines(40, confFile));
    t.fs.AddFile(kDirList, dirList);
    return t.Halts([&] { LoadPcboardFiles(run); });
  }

  std::vector<AreaRow> Areas() const {
    std::vector<AreaRow> rows;
    for (const Area& a : run.table.mainAreas) rows.push_back({a.dirFile, a.downloadPath, a.description});
    return rows;
  }

  test::ScreenRun t;
  // Bound to t's run, so it has to be declared after t: members are initialised in the order of
  // their declaration.
  vnt::Run& run = t.run;
  int pcboardDatLines = 94;
  std::vector<std::pair<int, std::string>> pcboardDat, confFile;
  std::string dirList;
};

TEST(BoardFiles, AreasFollowTheRecordsWithTheUploadAreaLast) {
  struct Case {
    const char* what;
    std::string dirList;
    std::vector<AreaRow> want;
  };
  const AreaRow one{"C:\\PCB\\DIR1", "C:\\FILES\\ONE\\", Padded("Games", 35)};
  const std::string a = Record("C:\\PCB\\DIR1", "C:\\FILES\\ONE\\", "Games");
  // In the last case 96 + 95 bytes follow each other: the first record gives an area, and the 95
  // bytes left over give none.
  const std::vector<Case> cases = {
      {"empty DIR-list file", "", {kUpload}},
      {"three records in file order",
       a + Record("C:\\PCB\\DIR2", "C:\\FILES\\TWO", "Utilities") +
           Record("C:\\PCB\\DIR3", "D:\\THREE", "Text files"),
       {one,
        {"C:\\PCB\\DIR2", "C:\\FILES\\TWO", Padded("Utilities", 35)},
        {"C:\\PCB\\DIR3", "D:\\THREE", Padded("Text files", 35)},
        kUpload}},
      {"blank path fields", Record("", "", "Nothing here"),
       {{"", "", Padded("Nothing here", 35)}, kUpload}},
      {"paths lose their blanks at both ends, the description keeps its own",
       Record("   C:\\PCB\\DIR9", "  C:\\NINE", "  Two leading blanks"),
       {{"C:\\PCB\\DIR9", "C:\\NINE", Padded("  Two leading blanks", 35)}, kUpload}},
      {"a trailing partial record is ignored", a + a.substr(0, 95), {one, kUpload}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.dirList = c.dirList;
    ASSERT_EQ(board.Load(), kReturned);
    EXPECT_EQ(board.Areas(), c.want);
    EXPECT_EQ(board.run.table.mainAreaCount(), static_cast<int>(c.want.size()));
  }
}

TEST(BoardFiles, RealDirListOf602Records) {
  const std::string data = std::string(VNT_SOURCE_DIR) + "/tests/data/walnut-cpm-bbs/";
  Board board;
  board.dirList = test::ReadFile(data + "DIR.LST");
  // Guards the data file itself: a copy with changed line ends or a lost byte fails here and not
  // in some area further down.
  ASSERT_EQ(board.dirList.size(), 602u * 96);
  ASSERT_EQ(board.Load(), kReturned);

  // The board's own list of download paths gives each record's path field in full.
  std::vector<std::string> paths;
  const std::string text = test::ReadFile(data + "DLPATH.LST");
  // Takes only lines closed by CR LF; end + 2 steps over both characters.
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    paths.push_back(text.substr(at, end - at));
  }
  ASSERT_EQ(paths.size(), 602u);

  const AreaList& areas = board.run.table.mainAreas;
  // The 602 records and the upload area, which therefore stands at index 602.
  ASSERT_EQ(areas.size(), 603u);
  for (size_t i = 0; i < 602; ++i) {
    // The list lacks the drive, and the record holds only 30 characters of the path, so the
    // expected value gets "n:" in front and is then cut.
    std::string path = ("n:" + paths[i]).substr(0, 30);
    // The loader trims the path, so blanks at the end of the cut piece must go here too.
    path.erase(path.find_last_not_of(' ') + 1);
    EXPECT_EQ(areas[i].dirFile, "n:\\_bbs\\pcb\\dir" + std::to_string(i + 1)) << "area " << i + 1;
    EXPECT_EQ(areas[i].downloadPath, path) << "area " << i + 1;
    EXPECT_EQ(areas[i].description.size(), 35u) << "area " << i + 1;
  }
  EXPECT_EQ(areas[0].description, Padded("Beehive collection", 35));
  EXPECT_EQ(areas[172].description, Padded("m     Source and Assembly", 35));
  EXPECT_EQ(areas[172].downloadPath, "n:\\emulator\\unix\\z80pack\\cpmsi");
  EXPECT_EQ(areas[601].description, Padded("ZSYSTEM archived files", 35));
  EXPECT_EQ(AreaRow({areas[602].dirFile, areas[602].downloadPath, areas[602].description}),
            kUpload);
}

TEST(BoardFiles, SettingsAreTheLinesExactlyAsRead) {
  Board board;
  // 122 characters, longer than the 100 the loader reads of a line: what remains is the two blanks
  // and 98 of the letters.
  const std::string longTitle = "  " + std::string(120, 'T');
  board.pcboardDat = {{30, " C:\\PCB\\CALLER "},
                      {31, kConfFile},
                      {91, "2x"},
                      {94, longTitle}};
  board.confFile = {{1, "Main Board"},
                    {15, "  C:\\PCB\\UPLOAD  "},
                    {16, "C:\\FILES\\UPLOAD\\  "},
                    {31, kDirList}};
  ASSERT_EQ(board.Load(), kReturned);
  const RunSettings& s = board.run.settings;
  EXPECT_EQ(s.callerLogFile, " C:\\PCB\\CALLER ");
  EXPECT_EQ(s.confFile, kConfFile);
  EXPECT_EQ(s.callerLogSuffix, "2");
  EXPECT_EQ(s.titleText, longTitle.substr(0, 100));
  EXPECT_EQ(s.mainDirList, kDirList);
  EXPECT_EQ(s.mainUploadDir, "  C:\\PCB\\UPLOAD  ");
  EXPECT_EQ(s.mainUploadPath, "C:\\FILES\\UPLOAD\\  ");
  // The upload area's listing is trimmed; its directory is taken as it stands.
  ASSERT_EQ(board.run.table.mainAreaCount(), 1);
  EXPECT_EQ(board.run.table.mainAreas[0].dirFile, "C:\\PCB\\UPLOAD");
  EXPECT_EQ(board.run.table.mainAreas[0].downloadPath, "C:\\FILES\\UPLOAD\\  ");
  // The screen holds code page 437, where φ is one byte and so one cell; converted, the expected
  // text fills exactly the 36 cells read.
  EXPECT_EQ(board.t.ScreenText(22, 3, 36),
            Utf8ToCp437("[ φ   Loading PCBoard.DAT File   φ ]"));
  EXPECT_EQ(board.t.console.Screen().At(22, 3).attr, MakeAttr(14, 4));
}

TEST(BoardFiles, CallerLogSuffixIsTheFirstCharacterOfLine91) {
  // The last case shows that the line is not trimmed first: " D" gives the blank, not the D.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"A", "A"}, {"BC", "B"}, {" D", " "}};
  for (const auto& [line, want] : cases) {
    Board board;
    board.pcboardDat[2] = {91, line};
    ASSERT_EQ(board.Load(), kReturned) << "line 91 \"" << line << "\"";
    EXPECT_EQ(board.run.settings.callerLogSuffix, want) << "line 91 \"" << line << "\"";
  }
}

TEST(BoardFiles, ShortPcboardDatGivesEmptyValues) {
  Board board;
  board.pcboardDatLines = 35;
  board.pcboardDat = {{30, "C:\\PCB\\CALLER"}, {31, kConfFile}};
  ASSERT_EQ(board.Load(), kReturned);
  EXPECT_EQ(board.run.settings.callerLogFile, "C:\\PCB\\CALLER");
  EXPECT_EQ(board.run.settings.callerLogSuffix, "");
  EXPECT_EQ(board.run.settings.titleText, "");
}

TEST(BoardFiles, FailedOpensEndTheRunWithTheirLine) {
  struct Case {
    const char* what;
    int pcboardDatLines;
    std::string pcbFile;
    int want;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"PCBOARD.DAT missing", 0, kPcboardDat, 1,
       "DOS ERROR: File not found C:\\PCB\\PCBOARD.DAT"},
      {"no PCB line in the configuration", 94, "", 1, "I/O ERROR: File not assigned "},
      {"PCBOARD.DAT too short to name the conference file", 30, kPcboardDat, 2,
       "I/O ERROR: File not assigned "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.pcboardDatLines = c.pcboardDatLines;
    board.run.settings.pcbFile = c.pcbFile;
    EXPECT_EQ(board.Load(), c.want);
    EXPECT_EQ(board.t.display.lines, std::vector<std::string>{c.line});
    EXPECT_TRUE(board.t.console.CursorVisible());
    // The run ends before the area table is touched, so not even the upload area is there.
    EXPECT_EQ(board.run.table.mainAreaCount(), 0);
  }
}

TEST(BoardFiles, MissingConferenceFileEndsTheRunWithCode2) {
  Board board;
  board.pcboardDat[1] = {31, "C:\\PCB\\NOCONF"};
  EXPECT_EQ(board.Load(), 2);
  EXPECT_EQ(board.t.display.lines,
            std::vector<std::string>{"DOS ERROR: File not found C:\\PCB\\NOCONF"});
  EXPECT_TRUE(board.t.console.CursorVisible());
}

// The same file as in the test before, but another code: open 4 succeeds, and the refusal at open
// 6 meets the first line read from it.
TEST(BoardFiles, ConferenceFileThatCannotBeReopenedEndsTheRunWithCode1) {
  Board board;
  // Opens 1 to 3 read PCBOARD.DAT, 4 opens the conference file, 5 reads PCBOARD.DAT
  // again; from 6 on, the conference file is refused.
  board.t.fs.FailNth(test::FsOp::kOpen, 6, 5, -1);
  EXPECT_EQ(board.Load(), 1);
  ASSERT_FALSE(board.t.display.lines.empty());
  // Only the last line is compared, as others may come before it.
  EXPECT_EQ(board.t.display.lines.back(), "UNKNOWN ERROR: -1 C:\\PCB\\CNAMES");
  EXPECT_EQ(board.run.settings.callerLogFile, "C:\\PCB\\CALLER");
  EXPECT_TRUE(board.t.console.CursorVisible());
}

TEST(BoardFiles, DirListFileThatCannotBeReadIsARunTimeError) {
  struct Case {
    const char* what;
    test::FsOp op;
    int code;
  };
  const std::vector<Case> cases = {
      {"missing", test::FsOp::kOpen, 2},
      {"access denied", test::FsOp::kOpen, 5},
      {"read error", test::FsOp::kRead, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    board.dirList = Record("C:\\PCB\\DIR1", "C:\\FILES", "Files");
    // The fault is tied to the DIR-list file's name, so the two files read before it open as
    // usual.
    board.t.fs.FailFile(c.op, kDirList, c.code);
    // A run-time error shows as 1000 plus its code: a missing file gives 1002, the read error
    // 1162.
    EXPECT_EQ(board.Load(), 1000 + c.code);
    EXPECT_EQ(board.run.table.mainAreaCount(), 0);
    // Holds for the read error too, where the file was already open when the fault came.
    EXPECT_EQ(board.t.fs.OpenHandles(), 0);
    // Opened directly: no retries and no console line.
    EXPECT_TRUE(board.t.display.lines.empty());
  }
}

}  // namespace
}  // namespace vnt
