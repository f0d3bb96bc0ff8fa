/*
 * Starts the program under test as a child process, collects its two output streams and exit
 * status, and prepares and reads the files such runs use. RunVnt builds the arguments and
 * environment, forks, drains both pipes until they close and only then waits for the child. The
 * board writer and the dump readers stand apart from that path and work on plain files.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

extern char** environ;

namespace vnt::test {
namespace {

// Reads both pipes to their end, so that neither fills up and blocks the child.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    // A failed poll, such as one interrupted by a signal, is simply tried again.
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips a negative descriptor and reports no events for it, so a finished pipe can
        // keep its slot while the other is still read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // An inherited name that env also holds is dropped here even when its new value is empty; the
    // loop below then adds back only the non-empty ones, which is how an empty value removes a
    // variable.
    if (!env.contains(entry.substr(0, entry.find('=')))) entries.push_back(entry);
  }
  for (const auto& [name, value] : env) {
    if (!value.empty()) entries.push_back(name + "=" + value);
  }
  return entries;
}

std::vector<std::string> ProgramResult::Lines() const { return SplitLines(out); }

ProgramResult RunVnt(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                     const std::map<std::string, std::string>& env) {
  std::vector<std::string> argStore = {VNT_BINARY};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argStore's strings, so argStore must not change or go away before
  // execve.
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = ChildEnvironment(env);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // The child leaves by _exit, so that it does not flush stdio buffers copied from the test
    // process. A result of 126 means the directory could not be entered, 127 that the program
    // could not be started.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end open, Drain would never see the end of that pipe.
  close(outPipe[1]);
  close(errPipe[1]);
  ProgramResult result;
  Drain(outPipe[0], errPipe[0], result.out, result.err);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

std::string FakeTimeLibrary() {
  for (const char* lib : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1"}) {
    if (std::filesystem::exists(lib)) return lib;
  }
  return "";
}

void WriteSmallBoard(const std::filesystem::path& dir) {
  std::string pcb;
  // The counter is the line's position in the file, so an added or dropped line shifts each entry
  // after it.
  for (int line = 1; line <= 94; ++line) {
    if (line == 30) pcb += "C:\\PCB\\CALLER\r\n";
    else if (line == 31) pcb += "C:\\PCB\\CNAMES\r\n";
    else if (line == 94) pcb += "Test Board\r\n";
    else if (line == 91) pcb += "\r\n";
    else pcb += "0\r\n";
  }
  WriteFile(dir / "PCB/PCBOARD.DAT", pcb);
  std::string cnames;
  for (int line = 1; line <= 31; ++line) {
    if (line == 15) cnames += "C:\\PCB\\UPLOAD.DIR\r\n";
    else if (line == 16) cnames += "C:\\FILES\\UPLOAD\\\r\n";
    else if (line == 31) cnames += "C:\\PCB\\DIR.LST\r\n";
    else cnames += "\r\n";
  }
  WriteFile(dir / "PCB/CNAMES", cnames);
  WriteFile(dir / "PCB/DIR.LST", "");
  WriteFile(dir / "PCB/UPLOAD.DIR", "");
  // No file is written in this directory, so it has to be made explicitly.
  std::filesystem::create_directories(dir / "FILES/UPLOAD");
}

std::vector<std::string> DumpText(const std::filesystem::path& dump) {
  std::vector<std::string> lines = SplitLines(ReadFile(dump));
  // The smaller size is taken so that a short dump is not padded with empty lines.
  lines.resize(std::min<size_t>(lines.size(), 25));
  return lines;
}

std::vector<std::string> DumpAttributes(const std::filesystem::path& dump) {
  std::vector<std::string> lines = SplitLines(ReadFile(dump));
  if (lines.size() <= 25) return {};
  std::vector<std::string> attributes(lines.begin() + 25, lines.end());
  for (std::string& line : attributes) {
    for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  }
  return attributes;
}

}  // namespace vnt::test
