/*
 * Builds two boards on top of Board: a small one with hand-picked entries and a generated one of
 * any chosen size. DemoBoard only fills in the description and returns it, so its caller must
 * still call Write. WriteLargeBoard writes to disk itself: Board::Write lays down the skeleton
 * with the listings left out, then a loop streams each listing line by line, so the entries are
 * never all held in memory. Both share the heading lines and set NUMDAYS to 730.
 */
#include "support/demo_board.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

namespace vnt::test {
namespace {

// Heading lines that begin with a character no entry line begins with, so that
// only entries are judged.
const std::vector<std::string> kHeadings = {
    " Filename       Size     Date    Description of File Contents",
    "============ ========  ========  =============================",
};

void AddHeadings(Area& area, const std::string& title) {
  const std::string banner = "=====[ " + title + " ]";
  // Pads the banner to 70 characters: for "Games" it is 14 long and gets 56 more "=". The test
  // keeps a longer title from wrapping the unsigned subtraction round to a huge count.
  area.Heading(banner + std::string(banner.size() < 70 ? 70 - banner.size() : 0, '='));
  for (const std::string& line : kHeadings) area.Heading(line);
}

}  // namespace

// The ages are chosen around the 730 days set in config below. Entries that give no daysOld have
// age 0, which their mark hides in the listing but which still dates their file unless fileDaysOld
// is given.
Board DemoBoard(const std::filesystem::path& driveC) {
  Board board(driveC);
  board.title = "The vnt Demo Board";

  Area& utils = board.AddMainArea("C:\\PCB\\DIR\\DIR1", "C:\\FILES\\UTILS", "Utilities and tools");
  AddHeadings(utils, "Utilities and tools");
  // EDGE731, EDGE730 and DISKCHK, at 729 days, stand one day apart across the limit. The empty
  // continuations give bar-only lines, once after a text line and once before one. Line and Add
  // return the area, which lets headings and entries be chained in listing order.
  utils.Add({.name = "PKARC36.EXE", .size = 202574, .daysOld = 1500,
             .description = "Archive utility, self-extracting",
             .continuations = {"Needs DOS 3.0 or later", ""}})
      .Add({.name = "LIST95.ZIP", .size = 88123, .daysOld = 800, .description = "Text file viewer"})
      .Add({.name = "EDGE731.ZIP", .size = 4096, .daysOld = 731,
            .description = "One day past the limit"})
      .Add({.name = "EDGE730.ZIP", .size = 4096, .daysOld = 730,
            .description = "Exactly at the limit"})
      .Line("")
      .Line("--- Disk tools ---")
      .Add({.name = "DISKCHK.ZIP", .size = 51200, .daysOld = 729,
            .description = "Disk checker", .continuations = {"", "Shareware"}})
      .Add({.name = "NEWTOOL.ZIP", .size = 12000, .daysOld = 3,
            .description = "Uploaded this week", .continuations = {"Uploaded by: Demo User"}})
      .Add({.name = "KEEPME.ZIP", .size = 3000, .daysOld = 1000,
            .description = "Old, but named in the exclude file"})
      .Line("")
      .Line("-- end of Utilities --");

  Area& games = board.AddMainArea("C:\\PCB\\DIR\\DIR2", "C:\\FILES\\GAMES", "Games");
  AddHeadings(games, "Games");
  // OLDGAME and MOVED look as if an earlier run had handled them. OLDGAME is listed with 10000
  // bytes, but its file is empty and 40 days old; MOVED has no file in this area, as its bytes are
  // put in the off-line directory further down.
  games.Add({.name = "DOOMDEMO.ZIP", .size = 240000, .daysOld = 900,
             .description = "Shooter demo",
             .continuations = {"Episode one only", "Needs a 386"}})
      .Add({.name = "OLDGAME.ZIP", .size = 10000, .description = "Truncated earlier",
            .mark = "DELETED ", .fileSize = 0, .fileDaysOld = 40})
      .Add({.name = "MOVED.ZIP", .size = 50000, .description = "Moved off-line earlier",
            .mark = "OFF-LINE", .writeFile = false})
      .Add({.name = "TETRIS.ZIP", .size = 30000, .daysOld = 100, .description = "Falling blocks"});

  Area& text = board.AddMainArea("C:\\PCB\\DIR\\DIR3", "C:\\FILES\\TEXT", "Text files");
  AddHeadings(text, "Text files (excluded area)");
  // Well past the limit, so only the exclude line for C:\FILES\TEXT speaks for keeping it.
  text.Add({.name = "ANCIENT.TXT", .size = 2000, .daysOld = 2000,
            .description = "Very old, in an excluded area"});

  // Replaces the default listing name set by the Board constructor, so the upload listing sits
  // beside DIR1 to DIR3.
  board.mainUpload.dirFile = "C:\\PCB\\DIR\\UPLOAD";
  board.mainUpload.downloadPath = "C:\\FILES\\UPLOAD";
  AddHeadings(board.mainUpload, "New uploads");
  board.mainUpload
      .Add({.name = "FRESH.ZIP", .size = 5000, .daysOld = 1, .description = "Just uploaded"})
      .Add({.name = "OLDUP.ZIP", .size = 7000, .daysOld = 760,
            .description = "Never moved from uploads"});

  Conference& support = board.AddConference("SUPPORT", "C:\\PCB\\SUPPORT\\DIR.LST",
                                            "C:\\PCB\\SUPPORT\\UPLOAD",
                                            "C:\\FILES\\SUPPORT\\UPLOAD");
  Area& docs = support.AddArea("C:\\PCB\\SUPPORT\\DIR1", "C:\\FILES\\SUPPORT\\DOCS",
                               "Support documents");
  AddHeadings(docs, "Support documents");
  // NOEXT covers a name with no dot, which EntryLine pads to 12 columns like the others.
  docs.Add({.name = "MANUAL.TXT", .size = 40000, .daysOld = 1200, .description = "User manual",
            .continuations = {"Chapters 1 to 12"}})
      .Add({.name = "FAQ.TXT", .size = 8000, .daysOld = 20, .description = "Questions and answers"})
      .Add({.name = "NOEXT", .size = 1234, .daysOld = 900,
            .description = "A name without extension"});
  Area& patches = support.AddArea("C:\\PCB\\SUPPORT\\DIR2", "C:\\FILES\\SUPPORT\\PATCHES",
                                  "Patches");
  AddHeadings(patches, "Patches");
  // PATCH0 has an empty file and no fileDaysOld, so unlike OLDGAME its file is dated today.
  patches.Add({.name = "PATCH0.ZIP", .size = 900, .description = "Withdrawn", .mark = "DELETED ",
               .fileSize = 0})
      .Add({.name = "PATCH1.ZIP", .size = 950, .daysOld = 740, .description = "First patch",
            .continuations = {""}})
      .Add({.name = "PATCH2.ZIP", .size = 1000, .daysOld = 10, .description = "Second patch"});
  AddHeadings(support.upload, "Support uploads");
  support.upload
      .Add({.name = "HELPME.ZIP", .size = 500, .daysOld = 2, .description = "A question"})
      .Add({.name = "STALE.ZIP", .size = 600, .daysOld = 745, .description = "Never answered"});

  Conference& archive = board.AddConference("ARCHIVE", "C:\\PCB\\ARCHIVE\\DIR.LST");
  Area& old = archive.AddArea("C:\\PCB\\ARCHIVE\\DIR1", "C:\\FILES\\ARCHIVE", "Old archive");
  // This listing goes without the shared headings: a blank line and an indented title stand in for
  // them, and neither starts like an entry.
  old.Line("").Line("   Old archive, kept for the record");
  old.Add({.name = "OLDEST.ARC", .size = 77777, .daysOld = 3000,
           .description = "From the early days"})
      .Add({.name = "RECENT.ARC", .size = 1111, .daysOld = 365, .description = "One year old"});

  // The 50000 bytes match the size in MOVED's listing line. Extra files get no set date, so this
  // one carries the time it was written.
  board.extraFiles["C:\\OFFLINE\\MOVED.ZIP"] = std::string(50000, 'm');

  // Covers four forms: a comment line, a bare file name, a directory path and a comment after a
  // path. Board::Write puts them in the file named by config.exclude.
  board.excludeLines = {
      "; Files and areas that vnt must never touch",
      "KEEPME.ZIP",
      "C:\\FILES\\TEXT      ; the whole text area",
  };
  board.config.callerLog = true;
  board.config.numDays = 730;
  board.config.dlFiles = {"C:\\FILES\\UPLOAD"};
  board.config.confs = {"SUPPORT", "ARCHIVE"};
  board.config.reportFile = "C:\\VNT.RPT";
  board.config.reason = "Expired: not downloaded in two years";
  board.config.exclude = "C:\\PCB\\VNT.EXC";
  board.config.offlineDir = "C:\\OFFLINE";
  board.config.baks = "YES";
  return board;
}

void WriteLargeBoard(const std::filesystem::path& driveC, const LargeBoardOptions& options) {
  // Later code relies on these limits: days at or above minDays keeps `dates` from being empty,
  // and a negative fileBytes would turn into a huge string length.
  if (options.areas < 1 || options.entries < 0 || options.minDays < 0 ||
      options.days < options.minDays || options.fileBytes < 0)
    throw std::invalid_argument(
        "areas must be 1 or more, entries and file bytes 0 or more, days at least minDays");
  Board board(driveC);
  board.title = "vnt Benchmark Board";
  Conference& bench = board.AddConference("BENCH", "C:\\PCB\\BENCH\\DIR.LST");
  // Rounds up, so the main board gets the odd area: 5 areas split into 3 and 2. A single area goes
  // to the main board and leaves BENCH with an empty DIR list.
  const int mainCount = (options.areas + 1) / 2;
  std::vector<Area*> areas;
  for (int i = 1; i <= options.areas; ++i) {
    const std::string n = std::to_string(i);
    const std::string dir = "C:\\PCB\\BENCH\\DIR" + n, files = "C:\\FILES\\BENCH\\A" + n;
    Area& area = i <= mainCount ? board.AddMainArea(dir, files, "Benchmark area " + n)
                                : bench.AddArea(dir, files, "Benchmark area " + n);
    area.writeListing = false;  // streamed below
  }
  // Main-board areas come first, then those of BENCH, which is also the order of their numbers.
  // The pointers stay good because no area is added after this.
  for (Area& area : board.mainAreas) areas.push_back(&area);
  for (Area& area : bench.areas) areas.push_back(&area);
  board.config.numDays = 730;
  board.config.confs = {"BENCH"};
  board.config.reportFile = "C:\\BENCH.RPT";
  // The download directories are made first and the listings named from their directory's
  // host path: a name that is not there yet would have its whole directory read to match
  // its letter case, once for every area of a board of many thousands.
  const std::filesystem::path filesRoot = board.HostPath("C:\\FILES\\BENCH");
  for (int i = 1; i <= options.areas; ++i)
    std::filesystem::create_directories(filesRoot / ("A" + std::to_string(i)));
  // Must come before the streaming loop: writing BENCH's DIR list creates C:\PCB\BENCH, and
  // opening an ofstream does not create directories.
  board.Write();
  const std::filesystem::path listingRoot = board.HostPath("C:\\PCB\\BENCH");

  // Date fields for every age, so that the loop below makes no calendar calls.
  std::vector<std::string> dates;
  // Both ends are included, so ages 0 to 1000 give 1001 strings.
  for (int age = options.minDays; age <= options.days; ++age)
    dates.push_back(DateFieldText(DaysBefore(board.today, age)));

  // The remainders 5 and 8 used below are the sizes of these two arrays and must change with them.
  static const std::array<const char*, 5> kExtensions = {"ZIP", "ARJ", "LZH", "TXT", "EXE"};
  static const std::array<const char*, 8> kWords = {"Utility", "for", "the", "BBS", "with",
                                                    "source", "and", "docs"};
  // With a fixed seed, equal options give the same names, sizes and words on each run; the dates
  // still move with today. Adding or removing a draw changes what comes after it.
  std::mt19937 random(12345);
  // Runs on across all areas, so file names stay distinct over the whole board until the seven
  // digits wrap at 10000000.
  long serial = 0;
  std::vector<char> buffer(1 << 20);  // so that a listing goes out in large writes
  const std::string content(static_cast<size_t>(options.fileBytes), 'x');
  for (const Area* area : areas) {
    std::ofstream out;
    // Set before open, because libstdc++ ignores a buffer given to a file that is already open.
    // The buffer is declared outside the loop so that it outlives each stream.
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::string& dosName = area->dirFile;
    // Takes the part after the last backslash: "C:\PCB\BENCH\DIR7" gives DIR7.
    out.open(listingRoot / dosName.substr(dosName.rfind('\\') + 1),
             std::ios::binary | std::ios::trunc);
    out << "=====[ " << area->description << " ]=====\r\n";
    for (const std::string& line : kHeadings) out << line << "\r\n";
    const std::filesystem::path files = board.HostPath(area->downloadPath);
    // Comes on top of options.entries and gets no file, even when files are asked for. The G keeps
    // its name apart from the F names, though both use the same counter.
    if (options.deletedEntry) {
      char name[16];
      snprintf(name, sizeof name, "G%07ld.ZIP", ++serial % 10000000);
      out << EntryLine({.name = name, .size = 1000, .description = "Removed by the sysop",
                        .mark = "DELETED "},
                       board.today)
          << "\r\n";
    }
    for (int e = 0; e < options.entries; ++e) {
      char name[16];
      // The name is 12 characters, such as F0000001.ZIP, so it fills the name columns exactly and
      // fits the buffer with its terminator.
      snprintf(name, sizeof name, "F%07ld.%s", ++serial % 10000000, kExtensions[random() % 5]);
      // The ready-made date goes in as the mark, which EntryLine copies without working out a
      // date. The listed size is random and unrelated to fileBytes, so line and file need not
      // agree.
      const Entry entry{.name = name, .size = static_cast<int64_t>(random() % 2000000),
                        .mark = dates[random() % dates.size()]};
      std::string line = EntryLine(entry, board.today);
      const int words = 4 + static_cast<int>(random() % 4);
      // Adds 4 to 7 words to a line whose description is empty, so the first one starts in the
      // description column and gets no blank before it.
      for (int w = 0; w < words; ++w) line += (w ? " " : "") + std::string(kWords[random() % 8]);
      out << line << "\r\n";
      // The draw lies between 0 and 99, so 0 percent gives no continuation lines and 100 gives one
      // to every entry.
      if (static_cast<int>(random() % 100) < options.continuationPercent)
        out << ContinuationLine("Uploaded by: Bench User " + std::to_string(random() % 1000))
            << "\r\n";
      if (options.files) {
        std::ofstream file(files / name, std::ios::binary | std::ios::trunc);
        file.write(content.data(), static_cast<std::streamsize>(content.size()));
      }
    }
    // Closing first brings out errors from the last buffered part, which the test would otherwise
    // miss.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + area->dirFile);
  }
}

}  // namespace vnt::test
