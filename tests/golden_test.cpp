// Whole runs of vnt recorded as they are: for each case, the exit code, the headless
// transcript, the screen it leaves and every file of the board tree afterwards, kept in
// one text file per case under tests/data/golden/. A change to any of them fails here, so
// that a rework of the code can be shown to change no output, byte for byte.
//
// To record the files anew (after a change that is meant to alter output), run
//   VNT_GOLDEN_RECORD=1 build/program_tests --gtest_filter='*Golden*'
// and read the diff of tests/data/golden/ before committing it. A run that differs from
// its recording is kept as golden-actual/<case>.txt in the test's working directory.
// A run-time error box names the line that raised it (a hash of the source file's name
// and the line number), so moving that line changes the error cases' recordings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "support/board_writer.h"
#include "support/demo_board.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(VNT_SOURCE_DIR) / "tests" / "data" / "golden";
const CivilDate kToday{2026, 1, 5};
// Stands for the temporary directory in what is recorded.
const std::string kTmpToken = "<TMP>";
// Files up to this size are recorded line by line; larger ones by size and hash.
constexpr size_t kShownBytes = 16384;

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// FNV-1a: stable across builds and machines, unlike std::hash.
std::string Hash(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Code page 437 bytes as readable lines: CR LF ends a line silently, any other line end
// and every other control byte is spelled out, so that the text still shows each byte.
std::string ShownBytes(const std::string& bytes) {
  std::string out = "    ";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += "\n    ";
      ++i;
    } else if (c == '\n') {
      out += "<LF>\n    ";
    } else if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "<%02X>", c);
      out += code;
    } else {
      out += Cp437ToUtf8(std::string(1, static_cast<char>(c)));
    }
  }
  if (out.ends_with("\n    ")) {
    out.resize(out.size() - 4);
  } else {
    out += "<no line end>\n";
  }
  return out;
}

// The board writer fills a listed file with its own name and a line end, over and over.
bool IsFiller(const fs::path& path, const std::string& bytes) {
  const std::string seed = path.filename().string() + "\n";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != seed[i % seed.size()]) return false;
  }
  return true;
}

// A file's modification time: the board writer dates listed files to noon of a day
// before the run; a file written while the case ran has the real clock's time.
std::string DateText(const fs::path& path, time_t caseStart) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return "no date";
  if (st.st_mtime >= caseStart) return "dated at the run";
  tm local{};
  localtime_r(&st.st_mtime, &local);
  char text[32];
  std::strftime(text, sizeof text, "dated %Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Every directory and file under root, in name order, with each small file's bytes.
std::string TreeText(const fs::path& root, time_t caseStart) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::string out;
  for (const fs::path& path : paths) {
    const std::string name = Cp437ToUtf8(fs::relative(path, root).generic_string());
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_directory(status)) {
      out += "-- dir  " + name + "/\n";
      continue;
    }
    const std::string bytes = ReadFile(path);
    out += "-- file " + name + "  " + std::to_string(bytes.size()) + " bytes  fnv " + Hash(bytes) +
           "  " + DateText(path, caseStart) + "\n";
    if (bytes.empty()) continue;
    if (IsFiller(path, bytes)) {
      out += "    (its name and a line end, repeated)\n";
    } else if (bytes.size() <= kShownBytes) {
      out += ShownBytes(bytes);
    }
  }
  return out;
}

// A header line and the body; a body whose last line has no line end is marked so.
std::string Section(const std::string& title, const std::string& body) {
  std::string text = "== " + title + "\n" + body;
  if (!body.empty() && !body.ends_with('\n')) text += "<no line end>\n";
  return text;
}

struct Run {
  std::vector<std::string> args;                // after the configuration file
  std::map<std::string, std::string> env = {};  // on top of the fixed clock and drive
  bool noConfigArgument = false;                // give no configuration file at all
  std::string configArgument = "";              // a configuration file in place of the board's,
                                                // named from drive C:
};

struct GoldenCase {
  const char* name;  // the recorded file is tests/data/golden/<name>.txt
  std::function<void(Board&)> build;
  Run run;
  // Done to the written tree before the run; gives false when the host cannot do it.
  std::function<bool(Board&)> prepare = nullptr;
};

// The board's drive C: is <TMP>/C; the screen dump goes beside it, so only the board
// tree is listed as the tree.
std::string RecordCase(const GoldenCase& c, bool& skipped) {
  const time_t caseStart = time(nullptr);
  TempDir dir;
  const fs::path driveC = dir / "C";
  fs::create_directories(driveC);
  Board board(driveC);
  board.today = kToday;
  c.build(board);
  board.Write();
  if (c.prepare && !c.prepare(board)) {
    skipped = true;
    return "";
  }
  std::vector<std::string> args;
  if (!c.run.noConfigArgument) {
    // Named from the run's directory: a long temporary path would not fit in the
    // run's file-name field and would change the run.
    args.push_back(c.run.configArgument.empty()
                       ? fs::relative(board.configPath, driveC).string()
                       : c.run.configArgument);
  }
  args.insert(args.end(), c.run.args.begin(), c.run.args.end());
  const fs::path dump = dir / "screen.dump";
  std::map<std::string, std::string> env = {
      {"VNT_DRIVE_C", driveC.string()},
      {"VNT_SCREEN_DUMP", dump.string()},
      {"LD_PRELOAD", FakeTimeLibrary()},
      {"FAKETIME", "2026-01-05 09:05:03"},  // no '@': the clock stands still
      {"NO_FAKE_STAT", "1"},
      {"RETRY_COUNT", ""},
      {"VNT_PRINTER", "cat > /dev/null"},
  };
  for (const auto& [name, value] : c.run.env) {
    env[name] = ReplaceAll(value, kTmpToken, dir.path().string());
  }
  const ProgramResult result = RunVnt(args, driveC, env);

  std::string command = "vnt";
  for (const std::string& arg : args) command += " " + arg;
  std::string text = "== case " + std::string(c.name) + "\n== command " + command + "\n== exit code " +
                     std::to_string(result.exitCode) + "\n" + Section("stdout", result.out) + Section("stderr", result.err) +
                     Section("screen dump", fs::exists(dump) ? ReadFile(dump) : "(none written)") +
                     Section("board tree", TreeText(driveC, caseStart));
  if (c.prepare) {
    // Undo what prepare did so that the directory can be removed (chattr +i).
    if (std::system(("chattr -R -i '" + driveC.string() + "' 2>/dev/null").c_str()) != 0) {
      // not every file system has the flag; nothing to undo then
    }
  }
  return ReplaceAll(text, dir.path().string(), kTmpToken);
}

void Demo(Board& board) {
  board = DemoBoard(board.driveC());
  board.today = kToday;
}

const char* kUtils = "C:\\FILES\\UTILS";

// One main area: old entries, a new one and both sides of the age limit.
void SmallBoard(Board& board) {
  board.title = "Golden Board";
  board.config.reportFile = "C:\\PCB\\REPORT.TXT";
  board.config.offlineDir = "C:\\OFFLINE";
  board.config.reason = "Expired";
  Area& a = board.AddMainArea("C:\\PCB\\DIR1", kUtils, "Utilities");
  a.Heading("  Utilities");
  a.Heading("==========================================================");
  a.Add({.name = "OLD.ZIP", .size = 1234, .daysOld = 800, .description = "Old one",
         .continuations = {"second line", ""}});
  a.Add({.name = "NEW.ZIP", .size = 99, .daysOld = 10, .description = "New one"});
  a.Add({.name = "EDGE.ZIP", .size = 500, .daysOld = 731, .description = "Just expired"});
  a.Add({.name = "KEEP.ZIP", .size = 600, .daysOld = 730, .description = "Just kept"});
  a.Heading("  -- end of list --");
}

void Marks(Board& board) {
  SmallBoard(board);
  Area& a = board.mainAreas.front();
  a.Add({.name = "GONE.ZIP", .size = 0, .description = "Cut earlier", .mark = "DELETED "});
  a.Add({.name = "TRUNC.ZIP", .size = 300, .description = "Cut, file left", .mark = "DELETED ",
         .fileSize = 0, .fileDaysOld = 40});
  a.Add({.name = "AWAY.ZIP", .size = 77, .description = "Moved earlier", .mark = "OFF-LINE",
         .writeFile = false});
  a.Add({.name = "BACK.ZIP", .size = 88, .description = "Off-line, file still here",
         .mark = "OFF-LINE"});
  board.extraFiles["C:\\OFFLINE\\AWAY.ZIP"] = "away\r\n";
}

void Conferences(Board& board) {
  SmallBoard(board);
  Conference& sup = board.AddConference("SUPPORT", "C:\\PCB\\SUPPORT\\DIR.LST",
                                        "C:\\PCB\\SUPPORT\\UPLOAD", "C:\\FILES\\SUPPORT\\UP");
  sup.AddArea("C:\\PCB\\SUPPORT\\DIR1", "C:\\FILES\\SUPPORT", "Support files")
      .Add({.name = "HELP.TXT", .size = 100, .daysOld = 900, .description = "Old help"})
      .Add({.name = "NEWHELP.TXT", .size = 100, .daysOld = 9, .description = "New help"});
  sup.upload.Add({.name = "ASK.ZIP", .size = 50, .daysOld = 1000, .description = "Old upload"});
  Conference& skipped = board.AddConference("OTHER", "C:\\PCB\\OTHER\\DIR.LST");
  skipped.AddArea("C:\\PCB\\OTHER\\DIR1", "C:\\FILES\\OTHER", "Not in CONFS")
      .Add({.name = "UNSEEN.ZIP", .size = 10, .daysOld = 2000, .description = "Never judged"});
  Conference& third = board.AddConference("THIRD", "C:\\PCB\\THIRD\\DIR.LST");
  third.AddArea("C:\\PCB\\THIRD\\DIR1", "C:\\FILES\\THIRD", "Third")
      .Line("")
      .Add({.name = "ANCIENT.ARC", .size = 10, .daysOld = 3000, .description = "Very old"});
  board.config.confs = {"SUPPORT", "THIRD"};
}

void Excluded(Board& board) {
  SmallBoard(board);
  board.AddMainArea("C:\\PCB\\DIR2", "C:\\FILES\\TEXT", "Text")
      .Add({.name = "ANCIENT.TXT", .size = 20, .daysOld = 2000, .description = "Excluded area"});
  board.AddMainArea("C:\\PCB\\DIR3", "C:\\FILES\\MORE", "More")
      .Add({.name = "MORE.ZIP", .size = 20, .daysOld = 2000, .description = "Judged area"})
      .Add({.name = "old.zip", .size = 20, .daysOld = 2000, .description = "Name in lower case"});
  board.config.exclude = "C:\\PCB\\VNT.EXC";
  board.excludeLines = {"; kept for ever", "OLD.ZIP", "  EDGE.ZIP   ; with a comment",
                        "c:\\files\\text", "NOSUCH.ZIP"};
}

void OddNames(Board& board) {
  SmallBoard(board);
  Area& a = board.mainAreas.front();
  a.Add({.name = "R&D.ZIP", .size = 10, .daysOld = 900, .description = "Ampersand"});
  a.Add({.name = "#1.ZIP", .size = 10, .daysOld = 900, .description = "Hash"});
  a.Add({.name = "A\\B.ZIP", .size = 10, .daysOld = 900, .description = "Backslash",
         .writeFile = false});
  a.Add({.name = "..", .size = 10, .daysOld = 900, .description = "Dot dot", .writeFile = false});
  a.Add({.name = "..\\UP.ZIP", .size = 10, .daysOld = 900, .description = "Climbs out",
         .writeFile = false});
  a.Add({.name = "X\\..\\UP.ZIP", .size = 10, .daysOld = 900, .description = "Climbs out",
         .writeFile = false});
  // A line that begins with a high-bit byte is no entry line; one further in is a name.
  a.Add({.name = "\x8E\x99\x9A.ZIP", .size = 10, .daysOld = 900,
         .description = "High-bit name \x84\x94\x81"});
  a.Add({.name = "M\x81NZE.ZIP", .size = 10, .daysOld = 900, .description = "M\x81nzen"});
  board.extraFiles["C:\\FILES\\UP.ZIP"] = "must stay\r\n";
}

void BaksYes(Board& board) {
  Marks(board);
  board.config.baks = "YES";
}

void CallerLog(Board& board) {
  SmallBoard(board);
  board.config.callerLog = true;
  board.callerLogSuffix = "1";
  board.extraFiles["C:\\PCB\\CALLER1"] = std::string(62, ' ') + "\r\n";
}

bool RemoveHost(Board& board, const std::string& dosName) {
  fs::remove_all(board.HostPath(dosName));
  return true;
}

const std::vector<GoldenCase>& Cases() {
  static const std::vector<GoldenCase> cases = {
      {"demo_report", Demo, {{"/REPORT"}}},
      {"demo_report_move_appdesc", Demo, {{"/REPORT", "/MOVE", "/APPDESC"}}},
      {"demo_remove", Demo, {{"/REMOVE"}}},
      {"demo_trunc", Demo, {{"/TRUNC"}}},
      {"demo_move", Demo, {{"/MOVE"}}},
      {"demo_report_remove_conf", Demo, {{"/REPORT", "/REMOVE", "/CONF"}}},
      {"demo_report_noconf", Demo, {{"/REPORT", "/NOCONF"}}},
      {"demo_print", Demo,
       {{"/PRINT"}, {{"VNT_PRINTER", "cat > '" + kTmpToken + "/C/PRINTED.TXT'"}}}},
      {"demo_move_trunc", Demo, {{"/MOVE", "/TRUNC"}}},
      {"demo_no_action", Demo, {{}}},
      {"demo_report_print", Demo,
       {{"/REPORT", "/PRINT"}, {{"VNT_PRINTER", "cat > '" + kTmpToken + "/C/PRINTED.TXT'"}}}},
      {"demo_lower_case_switches", Demo, {{"/report", "/trunc"}}},
      {"demo_restscr_remove", Demo, {{"/RESTSCR", "/REMOVE"}}},
      {"demo_help", Demo, {{"/?"}}},
      {"conferences_report_remove", Conferences, {{"/REPORT", "/REMOVE"}}},
      {"conferences_noconf_move", Conferences, {{"/NOCONF", "/MOVE", "/REPORT"}}},
      {"exclude_remove", Excluded, {{"/REPORT", "/REMOVE"}}},
      {"marks_report", Marks, {{"/REPORT"}}},
      {"marks_remove", Marks, {{"/REPORT", "/REMOVE"}}},
      {"marks_move", Marks, {{"/MOVE"}}},
      {"odd_names_remove", OddNames, {{"/REPORT", "/REMOVE"}}},
      {"odd_names_move", OddNames, {{"/MOVE", "/APPDESC"}}},
      {"baks_yes_trunc", BaksYes, {{"/TRUNC", "/REPORT"}}},
      {"callerlog_remove", CallerLog, {{"/REMOVE"}}},
      {"error_no_arguments", SmallBoard, {{}, {}, true}},
      {"error_missing_config", SmallBoard, {{"/REPORT"}, {}, false, "NOSUCH.CFG"}},
      {"error_missing_listing",
       [](Board& b) {
         SmallBoard(b);
         b.AddMainArea("C:\\PCB\\DIR9", "C:\\FILES\\NINE", "Listing missing").writeListing =
             false;
       },
       {{"/REPORT", "/REMOVE"}}},
      {"error_missing_listing_callerlog",
       [](Board& b) {
         CallerLog(b);
         b.mainAreas.front().writeListing = false;
       },
       {{"/REMOVE"}}},
      {"error_missing_conference_file", SmallBoard, {{"/REPORT"}},
       [](Board& b) { return RemoveHost(b, b.confFile); }},
      {"error_missing_conference_dir_list",
       [](Board& b) {
         Conferences(b);
         b.conferences.front().writeDirList = false;
       },
       {{"/REPORT"}}},
      {"error_remove_directory_in_place", SmallBoard, {{"/REPORT", "/REMOVE"}},
       [](Board& b) {
         const fs::path file = b.HostPath(std::string(kUtils) + "\\OLD.ZIP");
         fs::remove(file);
         WriteFile(file / "INSIDE.TXT", "in the way\r\n");
         return true;
       }},
      {"error_remove_immutable", SmallBoard, {{"/REMOVE"}},
       [](Board& b) {
         const fs::path file = b.HostPath(std::string(kUtils) + "\\OLD.ZIP");
         return std::system(("chattr +i '" + file.string() + "' 2>/dev/null").c_str()) == 0;
       }},
      {"error_missing_offline_dir", SmallBoard, {{"/MOVE"}},
       [](Board& b) { return RemoveHost(b, b.config.offlineDir); }},
      {"error_unknown_switch", SmallBoard, {{"/BOGUS"}}},
  };
  return cases;
}

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RunMatchesItsRecording) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "libfaketime is not installed";
  const GoldenCase& c = GetParam();
  bool skipped = false;
  const std::string actual = RecordCase(c, skipped);
  if (skipped) GTEST_SKIP() << "this host cannot prepare the case";
  const fs::path file = kData / (std::string(c.name) + ".txt");
  if (std::getenv("VNT_GOLDEN_RECORD") != nullptr) {
    WriteFile(file, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(file)) << file << " is missing; record it with VNT_GOLDEN_RECORD=1";
  const std::string expected = ReadFile(file);
  if (actual == expected) return;
  // The whole run is kept beside the test for a diff; the message shows the first change.
  const fs::path kept = fs::current_path() / "golden-actual" / file.filename();
  WriteFile(kept, actual);
  const std::vector<std::string> want = SplitLines(expected), got = SplitLines(actual);
  size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  ADD_FAILURE() << "the run differs from its recording from line " << line + 1 << "\n"
                << "  recorded: " << (line < want.size() ? want[line] : "(end)") << "\n"
                << "  now:      " << (line < got.size() ? got[line] : "(end)") << "\n"
                << "see: diff -u " << file.string() << " " << kept.string();
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vnt::test
