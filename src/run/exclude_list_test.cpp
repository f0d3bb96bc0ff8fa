/*
 * Loads exclude files from a test file system and checks which names the list then holds, and what
 * a missing file does to the run in each mode. The fixture's text constructor writes the file and
 * loads it at once, while the default one leaves it absent, so that a test can set options before
 * it loads. Results are read from the list, the settings, the recorded events and the display.
 */
#include "run/exclude_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/windows.h"
#include "platform/screen.h"
#include "support/test_run.h"

namespace vnt {
namespace {

constexpr const char* kExcludeFile = "C:\\VNT\\EXCLUDE.LST";

struct Loaded {
  Loaded() {
    t.run.settings.excludeFile = kExcludeFile;
    // The progress window, as the configuration step leaves it.
    t.windows.OpenWindow(3, 10, 13, 60, 10, 14, 5, 7, 6, false);
  }
  // The delegated constructor runs first, so the file's name is set and the window is open before
  // the load uses them.
  explicit Loaded(const std::string& text) : Loaded() {
    t.fs.AddFile(kExcludeFile, text);
    LoadExcludeList(t.run);
  }
  test::TestRun t;
};

TEST(ExcludeList, NamesAreTheFirstWordsInUpperCase) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> found, notFound;
  };
  // 70 characters: the cut to 60 leaves ten A and fifty B, and the full name must then not be
  // found.
  const std::string name70 = std::string(10, 'a') + std::string(60, 'b');
  // In the 255-character case, 250 blanks leave room for five letters, so ABCDE is kept and FGHIJ
  // is dropped with the rest of its line. In " ;x y" the cut at the semicolon leaves one blank,
  // which trims to an empty name and is skipped.
  const std::vector<Case> cases = {
      {"leading blanks, lower case and a comment", "  doom.zip ; the game\r\n", {"DOOM.ZIP"},
       {"doom.zip", "GAME", "THE"}},
      {"two names on a line give the first", "A.ZIP B.ZIP\r\n", {"A.ZIP"}, {"B.ZIP"}},
      {"a 70-character name keeps its first 60", name70 + "\r\n",
       {std::string(10, 'A') + std::string(50, 'B')}, {std::string(10, 'A') + std::string(60, 'B')}},
      {"comments, blank and empty lines are skipped", "; header\r\n\r\n     \r\n ;x y\r\n", {},
       {"; HEADER", "HEADER", ";X", "X", "Y", ""}},
      {"download paths and names, one given twice",
       "c:\\files\\games\\\r\nZ.ARC\r\nc:\\files\\games\\\r\nA.ARC",
       {"C:\\FILES\\GAMES\\", "Z.ARC", "A.ARC"}, {"C:\\FILES\\GAMES"}},
      {"only a to z change case; a tab is not a blank", "\tmünze.zip\r\n",
       {"\tM\x81NZE.ZIP"}, {"M\x81NZE.ZIP"}},
      {"a line is read to 255 characters, the rest skipped",
       std::string(250, ' ') + "abcdefghij\r\nNEXT\r\n", {"ABCDE", "NEXT"}, {"ABCDEFGHIJ", "FGHIJ"}},
      {"a semicolon right at the start of a name", "X.ZIP;Y.ZIP\r\n", {"X.ZIP"},
       {"Y.ZIP", "X.ZIP;Y.ZIP"}},
  };
  for (const Case& c : cases) {
    // The table is written in UTF-8 where it shows non-ASCII; files hold code page 437.
    Loaded loaded(Utf8ToCp437(c.text));
    const ExcludeList& list = loaded.t.run.excludeList;
    for (const std::string& name : c.found) {
      EXPECT_TRUE(list.Contains(name)) << c.what << ": " << name;
    }
    for (const std::string& name : c.notFound) {
      EXPECT_FALSE(list.Contains(name)) << c.what << ": " << name;
    }
    // A load that succeeds must keep the file's name, because ExcludeLookup takes an empty one to
    // mean that no exclusions are in use.
    EXPECT_EQ(loaded.t.run.settings.excludeFile, kExcludeFile) << c.what;
    EXPECT_TRUE(loaded.t.display.lines.empty()) << c.what;
  }
}

// Names are changed when they are loaded, not when they are looked up: 70 N are stored as 60, so
// asking for 60 finds them and asking for 70 does not. Case, a closing backslash and a trailing
// blank count in the same way.
TEST(ExcludeList, LookupIsExact) {
  Loaded loaded("doom.zip\r\nC:\\FILES\\GAMES\\\r\n" + std::string(70, 'N') + "\r\n");
  const vnt::Run& run = loaded.t.run;
  struct Case {
    std::string name;
    bool want;
  };
  const std::vector<Case> cases = {
      {"DOOM.ZIP", true},
      {"doom.zip", false},
      {"DOOM.ZIP ", false},
      {"DOOM", false},
      {"C:\\FILES\\GAMES\\", true},
      {"C:\\FILES\\GAMES", false},
      {std::string(60, 'N'), true},
      {std::string(70, 'N'), false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(run.excludeList.Contains(c.name), c.want) << '"' << c.name << '"';
}

TEST(ExcludeList, LoadingIsToldFirst) {
  Loaded loaded("A.ZIP\r\n");
  EXPECT_EQ(loaded.t.recorded.events, std::vector<std::string>{"loading exclude list"});
}

TEST(ExcludeList, MissingFileIsReportedAndOnlyAReportGoesOnWithoutExclusions) {
  const struct {
    const char* what;
    // A pointer to the member lets one loop switch on a single option in a fresh run for each
    // case.
    bool RunOptions::*option;
    int exitCode;  // -1: the run goes on
  } cases[] = {
      {"/REPORT", &RunOptions::report, -1}, {"/PRINT", &RunOptions::print, -1},
      {"/REMOVE", &RunOptions::remove, 1},  {"/MOVE", &RunOptions::move, 1},
      {"/TRUNC", &RunOptions::trunc, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded loaded;
    // The directory is there without the file, so the open fails with "File not found".
    loaded.t.fs.AddDirectory("C:\\VNT");
    vnt::Run& run = loaded.t.run;
    run.options.*c.option = true;
    run.errorBox.Init();
    EXPECT_EQ(loaded.t.Halts([&] { LoadExcludeList(run); }), c.exitCode);
    const std::string failure =
        "notice failed call: DOS ERROR: File not found C:\\VNT\\EXCLUDE.LST (at C:\\VNT\\EXCLUDE.LST)";
    // The failure is told in both outcomes; only the modes that change files go on to halt.
    EXPECT_EQ(loaded.t.recorded.events,
              c.exitCode == -1
                  ? (std::vector<std::string>{"loading exclude list", failure})
                  : (std::vector<std::string>{"loading exclude list", failure, "halting"}));
    // A halted load never reached the line that clears the file's name, so the checks below hold
    // only for the cases that went on.
    if (c.exitCode != -1) continue;
    EXPECT_EQ(run.settings.excludeFile, "");
    EXPECT_FALSE(run.excludeList.Contains("ANY.ZIP"));

    // A later run-time error still draws its box.
    loaded.t.display.lines.clear();
    const RuntimeError error{101, 1, 0x123};
    run.errorBox.ErrorBoxExit(run.console, &error);
    EXPECT_FALSE(loaded.t.display.lines.empty());
  }
}

}  // namespace
}  // namespace vnt
