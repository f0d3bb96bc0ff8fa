#pragma once
// The state of one run, passed by reference to every step: switches, settings,
// counters, the table of areas, the lists, the open files and the services.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "console/console.h"
#include "console/windows.h"
#include "fileio/error_text.h"
#include "fileio/run_error.h"
#include "fileio/shared_file.h"
#include "fileio/shared_text_file.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "run/area_ages.h"
#include "run/area_list.h"
#include "run/effects.h"
#include "run/exclude_list.h"
#include "run/field_text.h"
#include "run/exit_codes.h"
#include "run/listing_commit.h"
#include "run/listing_cursor.h"
#include "run/progress.h"
#include "util/dates.h"

namespace vnt {

inline constexpr const char* VersionText = "V.N.T. Ver 1.5";

/// The switches of the command line.
struct RunOptions {
  bool report = false, print = false, remove = false, move = false, trunc = false;
  bool conf = false, noConf = false, appDesc = false, restScr = false;
  bool test = false;  ///< /TEST: everything is done as asked, nothing but the report changes
  bool undo = false;  ///< /UNDO: the last run that changed the board is taken back
};

/// The counters of a run. The two counts are 32-bit so that large boards do not wrap.
struct RunCounters {
  int32_t entriesRead = 0;
  int32_t expiredActedOn = 0;
  int16_t pendingChanges = 0;
  int16_t reportPage = 1;
  int16_t reportLine = 9;
};

/// What a run did to the board, for its summary: counted when each step has succeeded.
struct RunTally {
  int32_t listingsRewritten = 0;
  int32_t filesRemoved = 0;
  int32_t filesMoved = 0;
  int32_t filesTruncated = 0;
  int64_t bytesFreed = 0;  ///< what the removed, moved and truncated files held
};

/// Settings from the configuration file and from PCBoard's files (widths in comments).
struct RunSettings {
  std::string configFile;        // 40
  std::string pcbFile;           // 40
  bool callerLog = false;
  int16_t numDays = 730;
  // AREADAYS lines, and the ages a free-space target lowered areas to before the scan.
  AreaAges areaAges;
  int64_t keepFree = -1;         // KEEPFREE in bytes; -1 when not given
  int16_t minDays = 30;          // MINDAYS: no target lowers an age under it
  std::string reportFile;        // 100
  std::string recordFile;        // 100; empty: no record of the run is kept
  std::string reason;            // 40
  std::string excludeFile;       // 60; emptied when the file cannot be opened
  std::string offlineDir;        // 60, upper case
  int16_t pipe = 32;
  std::string pipeIndent;        // 100
  std::string baks = "NO";       // 3, upper case
  std::string callerLogFile;     // 40
  std::string callerLogSuffix;   // 1
  std::string confFile;          // 40
  std::string titleText;         // 255
  std::string mainDirList;       // 30
  std::string mainUploadDir;     // 30
  std::string mainUploadPath;    // 60
};

/// The areas of the main board and of the conferences; grows as needed.
struct ConferenceTable {
  AreaList mainAreas;  // the main board's upload area last
  AreaList confAreas;
  std::vector<std::string> confNames;       // 40; CONFS values, later DIR-list file names
  std::vector<std::string> confUploadDir;   // 60
  std::vector<std::string> confUploadPath;  // 60
  int mainAreaCount() const { return static_cast<int>(mainAreas.size()); }
  int confAreaCount() const { return static_cast<int>(confAreas.size()); }
  int confCount() const { return static_cast<int>(confNames.size()); }
};

/// The entry being judged: its first word and its third, cut to these widths.
inline constexpr size_t kEntryNameWidth = 12;
inline constexpr size_t kEntryDateWidth = 8;
struct DirEntry {
  FieldText<kEntryNameWidth> Name;
  FieldText<kEntryDateWidth> DateField;
  bool Keep = true;
  int16_t AgeDays = 0;
  /// Expired by its date: the age it is older than, and whether that is an age a
  /// free-space target lowered its area's to.
  int16_t LimitDays = 0;
  bool ForFreeSpace = false;
};

/// The listing being processed.
struct OpenListing {
  explicit OpenListing(SharedFile& layer) : Input(layer), Output(layer), Cursor(Input) {}
  bool IsMainBoard = true;
  int Slot = 0;               // area number from 1 on its side
  std::string DirFileName;    // 30
  std::string TempFileName;   // 100
  int64_t SizeWhenOpened = -1;  // the listing's size when it was opened; -1 unknown
  FileIdentity Opened;          // the file it was when opened (device 0, inode 0: unknown)
  SharedTextFile Input;
  SharedTextFile Output;
  ListingCursor Cursor;       // the current line of Input
  /// Trades everything with another listing of the same file layer.
  void SwapWith(OpenListing& other) {
    std::swap(IsMainBoard, other.IsMainBoard);
    std::swap(Slot, other.Slot);
    DirFileName.swap(other.DirFileName);
    TempFileName.swap(other.TempFileName);
    std::swap(SizeWhenOpened, other.SizeWhenOpened);
    std::swap(Opened, other.Opened);
    Input.SwapWith(other.Input);
    Output.SwapWith(other.Output);
  }
};

/// The services a run reaches the world through.
struct Services {
  FileSystem& fs;
  Clock& clock;
  Console& console;
  Windows& windows;
  SharedFile& files;
  ErrorBox& errorBox;
  Progress& progress;
  Effects& effects;  ///< the deeds done to listings and listed files
  TextDevice& printer;  ///< where a report to "PRN" goes
};

/// One run's state; its services are reached as run.fs, run.progress and so on.
struct Run : Services {
  explicit Run(Services s)
      : Services(s), report(s.files), callerLogFileText(s.files), listing(s.files) {}

  std::vector<std::string> args;  // the command line, program name excluded
  RunOptions options;
  RunSettings settings;
  RunCounters counters;
  RunTally tally;
  ConferenceTable table;
  std::unordered_multiset<std::string> downloadFiles;  // DownloadFileList: names found by DLFILE
  ExcludeList excludeList;
  ScreenImage savedScreen;

  SharedTextFile report;             // open from LoadConfiguration to FinishRun when report
  std::string reportTemporary;       // what the report is written under until it takes its
                                     // name; empty when written under its name
  SharedTextFile callerLogFileText;  // open from StartCallerLog to EndCallerLog
  OpenListing listing;
  // Listings whose new text is written, set aside until their group is committed: put
  // on stable storage together, then each looked at last and renamed.
  std::vector<std::unique_ptr<OpenListing>> parked;
  DirEntry entry;
  TodayDayNumber today;  // the day every entry's age is counted to
  ListingCommit commit;  // the listings renamed whose directories wait for their sync
  std::string undoes;    // /UNDO: the ID of the recorded run it takes back, once chosen
};

/// The failure line of a file that will not open, the normal cursor, and the end of the run.
[[noreturn]] inline void HaltOnFailedOpen(Run& run, uint16_t result, std::string_view name,
                                          int exitCode) {
  run.progress.Notice(NoticeKind::kFailedCall, OpenFailureLine(result, name), name);
  run.progress.Halting();
  HaltRun(exitCode);
}

}  // namespace vnt
