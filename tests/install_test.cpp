// What `cmake --install` (and so `make install`) and `make deb` put on a machine: the
// program, its manual page and the examples, and a manual page that groff renders
// without a warning and that documents every switch, keyword and variable.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/demo_board.h"
#include "support/fault_run.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const fs::path kManPage = fs::path(VNT_SOURCE_DIR) / "doc" / "vnt.1";
const fs::path kFormatsPage = fs::path(VNT_SOURCE_DIR) / "doc" / "vnt.cfg.5";

// The files of an installation, relative to its root, for a prefix ("usr").
std::set<std::string> Installed(const std::string& prefix) {
  std::set<std::string> files;
  for (const char* file : {"bin/vnt", "share/man/man1/vnt.1.gz", "share/man/man5/vnt.cfg.5.gz",
                           "share/doc/vnt/README.md",
                           "share/doc/vnt/copyright", "share/doc/vnt/changelog.gz",
                           "share/doc/vnt/examples/vnt.cfg", "share/doc/vnt/examples/vnt.cron",
                           "share/doc/vnt/examples/vnt.service",
                           "share/doc/vnt/examples/vnt.timer"}) {
    files.insert(prefix + "/" + file);
  }
  return files;
}

bool OnPath(const std::string& command) {
  return RunCommand({"sh", "-c", "command -v " + command}, ".", {}, "/dev/null").exitCode == 0;
}

std::set<std::string> RegularFilesUnder(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).string());
  }
  return files;
}

TEST(Install, DestdirAndPrefixGetTheProgramTheManualPageAndTheExamples) {
  TempDir dir;
  const fs::path root = dir / "root";
  // make install works on the program's own build; the tests' build has it built already.
  // The variables of a make that runs the tests must not reach this one.
  const FaultResult made =
      RunCommand({"make", "-s", "-C", VNT_SOURCE_DIR, "install", "DESTDIR=" + root.string(),
                  "PREFIX=/opt/vnt", std::string("PROGRAM_BUILD=") + VNT_BUILD_DIR,
                  "BUILD=" + (dir / "unused").string()},
                 dir.path(), {{"MAKEFLAGS", ""}, {"MFLAGS", ""}, {"MAKELEVEL", ""}},
                 dir / "make.log");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_EQ(RegularFilesUnder(root), Installed("opt/vnt"));
  // Stripped: neither a symbol table nor debugging sections (their names would stand in
  // the section-name table).
  const std::string binary = ReadFile(root / "opt/vnt/bin/vnt");
  ASSERT_FALSE(binary.empty());
  EXPECT_EQ(binary.find(".symtab"), std::string::npos);
  EXPECT_EQ(binary.find(".debug_info"), std::string::npos);
  fs::remove_all(root);

  const FaultResult r =
      RunCommand({"cmake", "--install", VNT_BUILD_DIR, "--prefix", "/usr"}, dir.path(),
                 {{"DESTDIR", root.string()}}, dir / "install.log");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(RegularFilesUnder(root), Installed("usr"));
  EXPECT_EQ(access((root / "usr/bin/vnt").c_str(), X_OK), 0);
  const FaultResult page =
      RunCommand({"gzip", "-dc", (root / "usr/share/man/man1/vnt.1.gz").string()}, dir.path(), {},
                 dir / "page.log");
  EXPECT_EQ(page.output, ReadFile(kManPage));
  const FaultResult formats =
      RunCommand({"gzip", "-dc", (root / "usr/share/man/man5/vnt.cfg.5.gz").string()}, dir.path(),
                 {}, dir / "formats.log");
  EXPECT_EQ(formats.output, ReadFile(kFormatsPage));

  // The installed program runs, and the example configuration takes it through a board.
  const fs::path vnt = root / "usr/bin/vnt";
  const FaultResult version = RunCommand({vnt.string(), "--version"}, dir.path(), {}, dir / "v.log");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "V.N.T. Ver 1.5\n");
  const fs::path driveC = dir / "c";
  DemoBoard(driveC).Write();
  fs::copy_file(root / "usr/share/doc/vnt/examples/vnt.cfg", driveC / "vnt.cfg",
                fs::copy_options::overwrite_existing);
  const FaultResult run = RunCommand({vnt.string(), "vnt.cfg", "/REPORT"}, driveC,
                                     {{"VNT_DRIVE_C", driveC.string()}}, dir / "run.log");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Program Completed Normally"), std::string::npos) << run.output;
}

TEST(Install, DebianPackageHoldsTheInstalledFilesUnderUsr) {
  for (const char* tool : {"cpack", "dpkg-deb"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  TempDir dir;
  const FaultResult built =
      RunCommand({"cpack", "--config", std::string(VNT_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                  dir.path().string()},
                 dir.path(), {}, dir / "cpack.log");
  ASSERT_EQ(built.exitCode, 0) << built.output;
  std::vector<fs::path> packages;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    if (e.path().extension() == ".deb") packages.push_back(e.path());
  }
  ASSERT_EQ(packages.size(), 1u) << built.output;
  EXPECT_TRUE(packages[0].filename().string().starts_with("vnt_1.5_")) << packages[0];

  const FaultResult listing =
      RunCommand({"dpkg-deb", "-c", packages[0].string()}, dir.path(), {}, dir / "contents.log");
  ASSERT_EQ(listing.exitCode, 0) << listing.output;
  // "-rwxr-xr-x root/root 290648 2026-12-23 11:48 ./usr/bin/vnt": the mode and the name.
  std::set<std::string> files;
  for (const std::string& line : SplitLines(listing.output)) {
    const size_t name = line.rfind(" ./");
    if (line.starts_with("-") && name != std::string::npos) files.insert(line.substr(name + 3));
    if (line.ends_with(" ./usr/bin/vnt")) {
      EXPECT_TRUE(line.starts_with("-rwxr-xr-x root/root")) << line;
    }
  }
  EXPECT_EQ(files, Installed("usr")) << listing.output;

  const FaultResult fields = RunCommand({"dpkg-deb", "-f", packages[0].string(), "Package", "Depends"},
                                        dir.path(), {}, dir / "fields.log");
  EXPECT_NE(fields.output.find("Package: vnt\n"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find("libstdc++6"), std::string::npos) << fields.output;
}

// The page as a reader sees it: rendered to plain text, no hyphenation at line ends; on
// the way, groff must render it without a warning.
std::string RenderedPage(const fs::path& manPage, const TempDir& dir) {
  const FaultResult r =
      RunCommand({"groff", "-ww", "-z", "-man", manPage.string()}, dir.path(), {}, dir / "g.log");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "") << "groff warned";
  const FaultResult text = RunCommand(
      {"sh", "-c", "groff -man -Tutf8 -P-cbou -rHY=0 -rLL=200n " + manPage.string()},
      dir.path(), {}, dir / "page.txt");
  EXPECT_EQ(text.exitCode, 0) << text.output;
  return text.output;
}

TEST(ManPage, RendersWithoutWarningsAndDocumentsTheInterface) {
  if (!OnPath("groff")) GTEST_SKIP() << "groff is not installed (groff-base)";
  TempDir dir;
  const std::string page = RenderedPage(kManPage, dir);
  ASSERT_FALSE(page.empty());
  const std::vector<std::string> documented = {
      // sections
      "SYNOPSIS", "OPTIONS", "CONFIGURATION", "ENVIRONMENT", "EXIT STATUS", "SAFETY", "EXAMPLES",
      // switches
      "/REPORT", "/PRINT", "/REMOVE", "/MOVE", "/TRUNC", "/CONF", "/NOCONF", "/APPDESC",
      "/RESTSCR", "/HELP", "--help", "--version",
      // configuration keywords
      "PCB", "CALLERLOG", "NUMDAYS", "DLFILE", "CONFS", "BAKS", "PIPE", "REPORTFILE", "REASON",
      "EXCLUDE", "OFFLINE_DIR", "PRINT", "RECORD",
      // environment
      "VNT_DRIVE_X", "RETRY_COUNT", "VNT_PRINTER", "VNT_SCREEN_DUMP", "OVCRT", "TERM",
      // example
      "VNT_DRIVE_C=/srv/bbs/c vnt vnt.cfg /REPORT /MOVE /APPDESC", "PCB C:\\PCB\\PCBOARD.DAT"};
  for (const std::string& word : documented) {
    EXPECT_NE(page.find(word), std::string::npos) << word << " is not on the page";
  }
}

// The page of the files vnt reads: it renders without a warning, and its example board,
// typed in as the page shows it, takes vnt through a report and a move.
TEST(ManPage, FormatsPageAndItsExampleBoard) {
  for (const char* tool : {"groff", "seq"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  TempDir dir;
  const std::string page = RenderedPage(kFormatsPage, dir);
  for (const char* part : {"THE CONFIGURATION FILE", "PCBOARD.DAT", "THE CONFERENCE FILE",
                           "DIR-LIST FILES", "DIR LISTINGS", "THE EXCLUDE FILE", "THE RUN RECORD",
                           "EXAMPLE"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }

  // The example's lines, from the first command to the last run of vnt, as typed.
  std::string script;
  bool inExample = false;
  for (const std::string& line : SplitLines(page)) {
    const size_t start = line.find_first_not_of(' ');
    const std::string typed = start == std::string::npos ? "" : line.substr(start);
    if (typed.starts_with("mkdir -p PCB")) inExample = true;
    if (!inExample) continue;
    // Continuation lines keep their own indent past the block's.
    const std::string kept = line.size() > 14 ? line.substr(14) : typed;
    script += kept.starts_with("vnt ") ? std::string(VNT_BINARY) + kept.substr(3) : kept;
    script += "\n";
    if (typed.starts_with("vnt vnt.cfg /MOVE")) break;
  }
  ASSERT_TRUE(inExample) << page;
  WriteFile(dir / "example.sh", script);
  const FaultResult run = RunCommand({"sh", "-e", "example.sh"}, dir.path(), {}, dir / "run.log");
  ASSERT_EQ(run.exitCode, 0) << script << run.output;
  EXPECT_NE(run.output.find("Moving File -> OLDTOOL.ZIP"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Moving File -> PATCH.ZIP"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::exists(dir / "OFFLINE/OLDTOOL.ZIP"));
  EXPECT_TRUE(fs::exists(dir / "OFFLINE/PATCH.ZIP"));
  EXPECT_TRUE(fs::exists(dir / "FILES/UTILS/KEEPME.ZIP"));
  const std::string report = ReadFile(dir / "VNT.RPT");
  EXPECT_NE(report.find("OLDTOOL.ZIP     12345  01-15-20"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "PCB/DIR1").find("OLDTOOL.ZIP     12345  OFF-LINE  An old tool"),
            std::string::npos);
}

}  // namespace
}  // namespace vnt::test
