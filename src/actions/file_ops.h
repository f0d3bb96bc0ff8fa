#pragma once
// What the actions do to a listed file: move it off-line, delete it, or cut it to
// zero bytes. A file that is not there is left alone without a word.

#include <string>
#include <string_view>

#include "run/run.h"

namespace vnt {

/// Directory followed by name, with a "\" between them unless the directory is
/// empty or already ends in "\", "/" or ":".
std::string JoinPath(std::string_view directory, std::string_view name);
/// A listed file of an area: its download directory joined with the entry's name, at
/// most 100 characters.
std::string ListedFilePath(std::string_view downloadPath, std::string_view name);
/// The listed file of an entry of the listing: ListedFilePath of its own area.
std::string SourcePath(const ConferenceTable& table, const OpenListing& listing,
                       std::string_view name);
/// False for a name that could reach outside its directory or match other files:
/// one holding "\", "/", ":", "*", "?" or a control character, and "." and "..".
bool IsSafeFileName(std::string_view name);
/// True when the two open files hold the same bytes from where each stands to its end;
/// a read that fails says no. Both are left wherever the comparison stopped.
bool SameBytes(FileSystem& fs, DosHandle a, DosHandle b);

/// A handle that is closed when it leaves its scope, also by a run-time error.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  OwnedHandle(FileSystem& fs, DosHandle handle) : fs_(&fs), handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(OwnedHandle&& other) noexcept : fs_(other.fs_), handle_(other.handle_) {
    other.handle_ = kNoHandle;
  }
  OwnedHandle& operator=(OwnedHandle&& other) noexcept;
  DosHandle get() const { return handle_; }
  /// Closes the handle now: 0 or the DOS code of the close.
  int Close();

 private:
  FileSystem* fs_ = nullptr;
  DosHandle handle_ = kNoHandle;
};

/// What the deeds on a listed file reach: the disk and its shared file layer, the deeds'
/// service (real or test run), the events, the switches and off-line directory they read,
/// and the tally they count into.
struct ListedFileDeeds {
  FileSystem& fs;
  SharedFile& files;
  Effects& effects;
  Progress& progress;
  const RunOptions& options;
  const std::string& offlineDir;
  RunTally& tally;
};

/// What the look at a listed file found.
enum class ListedFile { kThere, kMissing, kKept };
/// The look's verdict, and what it saw of a file found there.
struct FileLook {
  ListedFile state = ListedFile::kThere;
  int64_t size = 0;
  /// Under /TRUNC: the file opened for reading and writing, the one the look judged;
  /// no handle when that open failed (openCode).
  OwnedHandle file;
  int openCode = 0;
  /// Under /MOVE: the off-line directory holds a copy of the file byte for byte already
  /// (left by a run that stopped), and read is what the open that compared them saw.
  bool copiedOffline = false;
  FileIdentity read;
};
/// Looks at the current entry's file before its entry changes. kKept when the file must
/// be left and its entry kept as it stands (a link, directory, pipe or device; under
/// /MOVE the off-line copy's own source or another file of its name off-line; under
/// /TRUNC a file with other names; a file that could not be looked at; a file that
/// another program holds a lock on), after one line that says so; kMissing only for a
/// real "not found"; kThere for a regular file and for an unsafe name, which the action
/// skips itself.
FileLook LookAtListedFile(const ListedFileDeeds& deeds, std::string_view name,
                          const std::string& source);
/// Tells that the entry's file, name, is left as it stands, for the reason given.
void KeepFile(Progress& progress, std::string_view name, KeptFile reason);
/// For a file the look found there: under /MOVE moves it into offlineDir; under
/// /REMOVE deletes it. False when the move is given up and the entry must stay as it
/// stands (a line has said why): the file changed while it was copied, or another file
/// took its name off-line meanwhile.
bool RetireFile(const ListedFileDeeds& deeds, std::string_view name, const std::string& source,
                const FileLook& look);
/// The disk's deeds of a move, as Effects::MoveByRename and Effects::Copy tell them.
bool MoveByRename(FileSystem& fs, const std::string& source, const std::string& target);
/// files: the error lines and retries of the copy's date and time.
CopyOutcome CopyFile(FileSystem& fs, SharedFile& files, const std::string& source,
                     const std::string& target, FileIdentity& read);
/// Cuts the file the look found there and opened to zero bytes; one that could not be
/// opened is run-time error 103. source: the file's name, for the error.
void TruncateFile(const ListedFileDeeds& deeds, const std::string& source, FileLook& look);

}  // namespace vnt
