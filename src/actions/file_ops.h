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
/// The listed file of the current entry: its area's download directory joined with
/// DirEntry.Name, at most 100 characters.
std::string SourcePath(const Run& run);
/// False for a name that could reach outside its directory or match other files:
/// one holding "\", "/", ":", "*", "?" or a control character, and "." and "..".
bool IsSafeFileName(std::string_view name);
/// What the look at a listed file found.
enum class ListedFile { kThere, kMissing, kKept };
/// The look's verdict, and the bytes that a file found there holds.
struct FileLook {
  ListedFile state = ListedFile::kThere;
  int64_t size = 0;
};
/// Looks at the current entry's file before its entry changes. kKept when the file must
/// be left and its entry kept as it stands (a link, directory, pipe or device; under
/// /MOVE the off-line copy's own source; a file that could not be looked at; a file that
/// another program holds a lock on), after one line that says so; kMissing only for a
/// real "not found"; kThere for a regular file and for an unsafe name, which the action
/// skips itself.
FileLook LookAtListedFile(Run& run, const std::string& source);
/// For a file the look found there (size: its bytes, for the summary): under /MOVE
/// copies it into offlineDir and deletes it; under /REMOVE deletes it.
void RetireFile(Run& run, const std::string& source, const std::string& offlineDir,
                int64_t size);
/// Moves the file by renaming it, when the target is on the same file system and its
/// name is free: the file is in its place at once and whole, and both directories are
/// synced (a failure of those syncs is a run-time error). False when it cannot, so that
/// the caller copies instead.
bool MoveByRename(Run& run, const std::string& source, const std::string& target);
/// Copies the bytes under a temporary name beside the target, then renames it over an
/// existing target and gives it the date and time. Any failure before the rename removes
/// the temporary copy, and only it, and is a run-time error. Gives the bytes copied.
int64_t CopyFile(Run& run, const std::string& source, const std::string& target);
/// Gives the target the source's date and time; failures are only reported.
void CopyFileTimes(Run& run, const std::string& source, const std::string& target);
/// Cuts a file the look found there (size: its bytes, for the summary) to zero bytes;
/// one that cannot be opened is run-time error 103.
void TruncateFile(Run& run, const std::string& path, int64_t size);

}  // namespace vnt
