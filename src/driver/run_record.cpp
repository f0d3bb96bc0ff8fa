#include "driver/run_record.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "actions/file_ops.h"
#include "driver/command_line.h"
#include "fileio/run_error.h"
#include "fileio/shared_text_file.h"
#include "run/listing_lines.h"
#include "util/general.h"
#include "util/json_text.h"

namespace vnt {
namespace {

// The most that a listing's lines hold before they are written.
constexpr size_t kHeldBytes = 64 * 1024;

std::string IdStamp(const ClockReading& r) {
  return IntText(r.year) + TwoDigitText(r.month) + TwoDigitText(r.day) + "T" +
         TwoDigitText(r.hour) + TwoDigitText(r.minute) + TwoDigitText(r.second);
}

// The version's number, as the title gives it ("1.5").
std::string_view VersionNumber() {
  const std::string_view text = VersionText;
  return text.substr(text.rfind(' ') + 1);
}

void Field(std::string& line, std::string_view name) {
  line += ",\"";
  line += name;
  line += "\":";
}

void TextField(std::string& line, std::string_view name, std::string_view text) {
  Field(line, name);
  AppendJsonText(line, text);
}

void DosField(std::string& line, std::string_view name, std::string_view dos) {
  Field(line, name);
  AppendJsonDosText(line, dos);
}

void NumberField(std::string& line, std::string_view name, int64_t n) {
  Field(line, name);
  line += std::to_string(n);
}

void DosLinesField(std::string& line, std::string_view name,
                   const std::vector<std::string>& lines) {
  Field(line, name);
  line += '[';
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) line += ',';
    AppendJsonDosText(line, lines[i]);
  }
  line += ']';
}

const char* ActionOf(EntryDeed deed) {
  switch (deed) {
    case EntryDeed::kReported: return "report";
    case EntryDeed::kMoved: return "move";
    case EntryDeed::kFileDeleted:
    case EntryDeed::kEntryDeleted: return "remove";
    case EntryDeed::kTruncated: return "trunc";
  }
  return "report";
}

// The action the switches select, for an entry kept before its deed was told.
const char* ActionOf(const RunOptions& options) {
  if (options.move) return "move";
  if (options.remove) return "remove";
  if (options.trunc) return "trunc";
  return "report";
}

// The second word of an entry line: its size as the listing gives it.
std::string_view SizeField(std::string_view line) {
  size_t at = FindSpace(line, SkipSpaces(line, 0));
  const size_t begin = SkipSpaces(line, at);
  return line.substr(begin, FindSpace(line, begin) - begin);
}

const char* ResultOf(const ListingFate fate) {
  switch (fate) {
    case ListingFate::kRewritten: return "rewritten";
    case ListingFate::kUnchanged:
    case ListingFate::kSameText: return "unchanged";
    default: return "left";
  }
}

const char* WhyOf(const ListingFate fate) {
  switch (fate) {
    case ListingFate::kRewritten: return "entries changed in it";
    case ListingFate::kUnchanged: return "nothing changed in it";
    case ListingFate::kSameText: return "its new text is its old";
    case ListingFate::kLeftChanged: return "changed during the run";
    case ListingFate::kLeftInUse: return "in use";
    case ListingFate::kLeftStopped: return "the run stopped";
  }
  return "";
}

}  // namespace

std::string IsoLocalTime(const ClockReading& r, int utcOffsetSeconds) {
  const int offset = std::abs(utcOffsetSeconds) / 60;
  return IntText(r.year) + "-" + TwoDigitText(r.month) + "-" + TwoDigitText(r.day) + "T" +
         TwoDigitText(r.hour) + ":" + TwoDigitText(r.minute) + ":" + TwoDigitText(r.second) +
         (utcOffsetSeconds < 0 ? "-" : "+") + TwoDigitText(offset / 60) + ":" +
         TwoDigitText(offset % 60);
}

RunRecord::~RunRecord() {
  if (IsOpen()) fs_->Close(handle_);
}

void RunRecord::RunStarted(const ClockReading& now, const RunOptions& options,
                           const RunSettings& settings) {
  id_ = IdStamp(now) + "-" + std::to_string(getpid());
  started_ = IsoLocalTime(now, LocalUtcOffset(now));
  configFile_ = settings.configFile;
  options_ = options;
  numDays_ = settings.numDays;
  areaDays_ = settings.areaAges.Configured();
  keepFree_ = settings.keepFree;
  minDays_ = settings.minDays;
}

void RunRecord::Open(FileSystem& fs, DosHandle handle, std::string name, std::string offlineDir) {
  fs_ = &fs;
  handle_ = handle;
  name_ = std::move(name);
  offlineDir_ = std::move(offlineDir);
  std::string line = Begin("run");
  TextField(line, "started", started_);
  DosField(line, "config", configFile_);
  Field(line, "switches");
  line += '[';
  bool first = true;
  for (const Switch& s : Switches()) {
    if (!(options_.*s.option)) continue;
    if (!first) line += ',';
    first = false;
    AppendJsonText(line, s.word);
  }
  line += ']';
  NumberField(line, "numdays", numDays_);
  // The ages of the areas AREADAYS names, and the free-space target.
  if (!areaDays_.empty()) {
    Field(line, "areadays");
    line += '[';
    for (size_t i = 0; i < areaDays_.size(); ++i) {
      if (i > 0) line += ',';
      line += "{\"area\":";
      AppendJsonDosText(line, areaDays_[i].area);
      NumberField(line, "days", areaDays_[i].days);
      line += '}';
    }
    line += ']';
  }
  if (keepFree_ >= 0) {
    NumberField(line, "keepfree", keepFree_);
    NumberField(line, "mindays", minDays_);
  }
  Field(line, "test");
  line += options_.test ? "true" : "false";
  TextField(line, "version", VersionNumber());
  if (!undoes_.empty()) TextField(line, "undoes", undoes_);
  // The last line of a run killed in the middle of its write is left as it is, on a
  // line of its own.
  int64_t end = 0;
  char last = '\n';
  size_t got = 0;
  if (fs.Seek(handle, -1, 2, end) == 0 && fs.Read(handle, &last, 1, got) == 0 && got == 1 &&
      last != '\n') {
    line.insert(0, "\n");
  }
  Hold(std::move(line));
  WriteHeld(true);
}

void RunRecord::Undone(std::string_view listing, std::string_view file, bool restored,
                       std::string_view why) {
  if (!IsOpen()) return;
  std::string line = Begin("undo");
  TextField(line, "undoes", undoes_);
  DosField(line, "listing", listing);
  DosField(line, "file", file);
  TextField(line, "result", restored ? "restored" : "left");
  if (!restored) TextField(line, "why", why);
  Hold(std::move(line));
  WriteHeld(true);
}

std::string RunRecord::Begin(std::string_view type) const {
  std::string line = "{\"type\":";
  AppendJsonText(line, type);
  TextField(line, "run", id_);
  return line;
}

void RunRecord::Hold(std::string line) {
  line += "}\n";
  heldBytes_ += line.size();
  held_.push_back(std::move(line));
}

void RunRecord::WriteHeld(bool mayStop) {
  if (!IsOpen()) return;
  for (const std::string& line : held_) {
    if (failCode_ != 0) break;
    size_t written = 0;
    failCode_ = fs_->Write(handle_, line.data(), line.size(), written);
  }
  held_.clear();
  heldBytes_ = 0;
  // Moves that the record does not hold could not be undone: the run stops, once.
  if (failCode_ != 0 && mayStop && !stopped_) {
    stopped_ = true;
    RaiseRuntimeError(failCode_, "writing", name_);
  }
}

void RunRecord::Notice(NoticeKind kind, std::string_view text, std::string_view) {
  if (!IsOpen()) return;
  if (kind == NoticeKind::kFileKept && told_.kept.empty()) told_.kept = text;
  if (kind != NoticeKind::kAreaExcluded) return;
  std::string line = Begin("skip");
  DosField(line, "listing", areaListing_);
  DosField(line, "directory", areaDirectory_);
  TextField(line, "why", "excluded");
  Hold(std::move(line));
  WriteHeld(true);
}

void RunRecord::AreaStarted(ScanKind, const Area& area) {
  areaListing_ = area.dirFile;
  areaDirectory_ = area.downloadPath;
  told_ = EntryTold{};
}

void RunRecord::DeedStarted(const Deed& deed) {
  told_.deed = true;
  told_.kind = deed.kind;
}

void RunRecord::DeedDone(const Deed& deed) {
  told_.result = deed.result;
  told_.bytes = deed.bytesFreed;
}

void RunRecord::EntryPassed(const PassedEntry& passed) {
  told_.passedReported = passed.reported;
}

void RunRecord::EntryFinished(const FinishedEntry& finished) {
  if (!IsOpen()) return;
  std::string line = EntryLine(finished);
  told_ = EntryTold{};
  if (line.empty()) return;
  Hold(std::move(line));
  // A listing of very many expired entries does not hold them all: what was done to
  // their files is written as it goes.
  if (heldBytes_ >= kHeldBytes) WriteHeld(false);
}

std::string RunRecord::EntryLine(const FinishedEntry& finished) const {
  const DirEntry& entry = finished.entry;
  if (finished.verdict == EntryVerdict::kExcluded) {
    std::string line = Begin("skip");
    DosField(line, "listing", finished.listing);
    DosField(line, "directory", finished.directory);
    DosField(line, "file", entry.Name.str());
    TextField(line, "why", "excluded");
    return line;
  }
  // An expired entry that nothing was done to, nor tried: no switch acts on it, or an
  // earlier run did its deed.
  if (!told_.deed && told_.kept.empty() && !told_.passedReported) return {};
  std::string_view action = told_.deed ? ActionOf(told_.kind) : ActionOf(options_);
  std::string_view result = "kept";
  if (told_.passedReported) {
    action = "report";
    result = "done";
  } else if (told_.deed && told_.result == DeedResult::kDone) {
    result = "done";
  } else if (told_.deed && told_.result == DeedResult::kNoFile && told_.kept.empty()) {
    result = "missing";
  }
  std::string line = Begin("entry");
  DosField(line, "listing", finished.listing);
  DosField(line, "directory", finished.directory);
  DosField(line, "file", entry.Name.str());
  DosField(line, "size", finished.lines.empty() ? std::string_view() : SizeField(finished.lines[0]));
  DosField(line, "date", entry.DateField.str());
  NumberField(line, "age", entry.AgeDays);
  if (finished.verdict == EntryVerdict::kAged) {
    // Older than its area's age, or only than the age a free-space target lowered it to.
    TextField(line, "why", entry.ForFreeSpace ? "free" : "age");
    NumberField(line, "limit", entry.LimitDays);
  } else {
    TextField(line, "why", entry.DateField == "DELETED" ? "deleted" : "off-line");
  }
  TextField(line, "action", action);
  TextField(line, "result", result);
  if (result == "kept" && !told_.kept.empty()) DosField(line, "kept", told_.kept);
  NumberField(line, "bytes", told_.bytes);
  if (action == "move") DosField(line, "offline", JoinPath(offlineDir_, entry.Name.str()));
  DosLinesField(line, "lines", finished.lines);
  if (action == "move" || action == "trunc") DosLinesField(line, "written", finished.written);
  return line;
}

void RunRecord::ListingClosed(ScanKind, ListingOutcome) { WriteHeld(true); }

void RunRecord::ListingFinished(std::string_view name, ListingFate fate) {
  if (!IsOpen()) return;
  std::string line = Begin("listing");
  DosField(line, "listing", name);
  TextField(line, "result", ResultOf(fate));
  TextField(line, "why", WhyOf(fate));
  Hold(std::move(line));
  // Told while listings are put in place, or the run stops: a failed write stops it at
  // the next listing instead.
  WriteHeld(false);
}

void RunRecord::RunEnded(const RunCounters& counters, const RunTally& tally, int exitCode) {
  if (!IsOpen()) return;
  std::string line = Begin("end");
  NumberField(line, "exit", exitCode);
  NumberField(line, "entries", counters.entriesRead);
  NumberField(line, "acted", counters.expiredActedOn);
  NumberField(line, "rewritten", tally.listingsRewritten);
  NumberField(line, "removed", tally.filesRemoved);
  NumberField(line, "moved", tally.filesMoved);
  NumberField(line, "truncated", tally.filesTruncated);
  NumberField(line, "bytes", tally.bytesFreed);
  const ClockReading now = clock_.Now();
  TextField(line, "ended", IsoLocalTime(now, LocalUtcOffset(now)));
  Hold(std::move(line));
  // The run is over: what cannot be written now is lost.
  WriteHeld(false);
  fs_->Sync(handle_);
  // A record made by this run keeps its name through a crash too.
  fs_->SyncDirectoryOf(name_);
  fs_->Close(handle_);
  handle_ = kNoHandle;
}

void StartRecord(Run& run, RunRecord& record) {
  const std::string& name = run.settings.recordFile;
  if (name.empty()) return;
  // Created, looked at and refused as the caller log is; then opened again so that every
  // write goes to the end of the file, whoever else appends to it.
  SharedTextFile checked(run.files);
  checked.AssignShared(name);
  if (const uint16_t result = checked.OpenAppend(); result != 0) {
    // The line names the DOS error that the shared layer met, as the check before any
    // change does.
    const int code = run.files.LastOpenError();
    HaltOnFailedOpen(run, code != 0 ? static_cast<uint16_t>(code) : result, name, kExitFailure);
  }
  FileIdentity first;
  int code = run.fs.IdentifyHandle(checked.Handle(), first);
  checked.Close();
  const std::string prepared = SharedFile::PreparedName(name);
  DosHandle handle = kNoHandle;
  std::optional<FileIdentity> opened;
  if (code == 0) {
    code = run.fs.OpenIdentified(prepared, 2 | kOpenNoLink | kOpenAppend, handle, opened);
  }
  // Another file put there since, or a second name given to it.
  if (code == 0 && (!opened || !opened->SameFile(first) || opened->links != 1)) {
    run.fs.Close(handle);
    code = kAccessDenied;
  }
  if (code != 0) HaltOnFailedOpen(run, static_cast<uint16_t>(code), prepared, kExitFailure);
  record.Open(run.fs, handle, prepared, run.settings.offlineDir);
}

bool IsRecordName(const Run& run, std::string_view name) {
  const std::string recordName = SharedFile::PreparedName(run.settings.recordFile);
  return !recordName.empty() && name == recordName;
}

}  // namespace vnt
