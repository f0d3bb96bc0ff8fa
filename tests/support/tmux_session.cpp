/*
 * Runs a shell command in the pane of a private tmux server and drives it by starting a tmux
 * client for each request. The constructor creates the session, and the capture, key and cursor
 * methods go through Tmux(), whose client finds the server by its socket. That socket and the
 * exit-code file both lie in the object's temporary directory. Waiting is done by polling:
 * WaitForText reads the pane again and again, WaitForExit looks for the file.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace vnt::test {
namespace {

constexpr auto kPollPause = std::chrono::milliseconds(50);

// Within single quotes the shell takes everything literally but the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'') {
      out += "'\\''";
    } else {
      out += ch;
    }
  }
  return out + "'";
}

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const Env& env, const std::string& workDir,
                         int columns, int rows)
    : socket_((dir_ / "tmux.sock").string()), exitFile_((dir_ / "exit").string()) {
  // The pane stays after the command ends, so that its last screen can be read; the
  // exit code goes to a file, renamed into place so that it is never read half written.
  const std::string tmp = exitFile_ + ".tmp";
  // The command gets a shell of its own, so that an exit in it ends only that shell and the outer
  // one still writes $?.
  const std::string wrapped = "sh -c " + ShellQuote(command) + "\necho $? > " + ShellQuote(tmp) +
                              " && mv " + ShellQuote(tmp) + " " + ShellQuote(exitFile_) +
                              "\nwhile :; do sleep 3600; done";
  std::vector<std::string> args = {
      "new-session", "-d", "-s", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)};
  if (!workDir.empty()) args.insert(args.end(), {"-c", workDir});
  for (const auto& [name, value] : env) args.insert(args.end(), {"-e", name + "=" + value});
  args.push_back("sh -c " + ShellQuote(wrapped));
  started_ = Tmux(args).first == 0;
}

TmuxSession::~TmuxSession() {
  if (started_) Tmux({"kill-server"});
}

std::pair<int, std::string> TmuxSession::Tmux(const std::vector<std::string>& args) const {
  int out[2];
  if (pipe(out) != 0) return {-1, ""};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    unsetenv("TMUX");  // a test run inside tmux still gets a server of its own
    std::vector<std::string> full = {"tmux", "-S", socket_, "-f", "/dev/null"};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp("tmux", argv.data());
    _exit(127);
  }
  // The parent's copy of the write end has to go, or read() would never see the end of the output.
  // The output is read before waitpid, as a child blocked on a full pipe would never end.
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) < 0) return {-1, text};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

std::string TmuxSession::CapturePane(bool styled) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "test"};
  if (styled) args.push_back("-e");
  return Tmux(args).second;
}

std::vector<std::string> TmuxSession::CaptureLines(bool styled) const {
  std::vector<std::string> lines;
  std::istringstream in(CapturePane(styled));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void TmuxSession::SendKeys(const std::string& keys, bool literal) const {
  std::vector<std::string> args = {"send-keys", "-t", "test"};
  if (literal) args.push_back("-l");
  args.push_back(keys);
  Tmux(args);
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The pane is read before the clock, so even a zero timeout gets one look. Text that wraps
    // onto a second row is not found, since a line break then splits it.
    if (CapturePane().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPollPause);
  }
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (std::filesystem::exists(exitFile_)) return std::stoi(ReadFile(exitFile_));
    if (!started_ || std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(kPollPause);
  }
}

std::pair<int, int> TmuxSession::Cursor() const {
  const std::string text =
      Tmux({"display-message", "-p", "-t", "test", "#{cursor_x} #{cursor_y}"}).second;
  std::istringstream in(text);
  int x = -1, y = -1;
  in >> x >> y;
  // tmux counts from 0. When it prints nothing, x and y stay -1 and the result is {0, 0}, which is
  // no position in the pane.
  return {x + 1, y + 1};
}

}  // namespace vnt::test
