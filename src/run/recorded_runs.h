#pragma once
// What an undo reads of the run record: which run it takes back, and what that run did
// to each entry. The record is read twice, line by line: once for the runs and what has
// undone them, once for the entries of the run taken.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vnt {

/// A run as its first line tells it.
struct RecordedRun {
  std::string id;
  std::string started;                ///< as written (ISO 8601)
  std::vector<std::string> switches;  ///< as written ("/MOVE")
  bool test = false;
  std::string undoes;  ///< for an /UNDO run: the run it took back; empty for others
};

/// One entry of a run: where it stood, what was done and the lines before and after.
/// DOS text (names, paths, lines) as its bytes.
struct RecordedEntry {
  std::string listing;
  std::string directory;  ///< the area's download directory
  std::string file;
  std::string action;     ///< "report", "remove", "move" or "trunc"
  std::string result;     ///< "done", "missing" or "kept"
  int64_t bytes = 0;      ///< what the file held when it was acted on
  std::string offline;    ///< a move's off-line copy
  std::vector<std::string> lines;    ///< the entry's lines as they stood
  std::vector<std::string> written;  ///< what the run wrote in their place
  /// The run acted on the entry: it was removed, moved or cut (or marked, its file missing).
  bool Acted() const { return action != "report" && (result == "done" || result == "missing"); }
};

/// The runs of a record, taken line by line in the order they were written.
class RecordedRuns {
 public:
  /// Takes the next line; false, with why, for one that is not a record line.
  bool Take(std::string_view text, std::string& error);
  /// The run an undo takes back: the newest that acted on an entry, is neither a test
  /// run nor an undo, and that no undo took back already (a test undo, and one without
  /// its end line, took nothing back). nullptr when there is none.
  const RecordedRun* ToUndo() const;
  /// True, once for each time an undo said so, when an earlier undo of run id brought
  /// back the entry of file in listing (DOS bytes): an undo taken up again passes it over.
  bool TakeRestored(const std::string& id, const std::string& listing, const std::string& file);

 private:
  std::vector<RecordedRun> runs_;
  std::map<std::string, std::string> undoing_;  // undo runs by ID: the run each undoes
  std::set<std::string> undone_;
  std::set<std::string> stopped_;  // undo runs that stopped before they came to every entry
  std::map<std::vector<std::string>, int> restored_;  // by run, listing and file
  std::set<std::string> acted_;
};

/// When the line is an entry of run `id`, it is added to entries. False, with why, for a
/// line that is not a record line or an entry whose fields cannot be read.
bool TakeEntryOf(const std::string& id, std::string_view text,
                 std::vector<RecordedEntry>& entries, std::string& error);

}  // namespace vnt
