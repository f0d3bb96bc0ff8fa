// The board trees that tests and the demo use: every file is read back by the rules of
// its format.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/board_writer.h"
#include "support/demo_board.h"
#include "support/temp_dir.h"
#include "util/dates.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt::test {
namespace {

// The lines of a CR LF text; fails the test on a bare CR or LF.
std::vector<std::string> CrLfLines(const std::filesystem::path& path) {
  // Read whole, so that the line ends can be checked byte by byte. An empty file gives no lines.
  const std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << path << " ends without CR LF";
    // Going on would set at to npos + 2, which wraps to 1, and the text would be read again from
    // its second byte.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at));
    // The split is at CR LF pairs only, so a lone CR or LF is still inside the line and shows up
    // here.
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << path << ": "
                                                                    << lines.back();
    at = end + 2;
  }
  return lines;
}

// Tells an entry from a heading or a continuation by its first character. A blank, a lower-case
// letter or a bar starts no entry, and neither does an empty line.
bool StartsEntry(const std::string& line) {
  static const std::string kStart = "!#$%&()*0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ^";
  return !line.empty() && kStart.find(line[0]) != std::string::npos;
}

// Today goes through the same eight-character date text as the entry, so both dates are read by
// one rule. The difference is narrowed to 16 bits, which still gives the right age if a day number
// has wrapped, as long as the age is below 32768. A date after today gives a negative age.
int AgeOf(const std::string& dateField, const CivilDate& today) {
  return static_cast<int16_t>(DayNumber(DateFieldText(today), 1) - DayNumber(dateField, 1));
}

// The two paths are without their padding; the description keeps its own, so comparisons need
// PadRight to 35.
struct RecordFields {
  std::string dirFile, downloadPath, description;
};

// Line n (from 1) of the block that starts at the first line whose first word is name,
// found as the conference scan finds it.
std::string BlockLine(const std::vector<std::string>& lines, const std::string& name, size_t n) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string word = Cut(ExtractWords(1, 1, lines[i]), 30), wanted = name;
    UpperCaseInPlace(word);
    UpperCaseInPlace(wanted);
    if (word == wanted) return i + n - 1 < lines.size() ? lines[i + n - 1] : "";
  }
  // Marks the test as failed but lets it go on, so the caller gets an empty string to compare.
  ADD_FAILURE() << "no block for " << name;
  return "";
}

// A 96-byte record: 30 DIR path, 30 download path (both trimmed), 35 description.
RecordFields Record(const std::string& bytes) {
  // The fields lie at 0 to 29, 30 to 59 and 60 to 94. The byte at 95 is left to Records to check,
  // and a text shorter than 60 bytes makes substr throw.
  RecordFields fields{bytes.substr(0, 30), bytes.substr(30, 30), bytes.substr(60, 35)};
  TrimBlanks(fields.dirFile);
  TrimBlanks(fields.downloadPath);
  return fields;
}

std::vector<RecordFields> Records(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(bytes.size() % 96, 0u) << path;
  std::vector<RecordFields> records;
  // A last piece shorter than 96 bytes is not cut into fields; the size check above has already
  // reported it.
  for (size_t at = 0; at + 96 <= bytes.size(); at += 96) {
    EXPECT_EQ(bytes[at + 95], '\x01') << path << " record " << at / 96 + 1;
    records.push_back(Record(bytes.substr(at, 96)));
  }
  return records;
}

// The listing holds the area's items line for line, in the columns of the format, and
// every entry's file is there with its size and date.
void ExpectListing(const Board& board, const vnt::test::Area& area) {
  SCOPED_TRACE(area.dirFile);
  const std::vector<std::string> lines = CrLfLines(board.HostPath(area.dirFile));
  // Counts lines, not items: an entry takes one line and one more for each continuation.
  size_t at = 0;
  for (const vnt::test::Area::Item& item : area.items) {
    // An ASSERT leaves only this function, so the caller goes on with its next area.
    ASSERT_LT(at, lines.size());
    if (!item.isEntry) {
      EXPECT_EQ(lines[at++], item.line);
      continue;
    }
    const Entry& entry = item.entry;
    const std::string& line = lines[at++];
    EXPECT_TRUE(StartsEntry(line)) << line;
    EXPECT_EQ(ExtractWords(1, 1, line), entry.name) << line;
    // The size is right-aligned and ends in column 20, the date or mark fills 23 to 30 and the
    // description starts at 33. This holds while name and size fit in the first 21 columns. With a
    // 14-character name stoll would meet letters first and throw.
    EXPECT_EQ(std::stoll(line.substr(12, 9)), entry.size) << line;
    EXPECT_NE(line[20], ' ') << line;
    EXPECT_EQ(line.substr(21, 2), "  ") << line;
    EXPECT_EQ(line.substr(31, 2), "  ") << line;
    EXPECT_EQ(line.substr(33), entry.description) << line;
    // A mark such as OFF-LINE stands in the date's eight columns, so a marked line has no age to
    // check.
    if (entry.mark.empty()) {
      EXPECT_EQ(ExtractWords(3, 1, line), line.substr(23, 8)) << line;
      EXPECT_EQ(AgeOf(line.substr(23, 8), board.today), entry.daysOld) << line;
    } else {
      EXPECT_EQ(line.substr(23, 8), entry.mark) << line;
    }
    for (const std::string& more : entry.continuations) {
      ASSERT_LT(at, lines.size());
      const std::string& next = lines[at++];
      EXPECT_EQ(next.find('|'), 31u) << next;
      EXPECT_EQ(ExtractWords(1, 1, next), "|") << next;
      // An empty continuation ends at its bar and is 32 characters long, where substr(33) would
      // throw.
      EXPECT_EQ(next.size() > 33 ? next.substr(33) : "", more) << next;
    }
    const std::filesystem::path file = board.HostPath(area.downloadPath) / entry.name;
    if (!entry.writeFile) {
      EXPECT_FALSE(std::filesystem::exists(file)) << file;
      continue;
    }
    // An entry may give its file another size or date than the listing shows; without one, the
    // listing's values apply.
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(file)),
              entry.fileSize.value_or(entry.size)) << file;
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    tm local{};
    // The file's day is taken in local time. tm counts years from 1900 and months from 0, hence
    // the corrections below.
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(DaysBefore(board.today, entry.fileDaysOld.value_or(entry.daysOld)),
              (CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday})) << file;
  }
  // Lines left over mean that the writer put out something the area does not hold.
  EXPECT_EQ(at, lines.size());
}

TEST(BoardWriter, DemoBoardFilesReadBackByTheirFormats) {
  TempDir dir;
  Board board = DemoBoard(dir.path());
  board.Write();

  const std::vector<std::string> pcb = CrLfLines(board.HostPath(board.pcbDat));
  ASSERT_EQ(pcb.size(), 94u);
  EXPECT_EQ(pcb[29], board.callerLogFile);
  EXPECT_EQ(pcb[30], board.confFile);
  EXPECT_EQ(pcb[90], "");
  EXPECT_EQ(pcb[93], board.title);

  const std::vector<std::string> cnames = CrLfLines(board.HostPath(board.confFile));
  EXPECT_EQ(cnames.size(), 33u * 3);
  EXPECT_EQ(cnames[14], "C:\\PCB\\DIR\\UPLOAD");
  EXPECT_EQ(cnames[15], "C:\\FILES\\UPLOAD");
  EXPECT_EQ(cnames[30], "C:\\PCB\\DIR.LST");
  EXPECT_EQ(BlockLine(cnames, "support", 15), "C:\\PCB\\SUPPORT\\UPLOAD");
  EXPECT_EQ(BlockLine(cnames, "Support", 16), "C:\\FILES\\SUPPORT\\UPLOAD");
  EXPECT_EQ(BlockLine(cnames, "SUPPORT", 31), "C:\\PCB\\SUPPORT\\DIR.LST");
  // ARCHIVE has no upload listing. As the file is known to have 99 lines, the empty result is a
  // blank line and not one past the end.
  EXPECT_EQ(BlockLine(cnames, "ARCHIVE", 15), "");
  EXPECT_EQ(BlockLine(cnames, "ARCHIVE", 31), "C:\\PCB\\ARCHIVE\\DIR.LST");

  const std::vector<RecordFields> main = Records(board.HostPath(board.mainDirList));
  ASSERT_EQ(main.size(), 3u);
  EXPECT_EQ(main[0].dirFile, "C:\\PCB\\DIR\\DIR1");
  EXPECT_EQ(main[0].downloadPath, "C:\\FILES\\UTILS");
  EXPECT_EQ(main[0].description, PadRight("Utilities and tools", 35));
  EXPECT_EQ(main[2].downloadPath, "C:\\FILES\\TEXT");
  const std::vector<RecordFields> support = Records(board.HostPath("C:\\PCB\\SUPPORT\\DIR.LST"));
  ASSERT_EQ(support.size(), 2u);
  EXPECT_EQ(support[1].dirFile, "C:\\PCB\\SUPPORT\\DIR2");

  for (const vnt::test::Area& area : board.mainAreas) ExpectListing(board, area);
  ExpectListing(board, board.mainUpload);
  for (const Conference& conference : board.conferences) {
    for (const vnt::test::Area& area : conference.areas) ExpectListing(board, area);
    // An empty dirFile stands for a conference without an upload area, which has no listing to
    // read.
    if (!conference.upload.dirFile.empty()) ExpectListing(board, conference.upload);
  }

  // Headings are never taken for entries; the edge of NUMDAYS is there on both sides.
  std::set<int> ages;
  for (const vnt::test::Area& area : board.mainAreas) {
    for (const vnt::test::Area::Item& item : area.items) {
      if (item.isEntry) ages.insert(item.entry.daysOld);
      else EXPECT_FALSE(StartsEntry(item.line)) << item.line;
    }
  }
  EXPECT_TRUE(ages.count(730) && ages.count(731) && ages.count(3));

  EXPECT_EQ(CrLfLines(board.HostPath("C:\\PCB\\VNT.EXC"))[1], "KEEPME.ZIP");
  EXPECT_TRUE(std::filesystem::exists(board.HostPath("C:\\OFFLINE\\MOVED.ZIP")));
  // Each line is looked for anywhere in the file; their order is not checked.
  const std::vector<std::string> config = CrLfLines(dir / "vnt.cfg");
  for (const char* line : {"PCB C:\\PCB\\PCBOARD.DAT", "NUMDAYS 730", "CONFS SUPPORT",
                           "CONFS ARCHIVE", "BAKS YES", "CALLERLOG", "OFFLINE_DIR C:\\OFFLINE",
                           "EXCLUDE C:\\PCB\\VNT.EXC", "REPORTFILE C:\\VNT.RPT",
                           "DLFILE C:\\FILES\\UPLOAD"})
    EXPECT_NE(std::find(config.begin(), config.end(), line), config.end()) << line;
}

TEST(BoardWriter, LineAndRecordLayouts) {
  const CivilDate today{2026, 3, 1};
  EXPECT_EQ(DaysBefore(today, 1), (CivilDate{2026, 2, 28}));
  EXPECT_EQ(DaysBefore(CivilDate{2024, 3, 1}, 1), (CivilDate{2024, 2, 29}));
  // Two years of 365 days: 29 February 2024 lies just before the resulting date, so it is not
  // counted.
  EXPECT_EQ(DaysBefore(today, 730), (CivilDate{2024, 3, 1}));
  EXPECT_EQ(DateFieldText(CivilDate{2005, 1, 9}), "01-09-05");

  // A missing description still leaves the two blanks after the date. The last case is too long
  // for the columns: 14 + 1 + 9 characters make 24, so its date starts at 26 instead of 23, and
  // nothing is cut.
  const struct {
    Entry entry;
    std::string want;
  } lines[] = {
      {{.name = "README.TXT", .size = 123183, .daysOld = 1},
       "README.TXT     123183  02-28-26  "},
      {{.name = "A.ZIP", .size = 5, .description = "Gone", .mark = "DELETED "},
       "A.ZIP               5  DELETED   Gone"},
      {{.name = "B.ZIP", .size = 5, .mark = "OFF-LINE"}, "B.ZIP               5  OFF-LINE  "},
      {{.name = "FOURTEENCHARS1", .size = 123456789, .daysOld = 0, .description = "x"},
       "FOURTEENCHARS1 123456789  03-01-26  x"},
  };
  for (const auto& c : lines) EXPECT_EQ(EntryLine(c.entry, today), c.want) << c.entry.name;
  EXPECT_EQ(ContinuationLine("more"), std::string(31, ' ') + "| more");
  EXPECT_EQ(ContinuationLine(""), std::string(31, ' ') + "|");

  // The 40-character path must be cut to 30, or it would run into the download path and make the
  // record longer than 96 bytes.
  const std::string record = DirListRecordBytes(std::string(40, 'd'), "C:\\F", "Files");
  ASSERT_EQ(record.size(), 96u);
  const RecordFields area = Record(record);
  EXPECT_EQ(area.dirFile, std::string(30, 'd'));
  EXPECT_EQ(area.downloadPath, "C:\\F");
  EXPECT_EQ(area.description, PadRight("Files", 35));
}

TEST(BoardWriter, HostPathMatchesExistingDirectoriesWithoutRegardToCase) {
  TempDir dir;
  std::filesystem::create_directories(dir / "PCB/Dir");
  // Parts that exist take the spelling found on disk, here PCB/Dir, while DIR1, which does not
  // exist, keeps the one given. A path may leave out the drive, but another drive or a path
  // without a leading backslash throws.
  EXPECT_EQ(HostPath(dir.path(), "c:\\pcb\\DIR\\DIR1"), dir / "PCB/Dir/DIR1");
  EXPECT_EQ(HostPath(dir.path(), "\\NEW\\x"), dir / "NEW/x");
  EXPECT_EQ(HostPath(dir.path(), "C:\\FILES\\UPLOAD\\"), dir / "FILES/UPLOAD");
  EXPECT_THROW(HostPath(dir.path(), "D:\\PCB"), std::invalid_argument);
  EXPECT_THROW(HostPath(dir.path(), "PCB\\DIR1"), std::invalid_argument);
}

TEST(BoardWriter, LargeBoardStreamsEveryAreaWithSpreadAges) {
  TempDir dir;
  // The three areas are split into two of the main board and one of the conference BENCH.
  WriteLargeBoard(dir.path(), {.areas = 3, .entries = 200, .continuationPercent = 50,
                               .days = 40, .files = true});
  const std::vector<RecordFields> main = Records(dir / "PCB/DIR.LST");
  const std::vector<RecordFields> bench = Records(dir / "PCB/BENCH/DIR.LST");
  ASSERT_EQ(main.size(), 2u);
  ASSERT_EQ(bench.size(), 1u);
  EXPECT_EQ(BlockLine(CrLfLines(dir / "PCB/CNAMES"), "BENCH", 31), "C:\\PCB\\BENCH\\DIR.LST");

  const CivilDate today = Today();
  std::set<std::string> names;
  int continuations = 0, oldest = 0;
  for (const RecordFields& area : {main[0], main[1], bench[0]}) {
    for (const std::string& line : CrLfLines(HostPath(dir.path(), area.dirFile))) {
      // Tested first, so a line that is neither a continuation nor an entry, such as a heading,
      // falls through uncounted.
      if (ExtractWords(1, 1, line) == "|") {
        ++continuations;
      } else if (StartsEntry(line)) {
        const std::string name = ExtractWords(1, 1, line);
        names.insert(name);
        const int age = AgeOf(line.substr(23, 8), today);
        EXPECT_TRUE(age >= 0 && age <= 40) << line;
        oldest = std::max(oldest, age);
        EXPECT_TRUE(std::filesystem::exists(HostPath(dir.path(), area.downloadPath) / name));
      }
    }
  }
  // 3 areas of 200 entries: the set reaches 600 only if no name occurs twice, even in different
  // areas.
  EXPECT_EQ(names.size(), 600u);
  // Half of 600 entries is about 300, so the bounds leave room for a spread around that.
  EXPECT_GT(continuations, 200);
  EXPECT_LT(continuations, 400);
  // With ages limited to 40, one above 30 shows that they are not bunched near today.
  EXPECT_GT(oldest, 30);
}

}  // namespace
}  // namespace vnt::test
