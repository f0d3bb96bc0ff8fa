#include "dirlist/undo.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "actions/file_ops.h"
#include "dirlist/close_listing.h"
#include "dirlist/scan.h"
#include "util/general.h"

namespace vnt {

std::string_view NotUndoneWhy(NotUndone why) {
  switch (why) {
    case NotUndone::kRemoved: return "file removed";
    case NotUndone::kTruncated: return "file truncated";
    case NotUndone::kCopyGone: return "off-line copy gone";
    case NotUndone::kCopyChanged: return "off-line copy changed";
    case NotUndone::kNameTaken: return "name taken again";
    case NotUndone::kNotFound: return "entry no longer found";
    case NotUndone::kListingGone: return "listing not found";
    case NotUndone::kListingLeft: return "listing left as it was";
    case NotUndone::kFileKept: return "file left as it is";
    case NotUndone::kStopped: return "the run stopped";
    case NotUndone::kNotOffline: return "off-line copy not in the off-line directory";
  }
  return "";
}

std::string NotUndoneLine(NotUndone why, std::string_view name) {
  std::string line(NotUndoneWhy(why));
  line[0] = static_cast<char>(line[0] - 'a' + 'A');
  return line + ", not undone : " + std::string(name);
}

namespace {

void Leave(Run& run, UndoneEntry& entry, NotUndone why) {
  entry.restored = false;
  entry.why = why;
  run.progress.Notice(NoticeKind::kFileKept, NotUndoneLine(why, entry.recorded.file));
}

// The moved file back in its download directory, from its off-line copy, with the care
// of the move that took it there: the copy must be the file moved (its size), its old
// name free, and it goes by rename, or by a copy made where nothing stands and the copy
// off-line deleted once the file is whole. Why it stays, when it does.
std::optional<NotUndone> MoveBack(Run& run, const RecordedEntry& moved) {
  if (!IsSafeFileName(moved.file)) return NotUndone::kFileKept;
  // The record is a file like any other: only a copy that a move of this board can have
  // made, the entry's own name in the off-line directory, is taken from where it stands.
  if (FoldDosName(moved.offline) != FoldDosName(JoinPath(run.settings.offlineDir, moved.file))) {
    return NotUndone::kNotOffline;
  }
  FileIdentity copy;
  int code = run.files.IdentifyShared(moved.offline, copy);
  if (IsNotFound(code)) return NotUndone::kCopyGone;
  if (code != 0) return NotUndone::kFileKept;
  if (copy.kind != FileKind::kRegular || copy.size != moved.bytes) return NotUndone::kCopyChanged;
  FileIdentity taken;
  code = run.files.IdentifyShared(JoinPath(moved.directory, moved.file), taken);
  if (code == 0) return NotUndone::kNameTaken;
  if (!IsNotFound(code)) return NotUndone::kFileKept;
  // The move's own deeds, with the download directory in the place of the off-line one.
  RunOptions moving;
  moving.move = true;
  RunTally tally;
  const ListedFileDeeds deeds{run.fs,    run.files,       run.effects, run.progress,
                              moving,    moved.directory, tally};
  const FileLook look = LookAtListedFile(deeds, moved.file, moved.offline);
  if (look.state == ListedFile::kMissing) return NotUndone::kCopyGone;
  if (look.state == ListedFile::kKept) return NotUndone::kFileKept;
  if (!RetireFile(deeds, moved.file, moved.offline, look)) return NotUndone::kFileKept;
  return std::nullopt;
}

// Every line of run.listing, as read; the cursor is left where the line loop leaves it
// at the end, so that lines appended later are taken as after a scan.
std::vector<std::string> ReadListing(Run& run) {
  ListingCursor& cursor = run.listing.Cursor;
  std::vector<std::string> lines;
  cursor.Advance();
  if (cursor.AtEnd() && cursor.WholeLine().empty()) return lines;
  for (;;) {
    lines.emplace_back(cursor.WholeLine());
    if (cursor.AtEnd()) return lines;
    cursor.Advance();
  }
}

bool WrittenAt(const std::vector<std::string>& lines, size_t at,
               const std::vector<std::string>& written) {
  if (at + written.size() > lines.size()) return false;
  for (size_t i = 0; i < written.size(); ++i) {
    if (lines[at + i] != written[i]) return false;
  }
  return true;
}

}  // namespace

void UndoListing(Run& run, std::span<UndoneEntry*> entries,
                 const std::function<void()>& beforeEntry) {
  std::vector<UndoneEntry*> moves;
  for (UndoneEntry* entry : entries) {
    const std::string& action = entry->recorded.action;
    if (action == "remove") Leave(run, *entry, NotUndone::kRemoved);
    if (action == "trunc") Leave(run, *entry, NotUndone::kTruncated);
    if (action == "move") moves.push_back(entry);
  }
  if (moves.empty()) return;
  const std::string name = moves.front()->recorded.listing;

  // Opened and looked at as a scan opens an area's listing.
  DosHandle opened = kNoHandle;
  std::optional<FileIdentity> seen;
  const std::string readName = SharedFile::PreparedName(name);
  if (readName.empty() || run.fs.OpenIdentified(readName, 0, opened, seen) != 0) {
    for (UndoneEntry* entry : moves) Leave(run, *entry, NotUndone::kListingGone);
    return;
  }
  if (run.fs.LockedByOthers(name, opened) == kLockViolation) {
    run.fs.Close(opened);
    run.progress.Notice(NoticeKind::kListingLeft, ListingLeftLine(ListingLeftWhy::kInUse, name));
    for (UndoneEntry* entry : moves) Leave(run, *entry, NotUndone::kListingLeft);
    return;
  }
  OpenListingFiles(run, Area{name, "", ""}, 1, true, opened, seen);
  run.progress.ListingOpened(ScanKind::kMainBoard, run.settings.numDays);  // judges none
  const std::vector<std::string> lines = ReadListing(run);

  // Each entry's lines as the run wrote them, the first such place not taken by another;
  // the entries come in the order the run met them, so the search goes on from the last.
  std::vector<const RecordedEntry*> putBack(lines.size(), nullptr);
  std::vector<bool> taken(lines.size(), false);
  size_t from = 0;
  const auto find = [&](const std::vector<std::string>& block) {
    std::optional<size_t> found;
    for (size_t step = 0; step < lines.size() && !found && !block.empty(); ++step) {
      const size_t at = (from + step) % lines.size();
      if (!taken[at] && WrittenAt(lines, at, block)) found = at;
    }
    return found;
  };
  std::vector<UndoneEntry*> linesBack;  // restored with the lines the run wrote put back
  for (UndoneEntry* entry : moves) {
    const std::vector<std::string>& written = entry->recorded.written;
    std::optional<size_t> found = find(written);
    // A listing that kept its old text (the run stopped before it was put in place)
    // still holds the entry as it stood: only the file comes back.
    const bool asItStood = !found && (found = find(entry->recorded.lines)).has_value();
    if (!found) {
      Leave(run, *entry, NotUndone::kNotFound);
      continue;
    }
    const size_t size = asItStood ? entry->recorded.lines.size() : written.size();
    // The place is this entry's, also when the entry stays: an entry written alike
    // after it does not take it.
    for (size_t i = 0; i < size; ++i) taken[*found + i] = true;
    from = *found + size;
    // A file the run found missing has only its lines to come back.
    if (entry->recorded.result == "done") {
      if (const std::optional<NotUndone> why = MoveBack(run, entry->recorded)) {
        Leave(run, *entry, *why);
        continue;
      }
    }
    if (!asItStood) {
      putBack[*found] = &entry->recorded;
      linesBack.push_back(entry);
    }
    entry->restored = true;
    run.progress.Notice(NoticeKind::kUndone,
                        (entry->recorded.result == "done" ? "Restoring File -> "
                                                          : "Restoring Entry -> ") +
                            entry->recorded.file);
  }

  int restored = 0;
  for (size_t at = 0; at < lines.size();) {
    if (const RecordedEntry* entry = putBack[at]) {
      for (const std::string& line : entry->lines) run.listing.Output.WriteLine(line);
      at += entry->written.size();
      ++restored;
    } else {
      run.listing.Output.WriteLine(lines[at++]);
    }
  }
  run.counters.pendingChanges = static_cast<int16_t>(std::min(restored, int{INT16_MAX}));
  const int32_t rewritten = run.tally.listingsRewritten;
  CloseListing(run, ScanKind::kMainBoard, beforeEntry);
  CommitSetAside(run, beforeEntry);
  if (restored == 0 || run.tally.listingsRewritten != rewritten) return;
  for (UndoneEntry* entry : linesBack) Leave(run, *entry, NotUndone::kListingLeft);
}

}  // namespace vnt
