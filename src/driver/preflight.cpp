#include "driver/preflight.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "actions/file_ops.h"
#include "actions/printer.h"
#include "dirlist/conference_listings.h"
#include "dirlist/dir_list_file.h"
#include "run/exclude_list.h"
#include "dirlist/scan.h"
#include "fileio/error_text.h"
#include "fileio/run_error.h"
#include "util/general.h"

namespace vnt {
namespace {

// What has been looked at so far, for the log's line.
class Checks {
 public:
  explicit Checks(Run& run) : run_(run) {}

  void Passed(std::string part) { passed_.push_back(std::move(part)); }
  void ListingPassed() { ++listings_; }

  // The log's line once all is there.
  void AllThere() const { run_.progress.ChangesChecked(Summary(), {}, {}); }
  // The log's line for the check that failed: what it was, with the wording of the code.
  void Failed(const std::string& what, int code, std::string_view name) const {
    std::string failed = what;
    if (const std::string wording = ErrorWording(static_cast<int16_t>(code)); !wording.empty()) {
      failed += " (" + wording + ")";
    }
    run_.progress.ChangesChecked(Summary(), failed, name);
  }

 private:
  std::string Summary() const {
    std::vector<std::string> parts = passed_;
    if (listings_ > 0) {
      parts.insert(parts.begin(),
                   listings_ == 1 ? std::string("1 listing and the directory of its new text")
                                  : std::to_string(listings_) +
                                        " listings and the directories of their new texts");
    }
    if (parts.empty()) return "nothing before it";
    std::string text;
    for (const std::string& part : parts) {
      if (!text.empty()) text += ", ";
      text += part;
    }
    return text;
  }

  Run& run_;
  std::vector<std::string> passed_;
  int listings_ = 0;
};

// The report is written under a temporary name beside its own; a directory that will
// not take it fails the header's first write.
void CheckReport(Run& run, Checks& checks) {
  if (!run.options.report) return;
  const std::string name = SharedFile::PreparedName(run.settings.reportFile);
  if (IsPrinterName(name)) return;
  if (const int code = run.fs.MayCreateBeside(name); code != 0) {
    checks.Failed("creating the report", code, name);
    RaiseRuntimeError(kFileNotOpen, "creating", name);
  }
  checks.Passed("the report " + name);
}

// A move copies each file into the off-line directory before it deletes it.
void CheckOfflineDirectory(Run& run, Checks& checks) {
  if (!run.options.move) return;
  const std::string& dir = run.settings.offlineDir;
  if (const int code = run.fs.MayCreateBeside(JoinPath(dir, "VNT")); code != 0) {
    checks.Failed("creating a file in the off-line directory", code, dir);
    RaiseRuntimeError(code, "creating a file in", dir);
  }
  checks.Passed("the off-line directory " + dir);
}

// A drive letter, upper-cased, or 0 for a name without one.
char DriveOf(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  const char c = name[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : 0;
}

class AreaChecks {
 public:
  AreaChecks(Run& run, Checks& checks) : run_(run), checks_(checks) {}

  void Check(const AreaList& areas) {
    for (const Area& area : areas) {
      // An excluded area is never opened, nor are its files looked at.
      if (ExcludeLookup(run_, area.downloadPath)) continue;
      CheckFilesDrive(area.downloadPath);
      if (!seen_.insert(FoldDosName(area.dirFile)).second) continue;
      CheckListing(area.dirFile);
    }
  }

 private:
  // Files on a drive that is not mapped would all look missing, and their entries be
  // acted on as if they were.
  void CheckFilesDrive(const std::string& downloadPath) {
    const char drive = DriveOf(downloadPath);
    if (drive == 0 || !drives_.insert(drive).second) return;
    FileIdentity root;
    const std::string rootName = std::string(1, drive) + ":\\";
    if (const int code = run_.fs.Identify(rootName, root); code != 0) {
      checks_.Failed("finding the drive of the files of an area", code, downloadPath);
      HaltOnFailedOpen(run_, static_cast<uint16_t>(code), downloadPath, kExitListingMissing);
    }
    checks_.Passed("drive " + std::string(1, drive) + ":");
  }

  // As the scan takes it: the temporary file is created first, then the listing opened.
  void CheckListing(const std::string& dirFile) {
    const std::string temporary = TemporaryListingName(dirFile);
    if (const int code = run_.fs.MayCreateBeside(SharedFile::PreparedName(temporary)); code != 0) {
      checks_.Failed("creating the new text of a listing", code, temporary);
      HaltOnFailedOpen(run_, static_cast<uint16_t>(code), temporary, kExitFailure);
    }
    SharedTextFile listing(run_.files);
    listing.AssignShared(dirFile);
    if (const uint16_t code = listing.OpenRead(); code != 0) {
      checks_.Failed("opening a listing", code, dirFile);
      HaltOnFailedOpen(run_, code, dirFile, kExitListingMissing);
    }
    listing.Close();
    checks_.ListingPassed();
  }

  Run& run_;
  Checks& checks_;
  std::unordered_set<std::string> seen_;  // listings looked at, by folded name
  std::unordered_set<char> drives_;
};

// The conference side of the table, read as the conference scan will read it: a name
// the conference file does not have would be opened as a DIR-list file by that name.
void CheckConferences(Run& run, Checks& checks, AreaChecks& areas,
                      std::optional<AreaList>* conferenceAreas) {
  if (run.options.noConf || run.table.confNames.empty()) return;
  // Only the conference side is read; the run's own table stays as it is.
  ConferenceTable table;
  table.confNames = run.table.confNames;
  const std::vector<std::string> notFound = FindConferenceBlocks(run, table);
  if (!notFound.empty()) {
    const std::string& name = notFound.front();
    checks.Failed("finding the conference in " + run.settings.confFile + ":", 0, name);
    AreaList ignored;
    ReadDirListFile(run.fs, name, ignored);  // stops as the scan would
    RaiseRuntimeError(kFileNotFound, "finding the conference", name);
  }
  try {
    ReadConferenceAreas(run, table);
  } catch (const RuntimeError& error) {
    checks.Failed("reading a conference's DIR-list file", error.code, error.name);
    throw;
  }
  const size_t count = table.confNames.size();
  checks.Passed(std::to_string(count) + (count == 1 ? " conference" : " conferences"));
  areas.Check(table.confAreas);
  if (conferenceAreas != nullptr) *conferenceAreas = std::move(table.confAreas);
}

// The record is appended to: what stands at its name must be a regular file with no
// other name that may be written, and where nothing stands one must be creatable.
void CheckRecord(Run& run, Checks& checks) {
  const std::string name = SharedFile::PreparedName(run.settings.recordFile);
  if (name.empty()) return;
  FileIdentity identity;
  int code = run.fs.Identify(name, identity);
  if (IsNotFound(code)) {
    code = run.fs.MayCreateBeside(name);
  } else if (code == 0 && (identity.kind != FileKind::kRegular || identity.links != 1)) {
    code = kAccessDenied;
  } else if (code == 0) {
    // Opened for writing and closed again: nothing is written.
    DosHandle handle = kNoHandle;
    code = run.fs.Open(name, 1 | kOpenNoLink, handle);
    if (code == 0) run.fs.Close(handle);
  }
  if (code != 0) {
    checks.Failed("opening the record", code, name);
    HaltOnFailedOpen(run, static_cast<uint16_t>(code), name, kExitFailure);
  }
  checks.Passed("the record " + name);
}

}  // namespace

bool ChangesTheBoard(const RunOptions& options) {
  return !options.test && (options.remove || options.move || options.trunc);
}

void CheckBeforeChanges(Run& run, std::optional<AreaList>* conferenceAreas) {
  Checks checks(run);
  AreaChecks areas(run, checks);
  CheckReport(run, checks);
  CheckRecord(run, checks);
  CheckOfflineDirectory(run, checks);
  if (!run.options.conf) areas.Check(run.table.mainAreas);
  CheckConferences(run, checks, areas, conferenceAreas);
  checks.AllThere();
}

}  // namespace vnt
