#include "dirlist/free_space.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "actions/file_ops.h"
#include "dirlist/conference_listings.h"
#include "dirlist/expiry.h"
#include "dirlist/process_listing.h"
#include "dirlist/scan.h"
#include "fileio/run_error.h"
#include "run/listing_lines.h"
#include "util/general.h"
#include "util/text.h"

namespace vnt {

Lowering LowerAge(std::vector<AgedFile> files, int64_t needBytes, int16_t minDays) {
  if (needBytes <= 0) return {};
  std::sort(files.begin(), files.end(),
            [](const AgedFile& a, const AgedFile& b) { return a.ageDays > b.ageDays; });
  int64_t freed = 0;
  for (size_t i = 0; i < files.size();) {
    const int16_t age = files[i].ageDays;
    if (age <= minDays) break;
    // Files of one age are acted on together: an age either reaches all of them or none.
    for (; i < files.size() && files[i].ageDays == age; ++i) freed += files[i].bytes;
    if (freed >= needBytes) return {static_cast<int16_t>(age - 1), 0};
  }
  return {minDays, needBytes - freed};
}

namespace {

// The device of the file system that holds a directory, or nothing when it cannot be told.
std::optional<uint64_t> DeviceOf(FileSystem& fs, const std::string& dir) {
  int64_t free = 0;
  uint64_t device = 0;
  if (fs.FreeSpace(dir, free, device) != 0) return std::nullopt;
  return device;
}

// One file system and what the areas on it would free.
struct FileSystemTally {
  uint64_t device = 0;
  std::string firstDirectory;  // the first download directory of the scan on it
  int64_t freeBytes = 0;
  bool frees = true;  // false: acting moves its files off-line onto itself
  int64_t expiredBytes = 0;
  // The bytes of the files a lower age would reach, summed by age: a board of millions
  // of files needs no more than an entry for each age.
  std::map<int16_t, int64_t> youngerByAge;
  struct AreaAge {
    std::string downloadPath;
    int16_t ownDays;
  };
  std::vector<AreaAge> areas;
};

class Estimate {
 public:
  explicit Estimate(Run& run) : run_(run), today_(run.today.Get(run.clock)) {
    if (run.options.move) offlineDevice_ = DeviceOf(run.fs, run.settings.offlineDir);
  }

  void Areas(const AreaList& areas) {
    for (size_t i = 0; i < areas.size(); ++i) {
      const std::string_view downloadPath = areas.DownloadPath(i);
      if (ExcludeLookup(run_, downloadPath)) continue;
      FileSystemTally* tally = TallyOf(downloadPath);
      if (tally == nullptr) continue;
      const ExpiryPolicy policy = AreaPolicy(run_, downloadPath, areas.DirFile(i));
      tally->areas.push_back({std::string(downloadPath), policy.numDays});
      // A file system with room enough, or one a move frees nothing on, is not read. A
      // listing that two areas share is read by the first: what it acts on is gone when
      // the second reads it.
      if (!tally->frees || tally->freeBytes >= run_.settings.keepFree) continue;
      if (!listings_.insert(FoldDosName(areas.DirFile(i))).second) continue;
      CheckEscape(run_, false);
      ReadListing(*tally, areas.DirFile(i), downloadPath, policy);
    }
  }

  // Lowers the ages where the target is not met, and tells each file system's outcome.
  void Settle() {
    const RunSettings& settings = run_.settings;
    for (FileSystemTally& tally : tallies_) {
      FreeSpaceTarget target;
      target.name = NameOf(tally);
      target.freeBytes = tally.freeBytes;
      target.wantedBytes = settings.keepFree;
      target.expiredBytes = tally.expiredBytes;
      target.minDays = settings.minDays;
      const int64_t need = settings.keepFree - tally.freeBytes - tally.expiredBytes;
      if (need > 0 && !tally.frees) {
        target.freesNothing = true;
        target.shortBytes = settings.keepFree - tally.freeBytes;
      } else if (need > 0) {
        std::vector<AgedFile> younger;
        for (const auto& [age, bytes] : tally.youngerByAge) younger.push_back({age, bytes});
        const Lowering lowering = LowerAge(std::move(younger), need, settings.minDays);
        target.loweredTo = lowering.days;
        target.shortBytes = lowering.shortBytes;
        for (const FileSystemTally::AreaAge& area : tally.areas) {
          if (area.ownDays <= lowering.days) continue;
          run_.settings.areaAges.Lower(area.downloadPath, lowering.days);
          ++target.areasLowered;
        }
      }
      run_.progress.FreeSpaceTargeted(target);
    }
  }

 private:
  // The tally of the file system that holds the directory; null when it cannot be told.
  FileSystemTally* TallyOf(std::string_view downloadPath) {
    int64_t free = 0;
    uint64_t device = 0;
    if (run_.fs.FreeSpace(std::string(downloadPath), free, device) != 0) return nullptr;
    for (FileSystemTally& tally : tallies_) {
      if (tally.device == device) return &tally;
    }
    FileSystemTally& tally = tallies_.emplace_back();
    tally.device = device;
    tally.firstDirectory = std::string(downloadPath);
    tally.freeBytes = free;
    // A move frees its file's space only where the off-line directory is elsewhere; one
    // whose off-line directory cannot be told is not counted on.
    if (run_.options.move) tally.frees = offlineDevice_ && *offlineDevice_ != device;
    return &tally;
  }

  // The drive where its root is on the file system, else its first download directory.
  std::string NameOf(const FileSystemTally& tally) {
    const std::string& dir = tally.firstDirectory;
    if (dir.size() >= 2 && dir[1] == ':') {
      const std::string drive = UpperCase(dir.substr(0, 2));
      if (DeviceOf(run_.fs, drive + "\\") == tally.device) return drive;
    }
    return dir;
  }

  // The bytes acting on the entry's file frees: its size, when it is a regular file with
  // no other name. Files the actions leave alone free none. A file listed twice counts
  // twice: remembering every file counted would cost memory for each file of the board.
  int64_t Frees(std::string_view downloadPath, std::string_view name) {
    if (!IsSafeFileName(name)) return 0;
    FileIdentity file;
    const std::string path = ListedFilePath(downloadPath, name);
    if (run_.fs.Identify(path, file) != 0 || file.kind != FileKind::kRegular) return 0;
    if (file.links != 1 || file.spellings != 1) return 0;
    return file.size;
  }

  void ReadListing(FileSystemTally& tally, std::string_view dirFile,
                   std::string_view downloadPath, const ExpiryPolicy& policy) {
    // Opened once, without the retries and lines of the shared layer: a listing that
    // does not open is met by the scan.
    DosHandle handle = kNoHandle;
    const std::string name = SharedFile::PreparedName(dirFile);
    if (name.empty() || run_.fs.Open(name, 0, handle) != 0) return;
    SharedTextFile listing(run_.files);
    listing.AssignShared(std::string(dirFile));
    if (listing.OpenReadFrom(handle) != 0) return;
    const int16_t minDays = run_.settings.minDays;
    while (!listing.AtEnd()) {
      const std::string_view whole = listing.ReadLineView();
      const std::string_view line = whole.substr(0, std::min(whole.size(), kListingLineCapacity));
      if (!IsEntryLine(line)) continue;
      TakeEntryFields(line, entry_);
      // A move passes an entry that went off-line in an earlier run: a file of its name
      // in the download directory stays there.
      if (run_.options.move && entry_.DateField == "OFF-LINE") continue;
      const Verdict verdict = Judge(entry_, policy, today_);
      if (verdict.expired) {
        tally.expiredBytes += Frees(downloadPath, entry_.Name);
      } else if (verdict.reason == VerdictReason::kAge && verdict.ageDays > minDays) {
        if (const int64_t bytes = Frees(downloadPath, entry_.Name); bytes > 0) {
          tally.youngerByAge[verdict.ageDays] += bytes;
        }
      }
    }
    listing.Close();
  }

  Run& run_;
  const uint16_t today_;
  std::optional<uint64_t> offlineDevice_;
  std::vector<FileSystemTally> tallies_;
  std::unordered_set<std::string> listings_;  // read already, by folded name
  DirEntry entry_;
};

}  // namespace

void TargetFreeSpace(Run& run, const std::optional<AreaList>& conferenceAreas) {
  const RunOptions& o = run.options;
  if (run.settings.keepFree < 0 || !(o.remove || o.move || o.trunc)) return;
  // The listings are read while the window's title says why: on a large board it takes a while.
  run.progress.Loading(LoadStage::kFreeSpace);
  Estimate estimate(run);
  if (!o.conf) estimate.Areas(run.table.mainAreas);
  if (conferenceAreas) {
    estimate.Areas(*conferenceAreas);
  } else if (!o.noConf && !run.table.confNames.empty()) {
    // The conference side is read as the scan will read it, into a table of its own; a
    // conference that cannot be read is left to the scan.
    ConferenceTable table;
    table.confNames = run.table.confNames;
    FindConferenceBlocks(run, table);
    try {
      ReadConferenceAreas(run, table);
    } catch (const RuntimeError&) {
      table.confAreas.clear();
    }
    estimate.Areas(table.confAreas);
  }
  estimate.Settle();
}

}  // namespace vnt
