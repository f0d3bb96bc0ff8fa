// Whole runs of /UNDO on generated boards: a /MOVE run taken back from the run record,
// what cannot be taken back, which run a second undo takes, /UNDO /TEST, and the runs
// that find nothing to undo.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/listing_lines.h"
#include "support/board_writer.h"
#include "support/program_run.h"
#include "support/temp_dir.h"
#include "util/json_text.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const char* kDir1 = "C:\\PCB\\DIR1";
const char* kDir2 = "C:\\PCB\\DIR2";
const char* kUtils = "C:\\FILES\\UTILS";
const char* kGames = "C:\\FILES\\GAMES";
const char* kOffline = "C:\\OFFLINE\\";
const char* kRecord = "C:\\PCB\\VNT.REC";

// Every regular file under dir by its relative path, with its bytes.
using FileTree = std::map<std::string, std::string>;
FileTree Tree(const fs::path& dir) {
  FileTree tree;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (item.is_regular_file()) tree[fs::relative(item.path(), dir).string()] = ReadFile(item.path());
  }
  return tree;
}

// The lines of a listing's text, line ends removed (the listings are CR LF).
std::vector<std::string> ListingLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The entry line of name and the continuation lines under it.
std::vector<std::string> EntryBlock(const std::string& listing, const std::string& name) {
  const std::vector<std::string> lines = ListingLines(listing);
  std::vector<std::string> block;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(name + " ", 0) != 0) continue;
    block.push_back(lines[i]);
    while (++i < lines.size() && IsContinuationLine(lines[i])) block.push_back(lines[i]);
    break;
  }
  return block;
}

// The files of two trees that differ, by name: a failure lists names, not megabytes.
void ExpectSameTree(const FileTree& actual, const FileTree& expected) {
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << "missing: " << name;
    } else if (found->second != bytes) {
      ADD_FAILURE() << "differs: " << name << (bytes.size() < 2000 ? "\n" + found->second + "\nexpected:\n" + bytes : "");
    }
  }
  for (const auto& item : actual) {
    if (!expected.contains(item.first)) ADD_FAILURE() << "not expected: " << item.first;
  }
}

// text with the lines `from` (CR LF ended, one after the other) replaced by `to`.
std::string Replaced(std::string text, const std::vector<std::string>& from,
                     const std::vector<std::string>& to) {
  std::string old, now;
  for (const std::string& line : from) old += line + "\r\n";
  for (const std::string& line : to) now += line + "\r\n";
  const size_t at = text.find(old);
  if (at == std::string::npos) {
    ADD_FAILURE() << "lines not found: " << old;
    return text;
  }
  return text.replace(at, old.size(), now);
}

std::string DosArray(const std::vector<std::string>& lines) {
  std::string json = "[";
  for (const std::string& line : lines) {
    if (json.size() > 1) json += ",";
    AppendJsonDosText(json, line);
  }
  return json + "]";
}

// Record lines as a run writes them, for the runs of these tests.
std::string RunLine(const std::string& id, const std::string& switches, bool test = false) {
  return "{\"type\":\"run\",\"run\":\"" + id + "\",\"started\":\"2026-01-05T09:05:03+00:00\"," +
         "\"config\":\"vnt.cfg\",\"switches\":" + switches + ",\"numdays\":730,\"test\":" +
         (test ? "true" : "false") + ",\"version\":\"1.5\"}\n";
}

struct Moved {
  std::string listing, directory, file, action = "move", result = "done", offline = kOffline;
  int64_t bytes = 0;
  std::vector<std::string> lines = {}, written = {};
};

std::string EntryRecordLine(const std::string& id, const Moved& m) {
  std::string line = "{\"type\":\"entry\",\"run\":\"" + id + "\",\"listing\":";
  AppendJsonDosText(line, m.listing);
  line += ",\"directory\":";
  AppendJsonDosText(line, m.directory);
  line += ",\"file\":";
  AppendJsonDosText(line, m.file);
  line += ",\"size\":\"" + std::to_string(m.bytes) + "\",\"date\":\"01-01-23\",\"age\":800," +
          "\"why\":\"age\",\"action\":\"" + m.action + "\",\"result\":\"" + m.result +
          "\",\"bytes\":" + std::to_string(m.bytes) + ",\"offline\":";
  AppendJsonDosText(line, m.offline + m.file);
  line += ",\"lines\":" + DosArray(m.lines) + ",\"written\":" + DosArray(m.written) + "}\n";
  return line;
}

// A board of two areas with entries that a /MOVE /APPDESC takes off-line: with and
// without continuation lines, one whose file is missing, and one that stays.
struct UndoBoard {
  // offlineDrive: a directory for drive D:, which then holds the off-line directory.
  explicit UndoBoard(const std::optional<fs::path>& offlineDrive = std::nullopt)
      : board(dir.path()), driveD(offlineDrive) {
    board.config.offlineDir = kOffline;
    board.config.reason = "Moved to tape";
    board.config.extraLines = {std::string("RECORD ") + kRecord};
    Area& utils = board.AddMainArea(kDir1, kUtils, "Utilities");
    utils.Heading("  Utilities for everyone");
    utils.Add({.name = "OLD.ZIP", .size = 1234, .daysOld = 800, .description = "Old one",
               .continuations = {"second line", "third line"}});
    utils.Add({.name = "NEW.ZIP", .size = 99, .daysOld = 10, .description = "New one"});
    utils.Add({.name = "MID.ZIP", .size = 500, .daysOld = 900, .description = "Middle \x82t\xE9"});
    utils.Add({.name = "LOST.ZIP", .size = 77, .daysOld = 1000, .description = "Not there",
               .writeFile = false});
    utils.Add({.name = "TOOL.ZIP", .size = 640, .daysOld = 850, .description = "A tool"});
    utils.Heading("  -- end of list --");
    Area& games = board.AddMainArea(kDir2, kGames, "Games");
    games.Add({.name = "GAME.ZIP", .size = 4321, .daysOld = 1200, .description = "A game"});
    board.Write();
    fs::remove(board.HostPath(kRecord));
    if (driveD) {
      offline = "D:\\OFFLINE\\";
      fs::create_directories(*driveD / "OFFLINE");
      fs::remove(board.HostPath(kOffline));
      board.config.offlineDir = offline;
      WriteConfig();
    }
  }

  ProgramResult Run(const std::vector<std::string>& switches) {
    std::vector<std::string> args = {board.configPath.string()};
    args.insert(args.end(), switches.begin(), switches.end());
    std::map<std::string, std::string> env = {{"VNT_DRIVE_C", dir.path().string()}};
    if (driveD) env["VNT_DRIVE_D"] = driveD->string();
    return RunVnt(args, dir.path(), env);
  }

  fs::path HostPath(const std::string& dosName) const {
    return dosName.rfind("D:", 0) == 0 ? vnt::test::HostPath(*driveD, dosName.substr(2))
                                       : board.HostPath(dosName);
  }
  std::string Host(const std::string& dosName) const { return ReadFile(HostPath(dosName)); }
  bool Exists(const std::string& dosName) const { return fs::exists(HostPath(dosName)); }
  std::string Record() const { return Host(kRecord); }
  void AppendToRecord(const std::string& lines) const {
    WriteFile(board.HostPath(kRecord), Record() + lines);
  }
  // Every file of the board but the record and the configuration.
  FileTree Files() const {
    FileTree tree = Tree(dir.path());
    tree.erase("PCB/VNT.REC");
    tree.erase("vnt.cfg");
    return tree;
  }
  void WriteConfig() {
    board.config.pcb = board.pcbDat;
    WriteFile(board.configPath, board.config.Text());
  }
  void SetNumDays(int days) {
    board.config.numDays = days;
    WriteConfig();
  }

  // A /MOVE /APPDESC and its record, written here as the run writes it (in place of
  // any lines the run wrote itself): an entry line for each entry whose lines changed,
  // from the listings before and after the move. The files whose entries it holds.
  std::vector<std::string> MoveAndRecord(const std::string& id) {
    const std::map<std::string, std::string> before = {{kDir1, Host(kDir1)}, {kDir2, Host(kDir2)}};
    std::map<std::string, bool> there;
    for (const char* file : kFiles) there[file] = Exists(DownloadName(file));
    const std::string record = Exists(kRecord) ? Record() : "";
    const ProgramResult moved = Run({"/MOVE", "/APPDESC"});
    EXPECT_EQ(moved.exitCode, 0) << moved.out << moved.err;
    std::string text = record + RunLine(id, "[\"/MOVE\",\"/APPDESC\"]");
    std::vector<std::string> files;
    for (const char* file : kFiles) {
      Moved m;
      m.file = file;
      m.listing = ListingOf(file);
      m.directory = m.listing == kDir2 ? kGames : kUtils;
      m.lines = EntryBlock(before.at(m.listing), file);
      m.written = EntryBlock(Host(m.listing), file);
      if (m.lines == m.written) continue;
      m.result = there[file] && !Exists(DownloadName(file)) ? "done" : "missing";
      m.offline = offline;
      m.bytes = m.result == "done" ? static_cast<int64_t>(Host(offline + m.file).size()) : 0;
      text += EntryRecordLine(id, m);
      files.push_back(file);
    }
    WriteFile(board.HostPath(kRecord), text);
    return files;
  }

  static constexpr const char* kFiles[] = {"OLD.ZIP",  "NEW.ZIP",  "MID.ZIP",
                                           "LOST.ZIP", "TOOL.ZIP", "GAME.ZIP"};
  static std::string ListingOf(const std::string& file) { return file == "GAME.ZIP" ? kDir2 : kDir1; }
  static std::string DownloadName(const std::string& file) {
    return (ListingOf(file) == kDir2 ? std::string(kGames) : std::string(kUtils)) + "\\" + file;
  }

  TempDir dir;
  Board board;
  std::optional<fs::path> driveD;
  std::string offline = kOffline;
};

const std::vector<std::string> kMoved = {"OLD.ZIP", "MID.ZIP", "LOST.ZIP", "TOOL.ZIP", "GAME.ZIP"};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The off-line directory on the board's file system, where files move by rename, and
// on another, where they are copied and deleted.
std::vector<std::optional<fs::path>> OfflineDrives(const TempDir& other) {
  std::vector<std::optional<fs::path>> drives = {std::nullopt};
  if (OtherFileSystem()) drives.push_back(other.path());
  return drives;
}

TEST(Undo, PutsBackEveryFileAndEntryAndKeepsLinesAppendedSince) {
  const std::optional<fs::path> otherRoot = OtherFileSystem();
  const TempDir other(otherRoot ? *otherRoot : fs::temp_directory_path());
  for (const std::optional<fs::path>& drive : OfflineDrives(other)) {
    SCOPED_TRACE(drive ? "off-line on another file system" : "off-line beside the files");
    UndoBoard b(drive);
    const FileTree before = b.Files();
    ASSERT_EQ(b.MoveAndRecord("20260105T090503-1"), kMoved);
    ASSERT_FALSE(b.Exists(std::string(kUtils) + "\\OLD.ZIP"));
    // A node adds an upload between the two runs.
    const std::string upload = "UPLOAD.ZIP      100  01-01-26  Just uploaded\r\n";
    WriteFile(b.board.HostPath(kDir1), b.Host(kDir1) + upload);

    const ProgramResult undo = b.Run({"/UNDO"});
    ASSERT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    for (const char* line : {"Restoring File -> OLD.ZIP", "Restoring File -> MID.ZIP",
                             "Restoring Entry -> LOST.ZIP", "Restoring File -> TOOL.ZIP",
                             "Restoring File -> GAME.ZIP"}) {
      EXPECT_TRUE(Has(undo.out, line)) << line << "\n" << undo.out;
    }
    FileTree expected = before;
    expected.at("PCB/DIR1") += upload;
    ExpectSameTree(b.Files(), expected);

    // The undo recorded itself: its run, a line for each entry, its end.
    std::vector<std::string> undoLines;
    for (const std::string& line : SplitLines(b.Record())) {
      if (!Has(line, "\"run\":\"20260105T090503-1\"")) undoLines.push_back(line);
    }
    ASSERT_GE(undoLines.size(), 2 + kMoved.size());
    EXPECT_TRUE(Has(undoLines.front(), "\"type\":\"run\"")) << undoLines.front();
    EXPECT_TRUE(Has(undoLines.front(), "\"switches\":[\"/UNDO\"]")) << undoLines.front();
    EXPECT_TRUE(Has(undoLines.front(), "\"undoes\":\"20260105T090503-1\"")) << undoLines.front();
    size_t restored = 0;
    for (const std::string& line : undoLines) {
      restored += Has(line, "\"type\":\"undo\"") && Has(line, "\"result\":\"restored\"");
    }
    EXPECT_EQ(restored, kMoved.size());
    EXPECT_TRUE(Has(undoLines.back(), "\"type\":\"end\"")) << undoLines.back();
    EXPECT_TRUE(Has(undoLines.back(), "\"exit\":0")) << undoLines.back();

    // Undone, the run is not taken again; nothing is left to undo.
    const ProgramResult again = b.Run({"/UNDO"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(Has(again.out, "Nothing to undo in the run record C:\\PCB\\VNT.REC")) << again.out;
    if (drive) {
      EXPECT_TRUE(fs::is_empty(*drive / "OFFLINE"));
    }
  }
}

// The same from the record the /MOVE run writes itself.
TEST(Undo, AMoveTakenBackFromItsOwnRecordLeavesEveryByteAsItWas) {
  UndoBoard b;
  const FileTree before = b.Files();
  const ProgramResult moved = b.Run({"/MOVE", "/APPDESC"});
  ASSERT_EQ(moved.exitCode, 0) << moved.out << moved.err;
  ASSERT_TRUE(b.Exists(kRecord));
  ASSERT_FALSE(b.Exists(std::string(kUtils) + "\\OLD.ZIP"));
  const std::string upload = "UPLOAD.ZIP      100  01-01-26  Just uploaded\r\n";
  WriteFile(b.board.HostPath(kDir1), b.Host(kDir1) + upload);

  const ProgramResult undo = b.Run({"/UNDO"});
  ASSERT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  FileTree expected = before;
  expected.at("PCB/DIR1") += upload;
  ExpectSameTree(b.Files(), expected);
  EXPECT_EQ(b.Run({"/UNDO"}).exitCode, 1);
}

// The run line of a run with ages per area holds them as an array of objects.
TEST(Undo, TakesBackARunWithAreaAges) {
  UndoBoard b;
  b.board.config.extraLines.push_back(std::string("AREADAYS ") + kGames + " 1100");
  b.WriteConfig();
  const FileTree before = b.Files();
  ASSERT_EQ(b.Run({"/MOVE", "/APPDESC"}).exitCode, 0);
  ASSERT_TRUE(Has(b.Record(), "\"areadays\":[{")) << b.Record();
  ASSERT_TRUE(b.Exists(std::string(kOffline) + "GAME.ZIP"));
  const ProgramResult undo = b.Run({"/UNDO"});
  EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  ExpectSameTree(b.Files(), before);
}

TEST(Undo, WhatCannotBeUndoneIsSaidOneLineEachAndLeft) {
  UndoBoard b;
  const std::string dir1Before = b.Host(kDir1);
  ASSERT_EQ(b.MoveAndRecord("20260105T090503-1"), kMoved);
  // A removal in the same run, which no undo brings back.
  b.AppendToRecord(EntryRecordLine(
      "20260105T090503-1", {.listing = kDir1, .directory = kUtils, .file = "GONE.ZIP",
                            .action = "remove"}));
  fs::remove(b.HostPath(std::string(kOffline) + "OLD.ZIP"));                       // copy gone
  WriteFile(b.board.HostPath(std::string(kUtils) + "\\MID.ZIP"), "another file");  // name taken
  WriteFile(b.HostPath(std::string(kOffline) + "GAME.ZIP"), "shorter");             // copy changed
  std::string dir1 = b.Host(kDir1);  // an entry edited by the sysop
  dir1.replace(dir1.find("A tool"), 6, "A TOOL");
  WriteFile(b.board.HostPath(kDir1), dir1);
  // A line of the record whose copy no move of this board made: a file of another area,
  // its name free in the area the line names, its lines those of an entry that stays.
  const std::vector<std::string> kept = EntryBlock(dir1, "NEW.ZIP");
  b.AppendToRecord(EntryRecordLine(
      "20260105T090503-1", {.listing = kDir1, .directory = kUtils, .file = "STRAY.ZIP",
                            .offline = std::string(kGames) + "\\", .bytes = 4321,
                            .lines = kept, .written = kept}));
  WriteFile(b.board.HostPath(std::string(kGames) + "\\STRAY.ZIP"), std::string(4321, 'x'));
  const FileTree moved = b.Files();

  const ProgramResult undo = b.Run({"/UNDO"});
  EXPECT_EQ(undo.exitCode, 1) << undo.out << undo.err;
  for (const char* line : {"Off-line copy gone, not undone : OLD.ZIP",
                           "Name taken again, not undone : MID.ZIP",
                           "Off-line copy changed, not undone : GAME.ZIP",
                           "Entry no longer found, not undone : TOOL.ZIP",
                           "File removed, not undone : GONE.ZIP",
                           "Off-line copy not in the off-line directory, not undone : STRAY.ZIP"}) {
    EXPECT_TRUE(Has(undo.out, line)) << line << "\n" << undo.out;
    EXPECT_TRUE(Has(undo.err, line)) << line << "\n" << undo.err;
  }
  // LOST.ZIP, whose file the run found missing, has its entry back; all else stays.
  FileTree expected = moved;
  expected.at("PCB/DIR1") = Replaced(moved.at("PCB/DIR1"), EntryBlock(moved.at("PCB/DIR1"), "LOST.ZIP"),
                                     EntryBlock(dir1Before, "LOST.ZIP"));
  ExpectSameTree(b.Files(), expected);
  // Each entry's undo line says how it went.
  const struct {
    const char* file;
    const char* result;
  } results[] = {
      {"OLD.ZIP", "\"result\":\"left\",\"why\":\"off-line copy gone\""},
      {"MID.ZIP", "\"result\":\"left\",\"why\":\"name taken again\""},
      {"GAME.ZIP", "\"result\":\"left\",\"why\":\"off-line copy changed\""},
      {"TOOL.ZIP", "\"result\":\"left\",\"why\":\"entry no longer found\""},
      {"GONE.ZIP", "\"result\":\"left\",\"why\":\"file removed\""},
      {"STRAY.ZIP", "\"result\":\"left\",\"why\":\"off-line copy not in the off-line directory\""},
      {"LOST.ZIP", "\"result\":\"restored\""},
  };
  const std::vector<std::string> record = SplitLines(b.Record());
  for (const auto& r : results) {
    SCOPED_TRACE(r.file);
    const auto line = std::find_if(record.begin(), record.end(), [&](const std::string& l) {
      return Has(l, "\"type\":\"undo\"") && Has(l, "\"file\":\"" + std::string(r.file) + "\"");
    });
    ASSERT_NE(line, record.end());
    EXPECT_TRUE(Has(*line, r.result)) << *line;
  }
  EXPECT_TRUE(Has(record.back(), "\"type\":\"end\"") && Has(record.back(), "\"exit\":1"))
      << record.back();
}

// A listing that another program locks is not touched, and its entries' files stay
// off-line; the other listings are taken back.
// A move stopped before its listing was put in place: the files went off-line, the
// listing keeps the entries as they were, and the undo brings the files back to them.
TEST(Undo, FilesOfAListingLeftWithItsOldTextComeBack) {
  UndoBoard b;
  const FileTree before = b.Files();
  ASSERT_EQ(b.MoveAndRecord("20260105T090503-1"), kMoved);
  WriteFile(b.board.HostPath(kDir2), before.at("PCB/DIR2"));
  const ProgramResult undo = b.Run({"/UNDO"});
  EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  EXPECT_TRUE(Has(undo.out, "Restoring File -> GAME.ZIP")) << undo.out;
  ExpectSameTree(b.Files(), before);
}

TEST(Undo, ALockedListingKeepsItsTextAndItsFilesStayOffLine) {
  UndoBoard b;
  const FileTree before = b.Files();
  ASSERT_EQ(b.MoveAndRecord("20260105T090503-1"), kMoved);
  const FileTree moved = b.Files();
  ProgramResult undo;
  {
    const int fd = open(b.board.HostPath(kDir2).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);
    undo = b.Run({"/UNDO"});
    close(fd);
  }
  EXPECT_EQ(undo.exitCode, 1) << undo.out << undo.err;
  EXPECT_TRUE(Has(undo.out, "Listing in use, left as it was: C:\\PCB\\DIR2")) << undo.out;
  EXPECT_TRUE(Has(undo.out, "Listing left as it was, not undone : GAME.ZIP")) << undo.out;
  FileTree expected = before;
  expected.at("PCB/DIR2") = moved.at("PCB/DIR2");
  expected.erase("FILES/GAMES/GAME.ZIP");
  expected["OFFLINE/GAME.ZIP"] = moved.at("OFFLINE/GAME.ZIP");
  ExpectSameTree(b.Files(), expected);
}

TEST(Undo, AnUndoStoppedByAFailureIsTakenUpAgainWhereItStopped) {
  UndoBoard b;
  const FileTree before = b.Files();
  ASSERT_EQ(b.MoveAndRecord("20260105T090503-1"), kMoved);
  // The second listing's new text cannot be made: the undo stops there.
  const fs::path blocker = b.board.HostPath("C:\\PCB\\DIR2.$$$");
  fs::create_directory(blocker);
  const ProgramResult stopped = b.Run({"/UNDO"});
  EXPECT_NE(stopped.exitCode, 0) << stopped.out << stopped.err;
  EXPECT_TRUE(b.Exists(std::string(kOffline) + "GAME.ZIP"));
  const std::string record = b.Record();
  EXPECT_FALSE(Has(record, "\"file\":\"GAME.ZIP\",\"result\":\"left\",\"why\":\"entry no longer found\""))
      << record;
  fs::remove(blocker);

  const ProgramResult resumed = b.Run({"/UNDO"});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
  EXPECT_TRUE(Has(resumed.out, "Restoring File -> GAME.ZIP")) << resumed.out;
  EXPECT_FALSE(Has(resumed.out, "OLD.ZIP")) << resumed.out;
  ExpectSameTree(b.Files(), before);
}

TEST(Undo, ASecondUndoTakesBackTheRunBeforeNotTheUndo) {
  UndoBoard b;
  const FileTree before = b.Files();
  b.SetNumDays(950);
  ASSERT_EQ(b.MoveAndRecord("20260105T090503-1"), (std::vector<std::string>{"LOST.ZIP", "GAME.ZIP"}));
  const FileTree afterFirst = b.Files();
  b.SetNumDays(730);
  // The second takes OLD.ZIP and MID.ZIP (and whatever it does again to the entries the
  // first marked OFF-LINE).
  const std::vector<std::string> secondMoved = b.MoveAndRecord("20260106T090503-2");
  ASSERT_GE(secondMoved.size(), 2u);
  ASSERT_EQ(secondMoved[0], "OLD.ZIP");
  ASSERT_TRUE(b.Exists(std::string(kOffline) + "GAME.ZIP"));

  const ProgramResult first = b.Run({"/UNDO"});
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  ExpectSameTree(b.Files(), afterFirst);
  const ProgramResult second = b.Run({"/UNDO"});
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_TRUE(Has(second.out, "Restoring File -> GAME.ZIP")) << second.out;
  ExpectSameTree(b.Files(), before);
  EXPECT_EQ(b.Run({"/UNDO"}).exitCode, 1);
}

TEST(Undo, TestShowsWhatItWouldDoAndChangesNothingButTheRecord) {
  UndoBoard b;
  const FileTree before = b.Files();
  ASSERT_EQ(b.MoveAndRecord("20260105T090503-1"), kMoved);
  const FileTree moved = b.Files();
  const std::string record = b.Record();

  const ProgramResult test = b.Run({"/UNDO", "/TEST"});
  ASSERT_EQ(test.exitCode, 0) << test.out << test.err;
  EXPECT_TRUE(Has(test.out, "Restoring File -> OLD.ZIP")) << test.out;
  EXPECT_TRUE(Has(test.out, "Test run ended: nothing on disk was changed")) << test.out;
  ExpectSameTree(b.Files(), moved);
  const std::string written = b.Record().substr(record.size());
  EXPECT_TRUE(Has(written, "\"/UNDO\"") && Has(written, "\"/TEST\"")) << written;
  EXPECT_TRUE(Has(written, "\"test\":true")) << written;
  EXPECT_TRUE(Has(written, "\"result\":\"restored\"")) << written;

  // The test took nothing back: the run is still there to undo.
  const ProgramResult undo = b.Run({"/UNDO"});
  ASSERT_EQ(undo.exitCode, 0) << undo.out << undo.err;
  ExpectSameTree(b.Files(), before);
}

TEST(Undo, NoRecordOrNothingToUndoIsOneLineAndExitCode1) {
  const std::string lostLines =
      RunLine("20260104T090503-7", "[\"/MOVE\"]") +
      EntryRecordLine("20260104T090503-7", {.listing = kDir1, .directory = kUtils,
                                            .file = "LOST.ZIP", .result = "missing",
                                            .lines = {"LOST.ZIP"}, .written = {"LOST.ZIP"}});
  const struct {
    const char* name;
    bool recordKeyword;
    const char* record;  // nullptr: no record file
    std::string line;
  } cases[] = {
      {"no RECORD", false, nullptr, "No RECORD in "},
      {"no record file", true, nullptr, "No run record C:\\PCB\\VNT.REC: nothing to undo"},
      {"only a test run, a report and an undone run", true, nullptr, ""},
      {"a line that is no record line", true, "{\"type\":\"run\",\"run\":\"1\"}\n{\"type\":\"entry\"\n",
       "Can't read the run record C:\\PCB\\VNT.REC, line 2: expected \",\" or \"}\" at character 16; "
       "nothing undone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UndoBoard b;
    if (!c.recordKeyword) {
      b.board.config.extraLines.clear();
      b.WriteConfig();
    }
    std::string line = c.line;
    if (c.record != nullptr) {
      WriteFile(b.board.HostPath(kRecord), c.record);
    } else if (line.empty()) {
      // A test run and a report that acted on nothing, and a run an undo took back.
      WriteFile(b.board.HostPath(kRecord),
                RunLine("20260101T090503-3", "[\"/MOVE\"]", true) +
                    EntryRecordLine("20260101T090503-3", {.listing = kDir1, .directory = kUtils,
                                                          .file = "OLD.ZIP", .bytes = 1234,
                                                          .lines = {"x"}, .written = {"y"}}) +
                    RunLine("20260102T090503-4", "[\"/REPORT\"]") +
                    EntryRecordLine("20260102T090503-4", {.listing = kDir1, .directory = kUtils,
                                                          .file = "OLD.ZIP", .action = "report"}) +
                    lostLines +
                    "{\"type\":\"run\",\"run\":\"20260105T090503-8\",\"switches\":[\"/UNDO\"],"
                    "\"test\":false,\"undoes\":\"20260104T090503-7\"}\n"
                    "{\"type\":\"end\",\"run\":\"20260105T090503-8\",\"exit\":0}\n");
      line = "Nothing to undo in the run record C:\\PCB\\VNT.REC";
    }
    const FileTree before = Tree(b.dir.path());
    const ProgramResult r = b.Run({"/UNDO"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, line)) << r.out;
    EXPECT_TRUE(Has(r.err, line)) << r.err;
    ExpectSameTree(Tree(b.dir.path()), before);
  }
}

}  // namespace
}  // namespace vnt::test
