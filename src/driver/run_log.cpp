/*
 * Turns what a run reports into plain text lines on a file descriptor. The handlers put a line
 * together, with names and console text cleaned by PlainLine, and hand it to Emit, which writes it
 * or, on a terminal, drops it. They set started_ and failed_ in both cases, because RunEnded looks
 * at these to decide whether a summary is due. The summary goes round Emit: on a terminal it
 * passes through summary_ and Release, elsewhere straight to Write. RunStarted has to come first
 * for the summary to know of a test run.
 */
#include "driver/run_log.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "driver/command_line.h"
#include "fileio/error_text.h"
#include "fileio/run_error.h"
#include "platform/screen.h"
#include "run/run.h"
#include "util/general.h"

namespace vnt {

namespace {

std::string Stamp(const ClockReading& now) {
  return IntText(now.year) + "-" + TwoDigitText(now.month) + "-" + TwoDigitText(now.day) + " " +
         TwoDigitText(now.hour) + ":" + TwoDigitText(now.minute) + ":" +
         TwoDigitText(now.second);
}

// A console line as plain text: the bell and other controls go, the rest becomes UTF-8.
std::string PlainLine(std::string_view line) {
  std::string kept;
  for (const char c : line) {
    // The cast matters where char is signed: a code page 437 byte such as 0xE1 would be negative
    // there and be dropped as a control.
    if (static_cast<unsigned char>(c) >= 32) kept += c;
  }
  const size_t begin = kept.find_first_not_of(' ');
  // A line of blanks gives an empty string, which Failure and FailureOn take as nothing to report.
  // Past this point a non-blank is left for the last erase to find.
  if (begin == std::string::npos) return {};
  kept.erase(0, begin);
  kept.erase(kept.find_last_not_of(' ') + 1);
  return Cp437ToUtf8(kept);
}

std::string Count(int64_t n, std::string_view what) {
  return std::to_string(n) + " " + std::string(what);
}

}  // namespace

std::string SwitchesText(const RunOptions& options) {
  std::string text;
  for (const Switch& s : Switches()) {
    if (!(options.*s.option)) continue;
    if (!text.empty()) text += ' ';
    text += s.word;
  }
  return text.empty() ? "none" : text;
}

RunLog::~RunLog() { Release(); }

std::string SizeText(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  // In tenths of the largest unit that keeps the number under 1024 once rounded; a
  // whole number is written without its ".0".
  int unit = 0;
  long double scale = 1024;
  int64_t tenths = std::llround(static_cast<long double>(bytes) * 10 / scale);
  // 10240 tenths are 1024 of the unit, so the next one is taken. The test is on the rounded
  // number: 1048575 bytes round to 10240 tenths of a KiB and so become 1 MiB, not 1024 KiB. The
  // limit of 5 keeps unit inside kUnits.
  while (tenths >= 10240 && unit < 5) {
    scale *= 1024;
    ++unit;
    tenths = std::llround(static_cast<long double>(bytes) * 10 / scale);
  }
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + " " + kUnits[unit];
}

void RunLog::RunStarted(const ClockReading& now, const RunOptions& options,
                        const RunSettings& settings) {
  started_ = true;
  testRun_ = options.test;
  std::string line = "vnt: run started " + Stamp(now) + ", configuration " +
                     PlainLine(settings.configFile) + ", switches " + SwitchesText(options) +
                     ", NUMDAYS " + std::to_string(settings.numDays);
  if (!settings.areaAges.empty()) {
    line += ", AREADAYS";
    for (const AreaDays& area : settings.areaAges.Configured()) {
      line += " " + PlainLine(area.area) + "=" + std::to_string(area.days);
    }
  }
  // A negative keepFree means that no target is set; a target of 0 is still shown.
  if (settings.keepFree >= 0) {
    line += ", KEEPFREE " + SizeText(settings.keepFree) + ", MINDAYS " +
            std::to_string(settings.minDays);
  }
  Emit(std::move(line));
}

void RunLog::FreeSpaceTargeted(const FreeSpaceTarget& target) {
  std::string line = "vnt: " + PlainLine(target.name);
  if (hostPathOf_) {
    // A drive stands for its root directory.
    const bool drive = target.name.size() == 2 && target.name[1] == ':';
    const std::string host = hostPathOf_(drive ? target.name + "\\" : target.name);
    if (!host.empty()) line += " " + host;
  }
  line += ": " + SizeText(target.freeBytes) + " free, " + SizeText(target.wantedBytes) +
          " wanted: ";
  const auto areas = [](int n) { return std::to_string(n) + (n == 1 ? " area" : " areas"); };
  const std::string lowered =
      target.loweredTo >= 0 && target.areasLowered > 0
          ? "file age lowered to " + std::to_string(target.loweredTo) + " days for " +
                areas(target.areasLowered)
          : std::string("file ages kept");
  // The order of the cases matters, as the later ones count on the earlier ones having failed.
  // With 40 bytes free, 100 wanted and 70 in expired files, the first case fails and the second
  // holds, since 40 + 70 is 110.
  if (target.freeBytes >= target.wantedBytes) {
    line += "enough, file ages kept";
  } else if (target.freeBytes + target.expiredBytes >= target.wantedBytes) {
    line += "the expired files free " + SizeText(target.expiredBytes) + ", file ages kept";
  } else if (target.freesNothing) {
    line += "cannot be met, " + SizeText(target.shortBytes) +
            " short: files moved off-line stay on this file system, file ages kept";
  } else if (target.shortBytes > 0) {
    line += "cannot be met above MINDAYS " + std::to_string(target.minDays) + ", " +
            SizeText(target.shortBytes) + " short: " + lowered;
  } else {
    line += lowered;
  }
  Emit(std::move(line));
}

// The where of a failed call is a DOS name and goes after the text with its host path; for another
// failure it goes in front as a label. A notice that is neither leaves no trace in the log.
void RunLog::Notice(NoticeKind kind, std::string_view text, std::string_view where) {
  if (kind == NoticeKind::kFailedCall) {
    FailureOn(text, where);
  } else if (IsFailure(kind)) {
    Failure(text, where);
  }
}

void RunLog::Failure(std::string_view line, std::string_view where) {
  const std::string text = PlainLine(line);
  // Returning before failed_ is set keeps a blank notice from calling for a summary in a run that
  // did not start.
  if (text.empty()) return;
  failed_ = true;
  Emit("vnt: " + (where.empty() ? std::string() : PlainLine(where) + ": ") + text);
}

std::string RunLog::HostPathNote(std::string_view name) const {
  if (name.empty() || !hostPathOf_) return {};
  const std::string host = hostPathOf_(name);
  if (!host.empty()) return " (" + host + ")";
  // An empty host path is worded in two ways: a name that begins with a drive is put down to the
  // drive, and a name without one is just said to be not on the host.
  if (name.size() >= 2 && name[1] == ':') {
    return " (drive " + std::string(name.substr(0, 2)) + " is not mapped)";
  }
  return " (not on the host)";
}

void RunLog::FailureOn(std::string_view line, std::string_view name) {
  const std::string text = PlainLine(line);
  if (text.empty()) return;
  failed_ = true;
  Emit("vnt: " + text + HostPathNote(name));
}

void RunLog::RunFailed(const RuntimeError& error) {
  // Taken as a signed 16-bit number, so 65535 would be shown as -1.
  const int16_t code = static_cast<int16_t>(error.code);
  std::string line = "vnt: run-time error " + std::to_string(code);
  if (const std::string wording = ErrorWording(code); !wording.empty()) {
    line += " (" + wording + ")";
  }
  if (error.operation != nullptr) {
    line += ' ';
    line += error.operation;
    line += ' ';
    line += error.name.empty() ? std::string("a file with no name")
                               : PlainLine(error.name) + HostPathNote(error.name);
  }
  failed_ = true;
  Emit(std::move(line));
}

void RunLog::ChangesChecked(std::string_view checked, std::string_view failed,
                            std::string_view name) {
  std::string line = "vnt: checked before any change: " + std::string(checked);
  if (!failed.empty()) {
    failed_ = true;
    line += "; failed: " + std::string(failed);
    if (!name.empty()) line += " " + PlainLine(name) + HostPathNote(name);
  }
  Emit(std::move(line));
}

void RunLog::DeedDone(const Deed& deed) {
  // failed_ stays as it is: a listed file that is gone does not count as a failure here.
  if (deed.result != DeedResult::kNoFile) return;
  std::string_view what;
  switch (deed.kind) {
    case EntryDeed::kMoved: what = "File not found, entry marked OFF-LINE : "; break;
    case EntryDeed::kTruncated: what = "File not found, entry marked DELETED : "; break;
    case EntryDeed::kFileDeleted: what = "File not found, entry removed : "; break;
    // An entry removed for its mark had its file taken away before, as a rule.
    case EntryDeed::kEntryDeleted:
    case EntryDeed::kReported: return;
  }
  Emit("vnt: " + std::string(what) + PlainLine(deed.entry.Name));
}

void RunLog::RunEnded(const RunCounters& counters, const RunTally& tally, int exitCode) {
  if (!started_ && !failed_) return;
  // The newline is part of the text, because the summary does not pass through Emit.
  std::string line = "vnt: " + std::string(testRun_ ? "test " : "") +
                     std::string(exitCode == 0 ? "run completed" : "run stopped") +
                     ", exit code " + std::to_string(exitCode) + ": " +
                     Count(counters.entriesRead, "entries read, ") +
                     Count(counters.expiredActedOn, "expired entries acted on, ") +
                     Count(tally.listingsRewritten, "listings rewritten, ") +
                     Count(tally.filesRemoved, "files removed, ") +
                     Count(tally.filesMoved, "moved, ") +
                     Count(tally.filesTruncated, "truncated, ") +
                     Count(tally.bytesFreed, "bytes freed") +
                     (testRun_ ? ", all as it would have been; nothing on disk was changed\n"
                               : "\n");
  if (terminal_) {
    summary_ = std::move(line);
    Release();
  } else {
    Write(line);
  }
}

void RunLog::Emit(std::string line) {
  if (terminal_) return;
  line += '\n';
  Write(line);
}

void RunLog::Write(const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    // A signal came before any byte was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a log that cannot be written must not stop the run
    // write may take part of the line: of 100 bytes with 60 taken, the next turn starts at byte
    // 60.
    done += static_cast<size_t>(n);
  }
}

void RunLog::Release() {
  if (summary_.empty()) return;
  Write(summary_);
  // Emptying it makes a second call, such as the destructor's after RunEnded, write nothing.
  summary_.clear();
}

}  // namespace vnt
