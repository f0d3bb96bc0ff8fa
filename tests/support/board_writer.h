#pragma once
// Writes PCBoard board trees for tests and demos: PCBOARD.DAT, the conference file,
// DIR-list files, DIR listings, the listed files, an exclude file and a vnt
// configuration file, all under one host directory that stands for drive C:
// (a run finds it through VNT_DRIVE_C).
//
// Typical use in a whole-program test:
//
//   TempDir dir;
//   Board board(dir.path());
//   Area& utils = board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\UTILS", "Utilities");
//   utils.Heading("=====[ Utilities ]=====");   // see the note on headings below
//   utils.Add({.name = "OLD.ZIP", .size = 1234, .daysOld = 800, .description = "Old one",
//              .continuations = {"second line", ""}});   // "" is a bar-only line
//   utils.Add({.name = "GONE.ZIP", .size = 10, .mark = "DELETED "});
//   Conference& sup = board.AddConference("SUPPORT", "C:\\PCB\\SUPPORT\\DIR.LST");
//   sup.AddArea("C:\\PCB\\SUPPORT\\DIR1", "C:\\FILES\\SUPPORT", "Support files").Add(...);
//   board.config.confs = {"SUPPORT"};
//   board.Write();            // then run vnt with {"VNT_DRIVE_C", dir.path()} and
//                             // board.configPath as its first argument
//
// Names given to the board are DOS names ("C:\PCB\DIR1"); HostPath turns one into the
// file the run will use. Dates are given as days before today so fixtures never go stale
// (a test that runs across midnight may see ages one day larger). The main board's upload
// area is there by default (C:\PCB\UPLOAD, C:\FILES\UPLOAD). A heading line that begins
// with a capital letter, a digit or one of !#$%&()*^ is an entry line to the run, and is
// judged like one; begin headings with a blank, "=" or "-". The Add... functions return
// references that stay valid while more are added.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vnt::test {

/// A calendar date.
struct CivilDate {
  int year = 2000;
  int month = 1;
  int day = 1;
  bool operator==(const CivilDate&) const = default;
};

/// Lines joined, each followed by CR LF.
std::string CrLf(const std::vector<std::string>& lines);

/// Today's local date.
CivilDate Today();
/// The date `days` days before `date` (after it when days is negative).
CivilDate DaysBefore(const CivilDate& date, int days);
/// A DIR date field, "MM-DD-YY".
std::string DateFieldText(const CivilDate& date);

/// One entry of a DIR listing and, unless told otherwise, its file.
struct Entry {
  std::string name{};        ///< first word, columns 1-12 ("NAME.EXT")
  int64_t size = 0;          ///< right-aligned to end in column 21
  int daysOld = 0;           ///< the date field is today minus this many days
  std::string description{}; ///< from column 34
  /// Lines after the entry line: 31 blanks, "| " and the text; an empty text gives a
  /// line that ends with the bar.
  std::vector<std::string> continuations{};
  /// Put in the date field in place of the date: "DELETED " or "OFF-LINE" (any text,
  /// written over columns 24-31).
  std::string mark{};
  bool writeFile = true;                 ///< create the file in the area's download directory
  std::optional<int64_t> fileSize{};     ///< the file's size when it differs from `size`
  std::optional<int> fileDaysOld{};      ///< the file's mtime when it differs from `daysOld`
};

/// The entry line of an entry: name, size, date (or mark) and description.
std::string EntryLine(const Entry& entry, const CivilDate& today);
/// A continuation line: 31 blanks, "| " and the text; just the bar for an empty text.
std::string ContinuationLine(const std::string& text);
/// A 96-byte DIR-list record: 30 DIR path + 30 download path + 35 description, blank
/// padded and cut, and the byte 0x01.
std::string DirListRecordBytes(const std::string& dirFile, const std::string& downloadPath,
                               const std::string& description);
/// The host path of a DOS name under driveC: "C:\A\B" and "\A\B" become driveC/A/B; an
/// existing component is matched without regard to letter case, as the run does.
std::filesystem::path HostPath(const std::filesystem::path& driveC, const std::string& dosName);

/// One file area: its record fields and the lines of its DIR listing.
struct Area {
  std::string dirFile{};     ///< DOS name of the DIR listing (at most 30 characters)
  std::string downloadPath{};  ///< DOS directory of its files (at most 30 in the record)
  std::string description{};  ///< at most 35 characters
  bool writeListing = true;  ///< false leaves the listing file missing

  /// A line as it stands (heading, ruler, blank line, sub-heading, trailing text).
  Area& Heading(const std::string& line) { return Line(line); }
  Area& Line(const std::string& line);
  /// An entry with its continuation lines.
  Area& Add(const Entry& entry);

  struct Item {
    bool isEntry = false;
    std::string line;
    Entry entry;
  };
  std::vector<Item> items{};  ///< in listing order
};

/// A conference: its block in the conference file, its DIR-list file and its areas.
struct Conference {
  std::string name;        ///< first word of the block's line 1
  std::string dirList;     ///< block line 31: DOS name of its DIR-list file
  std::deque<Area> areas;  ///< its DIR-list records, in order
  Area upload;             ///< block lines 15 and 16; no upload area when its dirFile is empty
  bool writeDirList = true;  ///< false leaves the DIR-list file missing

  /// Appends an area (a record of the DIR-list file).
  Area& AddArea(const std::string& dirFile, const std::string& downloadPath,
                const std::string& description);
};

/// The vnt configuration file; empty or unset fields are left out.
struct Config {
  std::string pcb;                    ///< PCB; Board::Write fills in pcbDat when empty
  bool callerLog = false;             ///< CALLERLOG
  std::optional<int> numDays;         ///< NUMDAYS
  std::vector<std::string> dlFiles;   ///< DLFILE lines
  std::vector<std::string> confs;     ///< CONFS lines
  std::string reportFile;             ///< REPORTFILE
  std::string reason;                 ///< REASON
  std::string exclude;                ///< EXCLUDE
  std::string offlineDir;             ///< OFFLINE_DIR (the directory is created)
  std::string baks;                   ///< BAKS
  std::optional<int> pipe;            ///< PIPE
  bool print = false;                 ///< PRINT
  std::vector<std::string> extraLines;  ///< written last, as they stand
  /// The file's text, lines ending in CR LF.
  std::string Text() const;
};

/// A whole board under a directory that stands for drive C:.
class Board {
 public:
  explicit Board(std::filesystem::path driveC);

  // PCBOARD.DAT and the lines the run reads from it.
  std::string pcbDat = "C:\\PCB\\PCBOARD.DAT";
  std::string callerLogFile = "C:\\PCB\\CALLER";  ///< line 30
  std::string confFile = "C:\\PCB\\CNAMES";       ///< line 31
  std::string callerLogSuffix;                    ///< line 91
  std::string title = "Demo Board";               ///< line 94

  // The main board's block of the conference file.
  std::string mainDirList = "C:\\PCB\\DIR.LST";   ///< line 31
  Area mainUpload;                                ///< lines 15 (dirFile) and 16 (downloadPath)
  std::deque<Area> mainAreas;
  std::deque<Conference> conferences;

  /// More files to write: DOS name and bytes.
  std::map<std::string, std::string> extraFiles;
  /// Exclude file lines; written to config.exclude when that is set.
  std::vector<std::string> excludeLines;
  Config config;
  std::filesystem::path configPath;  ///< host path of the configuration file; driveC/vnt.cfg
  CivilDate today = Today();          ///< the day the ages count from

  /// Appends a main-board area (a record of the main DIR-list file).
  Area& AddMainArea(const std::string& dirFile, const std::string& downloadPath,
                    const std::string& description);
  /// Appends a conference with its block; upload area when uploadDir is not empty.
  Conference& AddConference(const std::string& name, const std::string& dirList,
                            const std::string& uploadDir = "", const std::string& uploadPath = "");

  /// Writes every file of the board.
  void Write();

  /// The host path of a DOS name on this board's drive C:.
  std::filesystem::path HostPath(const std::string& dosName) const;
  const std::filesystem::path& driveC() const { return driveC_; }

 private:
  void WriteArea(const Area& area) const;
  /// Writes the areas' listings and files; gives their DIR-list records.
  std::string WriteAreas(const std::deque<Area>& areas) const;
  std::filesystem::path driveC_;
};

/// The 94 lines of PCBOARD.DAT, CR LF ended; lines 30, 31, 91 and 94 as given.
std::string PcboardDatText(const std::string& callerLogFile, const std::string& confFile,
                           const std::string& callerLogSuffix, const std::string& title);
/// A block of the conference file (33 lines, CR LF ended): line 1 starts with name,
/// 15 uploadDir, 16 uploadPath, 31 dirList; the other lines are filler whose first
/// words are "0", "-1" and "C:\PCB\MSGS\" paths, never a conference's name.
std::string ConferenceBlockText(const std::string& name, const std::string& uploadDir,
                                const std::string& uploadPath, const std::string& dirList);
/// Lines in a conference block.
constexpr int kConferenceBlockLines = 33;
/// Lines in PCBOARD.DAT.
constexpr int kPcboardDatLines = 94;

/// Writes a file, making its directories; throws when it cannot.
void WriteBoardFile(const std::filesystem::path& path, const std::string& bytes);
/// Sets a file's modification time to noon of the given local date.
void SetFileDate(const std::filesystem::path& path, const CivilDate& date);

}  // namespace vnt::test
