// A run told to stop from outside, as `timeout` and service managers do it: SIGTERM to the
// process and then to its process group, so that two arrive a moment apart.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/demo_board.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

// Every file name under dir, relative to it.
std::set<std::string> NamesUnder(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    names.insert(fs::relative(e.path(), dir).string());
  }
  return names;
}

// vnt started headless in cwd, stdout and stderr to files there.
pid_t StartVnt(const fs::path& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> store = {VNT_BINARY};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<std::string> envStore = ChildEnvironment(
      {{"VNT_DRIVE_C", cwd.string()},
       {"VNT_PRINTER", "head -c 300000 >/dev/null; sleep 3; cat >/dev/null"}});
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    dup2(open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Two SIGTERMs 10 ms apart in the middle of a /REMOVE on a large board end the run as ESC
// does at its next check: the summary is written, every listing is whole, and nothing is left behind.
TEST(StopSignal, TwoSigtermsCloseTogetherEndTheRunAsEsc) {
  TempDir dir;
  LargeBoardOptions options;
  options.areas = 40;
  options.entries = 1200;
  options.files = true;
  options.minDays = 600;  // about a third of the entries expired
  WriteLargeBoard(dir.path(), options);

  const fs::path pcb = dir / "PCB", files = dir / "FILES";
  const std::set<std::string> pcbBefore = NamesUnder(pcb);
  std::map<fs::path, std::string> listingsBefore;
  std::map<std::string, fs::path> fileOf;  // entry name -> the file it lists
  for (const auto& e : fs::recursive_directory_iterator(pcb)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("DIR") && name != "DIR.LST") listingsBefore[e.path()] = ReadFile(e.path());
  }
  for (const auto& e : fs::recursive_directory_iterator(files)) {
    if (e.is_regular_file()) fileOf[e.path().filename().string()] = e.path();
  }
  ASSERT_EQ(listingsBefore.size(), 40u);

  // The report goes to a printer that takes a few pages and then nothing for seconds:
  // the run waits in a write, where no check for ESC is made, when the signals come.
  const pid_t pid = StartVnt(dir.path(), {"vnt.cfg", "/REMOVE", "/PRINT"});
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadFile(dir / "err.txt").find("run started") == std::string::npos &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const std::string out = ReadFile(dir / "out.txt"), err = ReadFile(dir / "err.txt");

  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << "\n" << err;
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_NE(out.find("[φ <ESC> Pressed...Program Aborted! φ]\n"), std::string::npos) << out;
  const std::vector<std::string> errLines = SplitLines(err);
  ASSERT_FALSE(errLines.empty());
  EXPECT_TRUE(errLines.back().starts_with("vnt: run stopped, exit code 1: ")) << err;
  EXPECT_EQ(NamesUnder(pcb), pcbBefore) << "no temporary file or other name left";

  // Each listing holds its old lines, in order, less the entries (and their continuation
  // lines) whose files were removed.
  const std::regex entry("^(F[0-9]{7}\\.[A-Z]{3}) .*");
  int rewritten = 0;
  for (const auto& [path, before] : listingsBefore) {
    const std::vector<std::string> oldLines = SplitLines(before);
    const std::vector<std::string> newLines = SplitLines(ReadFile(path));
    rewritten += newLines != oldLines;
    size_t next = 0;
    bool dropped = false;  // the entry the line belongs to was removed
    for (const std::string& line : oldLines) {
      std::smatch m;
      const bool isEntry = std::regex_match(line, m, entry);
      const bool kept = next < newLines.size() && newLines[next] == line;
      if (kept) ++next;
      if (isEntry) {
        dropped = !kept;
        if (!kept) {
          EXPECT_FALSE(fs::exists(fileOf.at(m[1].str()))) << path << ": " << line;
        }
      } else if (!kept) {
        EXPECT_TRUE(dropped) << path << ": lost " << line;
      }
    }
    EXPECT_EQ(next, newLines.size()) << path << ": a line not in the old text, or out of order";
  }
  EXPECT_GT(rewritten, 0);
  EXPECT_LT(rewritten, 40) << "the run stopped before its end";
}

}  // namespace
}  // namespace vnt::test
