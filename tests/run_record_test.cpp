// The run's record as a script reads it: JSON Lines appended to the file RECORD names,
// one line for the run, each expired entry, each skipped area and file, each listing,
// and the run's end; whole even when the run is killed.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/board_writer.h"
#include "support/fault_run.h"
#include "support/json_reader.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const char* kRecord = "C:\\PCB\\VNT.JSL";

const Entry kOld{.name = "OLD.ZIP", .size = 1234, .daysOld = 800, .description = "Old one",
                 .continuations = {"second line"}};
const Entry kCut{.name = "CUT.ZIP", .size = 0, .description = "Cut earlier", .mark = "DELETED "};

// One listing with an entry for every outcome of a move, an area and a file that the
// exclude list names, and a listing with nothing expired.
struct RecordBoard {
  explicit RecordBoard(const std::string& record = kRecord) : board(dir.path()) {
    board.config.offlineDir = "C:\\OFFLINE\\";
    board.config.reason = "Moved to tape";
    board.config.reportFile = "C:\\VNT.RPT";
    board.config.exclude = "C:\\PCB\\EXCLUDE.TXT";
    board.excludeLines = {"SKIP.ZIP", "C:\\FILES\\HIDDEN"};
    board.config.extraLines = {"RECORD " + record};
    Area& utils = board.AddMainArea("C:\\PCB\\DIR1", "C:\\FILES\\UTILS", "Utilities");
    utils.Heading("  Utilities");
    utils.Add(kOld);
    utils.Add({.name = "NEW.ZIP", .size = 99, .daysOld = 10, .description = "New one"});
    utils.Add({.name = "GONE.ZIP", .size = 55, .daysOld = 900, .description = "Not there",
               .writeFile = false});
    utils.Add({.name = "SKIP.ZIP", .size = 66, .daysOld = 900, .description = "Excluded"});
    utils.Add({.name = "DIRZ.ZIP", .size = 77, .daysOld = 900, .description = "A directory",
               .writeFile = false});
    utils.Add(kCut);
    board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\HIDDEN", "Hidden")
        .Add({.name = "HID.ZIP", .size = 5, .daysOld = 900});
    board.AddMainArea("C:\\PCB\\DIR3", "C:\\FILES\\FRESH", "Fresh")
        .Add({.name = "FRESH.ZIP", .size = 5, .daysOld = 3});
    board.Write();
    fs::create_directories(board.HostPath("C:\\FILES\\UTILS") / "DIRZ.ZIP");
  }

  ProgramResult Run(const std::vector<std::string>& switches) {
    std::vector<std::string> args = {board.configPath.string()};
    args.insert(args.end(), switches.begin(), switches.end());
    // Retry pauses pass quickly; file times stay the disk's.
    return RunVnt(args, dir.path(),
                  {{"VNT_DRIVE_C", dir.path().string()}, {"RETRY_COUNT", "1"},
                   {"LD_PRELOAD", FakeTimeLibrary()}, {"FAKETIME", "+0 x100"},
                   {"NO_FAKE_STAT", "1"}});
  }

  TempDir dir;
  Board board;
};

// Every line of a record, each of which must end with its line end and parse.
std::vector<JsonValue> ReadRecord(const fs::path& path) {
  std::vector<JsonValue> lines;
  const std::string text = ReadFile(path);
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is cut short";
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::optional<JsonValue> value = ParseJson(line);
    EXPECT_TRUE(value && value->kind == JsonValue::Kind::kObject) << "not a JSON object: " << line;
    if (value) lines.push_back(*value);
  }
  return lines;
}

// The lines of one run, by its ID.
std::vector<JsonValue> RunLines(const std::vector<JsonValue>& record, const std::string& id) {
  std::vector<JsonValue> lines;
  for (const JsonValue& line : record) {
    if (line.Text("run") == id) lines.push_back(line);
  }
  return lines;
}

// A line without the members that differ from run to run, and board to board.
JsonValue Steady(JsonValue line) {
  std::erase_if(line.members, [](const auto& m) {
    return m.first == "run" || m.first == "started" || m.first == "ended" || m.first == "config";
  });
  return line;
}

bool SameLines(const std::vector<JsonValue>& a, const std::vector<JsonValue>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const JsonValue x = Steady(a[i]), y = Steady(b[i]);
    if (x.Names() != y.Names()) return false;
    for (size_t m = 0; m < x.members.size(); ++m) {
      const JsonValue& u = x.members[m].second;
      const JsonValue& v = y.members[m].second;
      if (u.kind != v.kind || u.text != v.text || u.number != v.number ||
          u.boolean != v.boolean || u.items.size() != v.items.size()) {
        return false;
      }
      for (size_t k = 0; k < u.items.size(); ++k) {
        if (u.items[k].text != v.items[k].text) return false;
      }
    }
  }
  return true;
}

const JsonValue* EntryOf(const std::vector<JsonValue>& lines, const std::string& file) {
  for (const JsonValue& line : lines) {
    if (line.Text("type") == "entry" && line.Text("file") == file) return &line;
  }
  return nullptr;
}

std::vector<std::string> Types(const std::vector<JsonValue>& lines) {
  std::vector<std::string> types;
  for (const JsonValue& line : lines) types.push_back(line.Text("type"));
  return types;
}

std::string Marked(const Entry& entry, const std::string& mark, const CivilDate& today) {
  Entry marked = entry;
  marked.mark = mark;
  return EntryLine(marked, today);
}

const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)");

TEST(RunRecord, AMoveAndItsTestRunRecordEveryOutcome) {
  RecordBoard b;
  const Board& board = b.board;
  ASSERT_EQ(b.Run({"/TEST", "/MOVE", "/APPDESC"}).exitCode, 0);
  const ProgramResult moved = b.Run({"/MOVE", "/APPDESC"});
  ASSERT_EQ(moved.exitCode, 0) << moved.out << moved.err;

  const std::vector<JsonValue> record = ReadRecord(board.HostPath(kRecord));
  ASSERT_GE(record.size(), 2u);
  const std::string testId = record.front().Text("run");
  const std::vector<JsonValue> test = RunLines(record, testId);
  const std::vector<JsonValue> real(record.begin() + static_cast<long>(test.size()), record.end());
  ASSERT_FALSE(real.empty());
  const std::string id = real.front().Text("run");
  EXPECT_NE(id, testId);
  EXPECT_EQ(RunLines(record, id).size(), real.size()) << "every line carries its run's ID";
  EXPECT_TRUE(std::regex_match(id, std::regex(R"(\d{8}T\d{6}-\d+)"))) << id;

  // The run line; the test run's differs in its switch and its "test" only.
  const JsonValue& run = real.front();
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"type", "run", "started", "config", "switches",
                                                   "numdays", "test", "version"}));
  EXPECT_EQ(run.Text("type"), "run");
  EXPECT_TRUE(std::regex_match(run.Text("started"), kIsoTime)) << run.Text("started");
  EXPECT_EQ(run.Text("config"), board.configPath.string());
  EXPECT_EQ(run.Texts("switches"), (std::vector<std::string>{"/MOVE", "/APPDESC"}));
  EXPECT_EQ(run.Number("numdays"), 730);
  EXPECT_FALSE(run.Find("test")->boolean);
  EXPECT_EQ(run.Text("version"), "1.5");
  EXPECT_EQ(test.front().Texts("switches"),
            (std::vector<std::string>{"/MOVE", "/APPDESC", "/TEST"}));
  EXPECT_TRUE(test.front().Find("test")->boolean);
  // A test run records what the real run then did, line for line.
  EXPECT_TRUE(SameLines(std::vector<JsonValue>(test.begin() + 1, test.end()),
                        std::vector<JsonValue>(real.begin() + 1, real.end())));

  // The entries in the order of the listing, the excluded file and area where the walk
  // met them, the listings as their texts were put in place, the end last.
  EXPECT_EQ(Types(real), (std::vector<std::string>{"run", "entry", "entry", "skip", "entry",
                                                   "entry", "skip", "listing", "listing",
                                                   "listing", "end"}));
  const JsonValue* old = EntryOf(real, "OLD.ZIP");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->Names(), (std::vector<std::string>{"type", "run", "listing", "directory", "file",
                                                    "size", "date", "age", "why", "limit",
                                                    "action", "result", "bytes", "offline",
                                                    "lines", "written"}));
  EXPECT_EQ(old->Text("why"), "age");
  EXPECT_EQ(old->Number("limit"), 730);
  EXPECT_EQ(old->Text("listing"), "C:\\PCB\\DIR1");
  EXPECT_EQ(old->Text("directory"), "C:\\FILES\\UTILS");
  EXPECT_EQ(old->Text("size"), "1234");
  EXPECT_EQ(old->Text("date"), DateFieldText(DaysBefore(board.today, 800)));
  EXPECT_EQ(old->Number("age"), 800);
  EXPECT_EQ(old->Text("why"), "age");
  EXPECT_EQ(old->Text("action"), "move");
  EXPECT_EQ(old->Text("result"), "done");
  EXPECT_EQ(old->Number("bytes"), 1234);
  EXPECT_EQ(old->Text("offline"), "C:\\OFFLINE\\OLD.ZIP");
  EXPECT_EQ(old->Texts("lines"), (std::vector<std::string>{EntryLine(kOld, board.today),
                                                           ContinuationLine("second line")}));
  EXPECT_EQ(old->Texts("written"),
            (std::vector<std::string>{Marked(kOld, "OFF-LINE", board.today),
                                      ContinuationLine("second line"),
                                      ContinuationLine("Moved to tape")}));

  const JsonValue* gone = EntryOf(real, "GONE.ZIP");
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->Text("result"), "missing");
  EXPECT_EQ(gone->Number("bytes"), 0);
  EXPECT_EQ(gone->Find("kept"), nullptr);

  // Left as it stands, its entry too: what was written is what stood.
  const JsonValue* dir = EntryOf(real, "DIRZ.ZIP");
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->Text("result"), "kept");
  EXPECT_EQ(dir->Text("kept"), "Not a regular file, kept : DIRZ.ZIP");
  EXPECT_EQ(dir->Texts("written"), dir->Texts("lines"));

  const JsonValue* cut = EntryOf(real, "CUT.ZIP");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->Text("why"), "deleted");
  EXPECT_EQ(cut->Text("date"), "DELETED");
  EXPECT_EQ(cut->Number("age"), 0);
  EXPECT_EQ(cut->Text("result"), "done");

  const JsonValue& file = real[3];
  EXPECT_EQ(file.Names(),
            (std::vector<std::string>{"type", "run", "listing", "directory", "file", "why"}));
  EXPECT_EQ(file.Text("file"), "SKIP.ZIP");
  EXPECT_EQ(file.Text("why"), "excluded");
  const JsonValue& area = real[6];
  EXPECT_EQ(area.Find("file"), nullptr);
  EXPECT_EQ(area.Text("listing"), "C:\\PCB\\DIR2");
  EXPECT_EQ(area.Text("directory"), "C:\\FILES\\HIDDEN");

  std::map<std::string, std::string> listings;
  for (const JsonValue& line : real) {
    if (line.Text("type") != "listing") continue;
    EXPECT_EQ(line.Names(), (std::vector<std::string>{"type", "run", "listing", "result", "why"}));
    listings[line.Text("listing")] = line.Text("result");
  }
  EXPECT_EQ(listings, (std::map<std::string, std::string>{{"C:\\PCB\\DIR1", "rewritten"},
                                                          {"C:\\PCB\\DIR3", "unchanged"},
                                                          {"C:\\PCB\\UPLOAD", "unchanged"}}));

  const JsonValue& end = real.back();
  EXPECT_EQ(end.Names(), (std::vector<std::string>{"type", "run", "exit", "entries", "acted",
                                                   "rewritten", "removed", "moved", "truncated",
                                                   "bytes", "ended"}));
  EXPECT_EQ(end.Number("exit"), 0);
  EXPECT_EQ(end.Number("entries"), 7);
  EXPECT_EQ(end.Number("acted"), 3);
  EXPECT_EQ(end.Number("rewritten"), 1);
  EXPECT_EQ(end.Number("moved"), 2);
  EXPECT_EQ(end.Number("removed") + end.Number("truncated"), 0);
  EXPECT_EQ(end.Number("bytes"), 1234);
  EXPECT_TRUE(std::regex_match(end.Text("ended"), kIsoTime)) << end.Text("ended");
}

// A move that an earlier run made is not made again, nor recorded as one; a report still
// lists its entry, and the record with it.
TEST(RunRecord, AMoveDoneBeforeIsNoMoveAgain) {
  RecordBoard b;
  ASSERT_EQ(b.Run({"/MOVE", "/APPDESC"}).exitCode, 0);
  const size_t first = ReadRecord(b.board.HostPath(kRecord)).size();
  ASSERT_EQ(b.Run({"/MOVE", "/APPDESC"}).exitCode, 0);
  ASSERT_EQ(b.Run({"/MOVE", "/APPDESC", "/REPORT"}).exitCode, 0);
  const std::vector<JsonValue> record = ReadRecord(b.board.HostPath(kRecord));
  const std::string again = record[first].Text("run");
  const std::vector<JsonValue> second = RunLines(record, again);
  const std::vector<JsonValue> reported(record.begin() + static_cast<long>(first + second.size()),
                                        record.end());
  const auto actions = [](const std::vector<JsonValue>& lines) {
    std::map<std::string, std::string> named;
    for (const JsonValue& line : lines) {
      if (line.Text("type") == "entry") {
        named[line.Text("file")] = line.Text("action") + " " + line.Text("result");
      }
    }
    return named;
  };
  // The directory in the place of a file is still there to be moved, and kept again.
  EXPECT_EQ(actions(second), (std::map<std::string, std::string>{{"DIRZ.ZIP", "move kept"}}));
  EXPECT_EQ(actions(reported), (std::map<std::string, std::string>{{"CUT.ZIP", "report done"},
                                                                   {"DIRZ.ZIP", "move kept"},
                                                                   {"GONE.ZIP", "report done"},
                                                                   {"OLD.ZIP", "report done"}}));
}

TEST(RunRecord, ReportRemoveAndTruncNameTheirAction) {
  const struct {
    std::string switchName, action;
    int64_t bytes;
    std::string mark;  // of the written entry line; none: no "written"
  } cases[] = {
      {"/REPORT", "report", 0, ""},
      {"/REMOVE", "remove", 1234, ""},
      {"/TRUNC", "trunc", 1234, "DELETED "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.switchName);
    // A host path names the record as well as a DOS name does.
    TempDir elsewhere;
    const fs::path record = elsewhere / "vnt.jsonl";
    RecordBoard b(record.string());
    ASSERT_EQ(b.Run({c.switchName}).exitCode, 0);
    const std::vector<JsonValue> lines = ReadRecord(record);
    const JsonValue* old = EntryOf(lines, "OLD.ZIP");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->Text("action"), c.action);
    EXPECT_EQ(old->Text("result"), "done");
    EXPECT_EQ(old->Number("bytes"), c.bytes);
    EXPECT_EQ(old->Find("offline"), nullptr);
    if (c.mark.empty()) {
      EXPECT_EQ(old->Find("written"), nullptr);
    } else {
      EXPECT_EQ(old->Texts("written"),
                (std::vector<std::string>{Marked(kOld, c.mark, b.board.today),
                                          ContinuationLine("second line")}));
    }
  }
}

TEST(RunRecord, ARecordThatCannotBeAppendedToStopsTheRunBeforeAnyChange) {
  const struct {
    const char* what;
    std::vector<std::string> switches;
  } cases[] = {
      {"a link", {"/MOVE"}},
      {"a directory", {"/REPORT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBoard b;
    const fs::path record = b.board.HostPath(kRecord);
    const fs::path target = b.dir / "elsewhere.txt";
    if (std::string(c.what) == "a link") {
      WriteFile(target, "not the record\n");
      fs::create_symlink(target, record);
    } else {
      fs::create_directory(record);
    }
    const std::string listing = ReadFile(b.board.HostPath("C:\\PCB\\DIR1"));
    const ProgramResult r = b.Run(c.switches);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(ReadFile(b.board.HostPath("C:\\PCB\\DIR1")), listing);
    EXPECT_TRUE(fs::exists(b.board.HostPath("C:\\FILES\\UTILS\\OLD.ZIP")));
    if (fs::is_symlink(record)) {
      EXPECT_EQ(ReadFile(target), "not the record\n");
    }
  }
}

// A run-time error in the middle of a listing: its entries are recorded as they were
// done, the listing as left, and the end line gives the error's code.
TEST(RunRecord, ARunThatFailsStillEndsItsRecord) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  RecordBoard b;
  TempDir scratch;
  const FaultResult failed = RunVntTraced(
      {"trace=write", "inject=write:error=ENOSPC:when=1"},
      {b.board.configPath.string(), "/MOVE"}, b.dir.path(),
      {{"VNT_DRIVE_C", b.dir.path().string()}}, scratch.path(),
      {b.board.HostPath("C:\\PCB") / "DIR1.$$$"});
  ASSERT_EQ(failed.exitCode, 101) << failed.output;
  const std::vector<JsonValue> lines = ReadRecord(b.board.HostPath(kRecord));
  ASSERT_EQ(Types(lines), (std::vector<std::string>{"run", "entry", "entry", "skip", "entry",
                                                    "entry", "listing", "end"}));
  EXPECT_EQ(EntryOf(lines, "OLD.ZIP")->Text("result"), "done");
  EXPECT_EQ(lines[6].Text("listing"), "C:\\PCB\\DIR1");
  EXPECT_EQ(lines[6].Text("result"), "left");
  EXPECT_EQ(lines[6].Text("why"), "the run stopped");
  EXPECT_EQ(lines.back().Number("exit"), 101);
  EXPECT_EQ(lines.back().Number("moved"), 2);
  EXPECT_EQ(lines.back().Number("rewritten"), 0);
}

// A line cut short by a run that was killed in the middle of its write stays a line of
// its own: the next run's lines are whole after it.
TEST(RunRecord, ALineCutShortStaysOnItsOwn) {
  RecordBoard b;
  const fs::path record = b.board.HostPath(kRecord);
  const std::string cut = "{\"type\":\"entry\",\"run\":\"2026";
  WriteFile(record, cut);
  ASSERT_EQ(b.Run({"/REPORT"}).exitCode, 0);
  const std::string text = ReadFile(record);
  ASSERT_TRUE(text.starts_with(cut + "\n{\"type\":\"run\"")) << text;
  WriteFile(b.dir / "rest.jsl", text.substr(cut.size() + 1));
  EXPECT_EQ(Types(ReadRecord(b.dir / "rest.jsl")).back(), "end");
}

// A record that cannot be written to stops the run at the listing whose lines it could
// not take; that listing is put in place with the files moved for it.
TEST(RunRecord, ARecordThatCannotBeWrittenStopsTheRun) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  RecordBoard b;
  TempDir scratch;
  const fs::path record = b.board.HostPath(kRecord);
  WriteFile(record, "");
  const FaultResult failed = RunVntTraced(
      {"trace=write", "inject=write:error=ENOSPC:when=2"},
      {b.board.configPath.string(), "/MOVE"}, b.dir.path(),
      {{"VNT_DRIVE_C", b.dir.path().string()}}, scratch.path(), {record});
  EXPECT_EQ(failed.exitCode, 101) << failed.output;
  EXPECT_NE(failed.output.find("writing C:\\PCB\\VNT.JSL"), std::string::npos) << failed.output;
  EXPECT_EQ(Types(ReadRecord(record)), std::vector<std::string>{"run"});
  EXPECT_TRUE(fs::exists(b.board.HostPath("C:\\OFFLINE\\OLD.ZIP")));
  const std::string listing = ReadFile(b.board.HostPath("C:\\PCB\\DIR1"));
  EXPECT_NE(listing.find(Marked(kOld, "OFF-LINE", b.board.today)), std::string::npos);
}

// Killed at each of its writes to the record in turn, a run leaves whole lines only,
// the first of those an undisturbed run writes, after those of the runs before it.
TEST(RunRecord, AKilledRunLeavesWholeLines) {
  if (!StraceUnavailable().empty()) GTEST_SKIP() << StraceUnavailable();
  RecordBoard clean;
  ASSERT_EQ(clean.Run({"/REPORT"}).exitCode, 0);
  const size_t before = ReadRecord(clean.board.HostPath(kRecord)).size();
  ASSERT_EQ(clean.Run({"/MOVE", "/APPDESC"}).exitCode, 0);
  const std::vector<JsonValue> undisturbed = ReadRecord(clean.board.HostPath(kRecord));
  const size_t writes = undisturbed.size() - before;
  ASSERT_GT(writes, 5u);
  for (size_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("killed at write " + std::to_string(n));
    RecordBoard b;
    ASSERT_EQ(b.Run({"/REPORT"}).exitCode, 0);
    const fs::path record = b.board.HostPath(kRecord);
    TempDir scratch;
    const FaultResult killed = RunVntTraced(
        {"trace=write", "inject=write:signal=KILL:when=" + std::to_string(n)},
        {b.board.configPath.string(), "/MOVE", "/APPDESC"}, b.dir.path(),
        {{"VNT_DRIVE_C", b.dir.path().string()}}, scratch.path(), {record});
    ASSERT_TRUE(killed.Killed()) << killed.output;
    const std::vector<JsonValue> left = ReadRecord(record);
    ASSERT_EQ(left.size(), before + n - 1);
    const auto from = static_cast<long>(before);
    EXPECT_TRUE(SameLines(std::vector<JsonValue>(left.begin() + from, left.end()),
                          std::vector<JsonValue>(undisturbed.begin() + from,
                                                 undisturbed.begin() + from + long(n) - 1)));
  }
}

}  // namespace
}  // namespace vnt::test
