// A DIR listing through the whole line loop and its close, under the switches and an
// optional file-system fault chosen by the first two bytes, over the fake file system
// (the listing, its temporary file, the listed files, the off-line directory, the
// report). Whatever the text: every entry line is judged once; a listing with nothing
// acted on is never rewritten; a rewritten one holds the old lines whole in their order,
// with only the date marks and the reason line added, and then whatever followed the old
// text's Ctrl-Z; the listing is always its old text or its new text; and each listed file
// is whole somewhere.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "actions/file_ops.h"
#include "actions/report.h"
#include "dirlist/close_listing.h"
#include "dirlist/process_listing.h"
#include "fuzz_support.h"
#include "run/listing_lines.h"
#include "support/test_run.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt::fuzz {
namespace {

constexpr const char* kListing = "C:\\PCB\\DIR1";
constexpr const char* kTemp = "C:\\PCB\\DIR1.$$$";
constexpr const char* kBackup = "C:\\PCB\\DIR1.BAK";
constexpr const char* kReport = "C:\\PCB\\REPORT.TXT";
constexpr const char* kDownloadDir = "C:\\DL1";
constexpr const char* kOfflineDir = "C:\\OFFLINE\\";
constexpr const char* kExcludeFile = "C:\\PCB\\EXCLUDE.TXT";
constexpr const char* kReason = "Moved off-line, ask the sysop";

// Byte 0 of the input.
enum Switch : uint8_t {
  kReportSwitch = 1, kRemoveSwitch = 2, kMoveSwitch = 4, kTruncSwitch = 8,
  kAppDescSwitch = 16, kConferenceSide = 32, kBackups = 64, kExcludeInUse = 128,
};

// Byte 1 of the input: 0 no fault; otherwise bits 4-6 the kind of call and bits 0-3
// which one of them (from 1) fails.
void PlanFault(test::FakeFileSystem& fs, uint8_t plan) {
  if (plan == 0) return;
  const int nth = (plan & 15) + 1;
  switch ((plan >> 4) & 7) {
    case 0: fs.FailNth(test::FsOp::kRead, nth, kAccessDenied); break;
    case 1: fs.ShortWriteNth(nth, static_cast<size_t>(nth)); break;
    case 2: fs.FailNth(test::FsOp::kCreateNew, nth, kAccessDenied); break;  // a move's copy
    case 3: fs.FailNth(test::FsOp::kReplace, nth, kAccessDenied); break;
    case 4: fs.FailNth(test::FsOp::kDelete, nth, kAccessDenied); break;
    case 5: fs.FailNth(test::FsOp::kLink, nth, kAccessDenied); break;
    case 6: fs.FailNth(test::FsOp::kSync, nth, kAccessDenied); break;
    default: fs.FailNth(test::FsOp::kCopy, nth, kAccessDenied); break;
  }
}

// A file name as DOS compares it: letter case aside, and "README." is README.
std::string DosKey(std::string name) {
  UpperCaseInPlace(name);
  const size_t n = name.size();
  if (n >= 2 && name[n - 1] == '.' && name[n - 2] != '.') name.pop_back();
  return name;
}

std::vector<std::string> CrLfLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    Check(end != std::string_view::npos, "every line written ends in CR LF", text);
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

// A line of the new text is an old line as read, the old line with a date mark, or
// the reason line; the old lines that stay keep their order.
bool IsRewriteOf(const std::vector<std::string>& written, const std::vector<std::string>& old,
                 const std::string* reasonLine) {
  size_t next = 0;
  for (const std::string& line : written) {
    if (reasonLine != nullptr && line == *reasonLine) continue;
    while (next < old.size()) {
      std::string offline = old[next], deleted = old[next];
      Overlay(offline, "OFF-LINE", 24);
      Overlay(deleted, "DELETED ", 24);
      if (line == old[next] || line == offline || line == deleted) break;
      ++next;
    }
    if (next == old.size()) return false;
    ++next;
  }
  return true;
}

// What follows the first Ctrl-Z, the Ctrl-Z included; empty when there is none.
std::string_view TailOf(std::string_view text) {
  const size_t marker = text.find('\x1A');
  return marker == std::string_view::npos ? std::string_view() : text.substr(marker);
}

void CheckRewrite(std::string_view text, std::string_view oldText,
                  const std::vector<std::string>& old, const std::string* reasonLine,
                  uint8_t switches) {
  const std::string_view oldTail = TailOf(oldText);
  const std::string_view tail = TailOf(text);
  Check(tail == (oldTail.size() > 1 ? oldTail : std::string_view()),
        "what followed the Ctrl-Z follows it still", text);
  const std::vector<std::string> written = CrLfLines(text.substr(0, text.size() - tail.size()));
  for (const std::string& line : written) {
    Check(line.find_first_of("\r\x1A") == std::string::npos, "no CR or Ctrl-Z inside a line",
          line);
    if ((switches & (kRemoveSwitch | kMoveSwitch | kTruncSwitch)) == kRemoveSwitch &&
        IsEntryLine(line)) {
      DirEntry entry;
      TakeEntryFields(line, entry);
      Check(entry.DateField != "DELETED" && entry.DateField != "OFF-LINE",
            "under /REMOVE no marked entry stays", line);
    }
  }
  Check(IsRewriteOf(written, old, reasonLine),
        "the new text is the old lines in order, marked, with reason lines", text);
}

}  // namespace
}  // namespace vnt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vnt;
  using namespace vnt::fuzz;
  if (size < 2) return 0;
  const uint8_t switches = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const bool conference = (switches & kConferenceSide) != 0;

  test::TestRun t;
  Run& run = t.run;
  RunOptions& o = run.options;
  o.report = (switches & kReportSwitch) != 0;
  o.remove = (switches & kRemoveSwitch) != 0;
  o.move = (switches & kMoveSwitch) != 0;
  o.trunc = (switches & kTruncSwitch) != 0;
  o.appDesc = (switches & kAppDescSwitch) != 0;
  RunSettings& s = run.settings;
  s.pipe = 32;
  s.pipeIndent = std::string(31, ' ');
  s.reason = kReason;
  s.offlineDir = kOfflineDir;
  s.baks = (switches & kBackups) != 0 ? "YES" : "NO";
  if ((switches & kExcludeInUse) != 0) {
    s.excludeFile = kExcludeFile;
    run.excludeList.Add("KEEP.ZIP");
  }
  (conference ? run.table.confAreas : run.table.mainAreas)
      .push_back(Area{kListing, kDownloadDir, "Area one"});
  t.fs.AddDirectory(kOfflineDir);
  t.fs.AddDirectory(kDownloadDir);
  t.fs.AddFile(kListing, text);

  // Every file the listing names is there, with bytes of its own.
  const std::vector<std::string> old = TextLines(text, SIZE_MAX);
  std::map<std::string, std::string> listed;  // DosKey of the name: bytes
  int entryLines = 0;
  for (const std::string& whole : old) {
    const std::string line = Cut(whole, kListingLineCapacity);
    DirEntry entry;
    TakeEntryFields(line, entry);
    Check(entry.Name == Cut(ExtractWords(1, 1, line), 12) &&
              entry.DateField == Cut(ExtractWords(3, 1, line), 8),
          "entry fields are the first and third words", line);
    if (!IsEntryLine(line)) continue;
    ++entryLines;
    if (!IsSafeFileName(entry.Name)) continue;  // the run touches no such file
    const std::string bytes = "bytes of " + entry.Name.str();
    t.fs.AddFile(JoinPath(kDownloadDir, entry.Name), bytes);
    listed[DosKey(entry.Name.str())] = bytes;
  }
  PlanFault(t.fs, data[1]);

  const Ending ending = Guarded([&] {
    if (o.report) {
      run.report.AssignShared(kReport);
      run.report.OpenWriteNew();
      WriteReportHeader(PagesOf(run));
    }
    OpenListing& listing = run.listing;
    listing.IsMainBoard = !conference;
    listing.Slot = 1;
    listing.DirFileName = kListing;
    listing.TempFileName = kTemp;
    listing.Output.AssignShared(kTemp);
    if (listing.Output.OpenWriteNew() != 0) HaltRun(1);
    listing.Input.AssignShared(kListing);
    if (listing.Input.OpenRead() != 0) HaltRun(3);
    ProcessListing(run, conference, [] {});
    CloseListing(run, conference ? ScanKind::kConferences : ScanKind::kMainBoard);
    CommitSetAside(run);
  });
  const bool faulty = data[1] != 0;
  Check(faulty || ending.kind == Ending::kReturned,
        "a listing over a sound file system is processed to its end",
        Described(ending, text));

  // The listing is its old text or a whole new one, and the old text is kept as its
  // backup before it is replaced.
  // The reason line follows moved entries under /APPDESC.
  const std::string reasonLine = s.pipeIndent + "| " + kReason;
  const bool reasons = o.appDesc && o.move && !o.remove && !o.trunc;
  Check(t.fs.Exists(kListing), "the listing never goes missing");
  const std::string now = t.fs.Contents(kListing);
  if (now != text) {
    CheckRewrite(now, text, old, reasons ? &reasonLine : nullptr, switches);
    if (s.baks == "YES") Check(t.fs.Contents(kBackup) == text, "the backup holds the old text");
  }

  // Each listed file is where it was, emptied by /TRUNC, deleted by /REMOVE, or whole
  // in the off-line directory after /MOVE; nothing else reaches that directory.
  for (const auto& [name, bytes] : listed) {
    const std::string source = JoinPath(kDownloadDir, name);
    const std::string target = JoinPath(kOfflineDir, name);
    if (t.fs.Exists(source)) {
      const std::string left = t.fs.Contents(source);
      Check(left == bytes || (o.trunc && left.empty()), "a listed file is whole or truncated",
            name);
    } else {
      Check(o.remove || (o.move && t.fs.Contents(target) == bytes && t.fs.Exists(target)),
            "a listed file is only gone when removed, or moved whole", name);
    }
  }
  for (const std::string& file : t.fs.FileNames()) {
    if (DosKey(file).rfind(kOfflineDir, 0) != 0) continue;
    const auto it = listed.find(DosKey(file.substr(std::string_view(kOfflineDir).size())));
    Check(it != listed.end() && t.fs.Contents(file) == it->second,
          "the off-line directory holds only whole moved files", file);
  }
  if (ending.kind != Ending::kReturned) return 0;

  Check(run.counters.entriesRead == entryLines, "every entry line is judged exactly once", text);
  Check(run.counters.expiredActedOn <= run.counters.entriesRead,
        "no more entries acted on than read", text);
  Check(!t.fs.Exists(kTemp), "the temporary file is gone once the listing is closed");
  Check(t.fs.OpenHandles() == (o.report ? 1 : 0), "the listing's files are closed");
  if (run.counters.expiredActedOn == 0) {
    Check(now == text, "a listing with nothing acted on is never rewritten", text);
    Check(!t.fs.Exists(kBackup), "a listing with nothing acted on is not backed up");
  }
  return 0;
}
