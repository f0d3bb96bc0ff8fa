#include "run/recorded_runs.h"

#include "platform/screen.h"
#include "util/json_line.h"

namespace vnt {
namespace {

// A line of the record: an object that says its type and its run. An empty line is
// none and is passed over.
bool ReadRecordLine(std::string_view text, JsonLine& line, std::string& error) {
  if (!ReadJsonLine(text, line, error)) return false;
  if (line.Text("type") == nullptr || line.Text("run") == nullptr) {
    error = "not a line of the run record: no \"type\" or \"run\"";
    return false;
  }
  return true;
}

bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r") == std::string_view::npos; }

// A DOS text member: its bytes from the characters written.
bool DosText(const JsonLine& line, std::string_view name, std::string& out, std::string& error) {
  const std::string* text = line.Text(name);
  if (text == nullptr) {
    error = "the entry has no \"" + std::string(name) + "\"";
    return false;
  }
  if (Utf8ToCp437Exact(*text, out)) return true;
  error = "\"" + std::string(name) + "\" holds a character that is no DOS text";
  return false;
}

bool DosTexts(const JsonLine& line, std::string_view name, std::vector<std::string>& out,
              std::string& error) {
  const std::vector<std::string>* texts = line.Texts(name);
  if (texts == nullptr) {
    error = "the entry has no \"" + std::string(name) + "\"";
    return false;
  }
  out.resize(texts->size());
  for (size_t i = 0; i < texts->size(); ++i) {
    if (!Utf8ToCp437Exact((*texts)[i], out[i])) {
      error = "\"" + std::string(name) + "\" holds a character that is no DOS text";
      return false;
    }
  }
  return true;
}

}  // namespace

bool RecordedRuns::Take(std::string_view text, std::string& error) {
  if (Blank(text)) return true;
  JsonLine line;
  if (!ReadRecordLine(text, line, error)) return false;
  const std::string& type = *line.Text("type");
  const std::string& id = *line.Text("run");
  if (type == "run") {
    RecordedRun run;
    run.id = id;
    if (const std::string* started = line.Text("started")) run.started = *started;
    if (const auto* switches = line.Texts("switches")) run.switches = *switches;
    run.test = line.Flag("test");
    if (const std::string* undoes = line.Text("undoes")) run.undoes = *undoes;
    // A test undo changed nothing: the run it looked at is still to be undone.
    if (!run.undoes.empty() && !run.test) undoing_.emplace(run.id, run.undoes);
    runs_.push_back(std::move(run));
  } else if (type == "undo") {
    const auto undo = undoing_.find(id);
    const std::string* result = line.Text("result");
    const std::string* why = line.Text("why");
    if (undo == undoing_.end() || result == nullptr) return true;
    if (*result == "left" && why != nullptr && *why == "the run stopped") stopped_.insert(id);
    std::string listing, file;
    if (*result == "restored" && DosText(line, "listing", listing, error) &&
        DosText(line, "file", file, error)) {
      ++restored_[{undo->second, listing, file}];
    }
    error.clear();
  } else if (type == "end") {
    // An undo that ended took its run back as far as it could, unless it stopped before
    // it came to every entry; one killed before its end line may have done nothing. The
    // run is then undone again, but for the entries brought back already.
    if (const auto undo = undoing_.find(id); undo != undoing_.end() && !stopped_.contains(id)) {
      undone_.insert(undo->second);
    }
  } else if (type == "entry") {
    const std::string* action = line.Text("action");
    const std::string* result = line.Text("result");
    if (action != nullptr && result != nullptr && *action != "report" &&
        (*result == "done" || *result == "missing")) {
      acted_.insert(id);
    }
  }
  return true;
}

const RecordedRun* RecordedRuns::ToUndo() const {
  for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) {
    if (run->test || !run->undoes.empty() || undone_.contains(run->id)) continue;
    if (acted_.contains(run->id)) return &*run;
  }
  return nullptr;
}

bool RecordedRuns::TakeRestored(const std::string& id, const std::string& listing,
                                const std::string& file) {
  const auto found = restored_.find({id, listing, file});
  if (found == restored_.end() || found->second == 0) return false;
  --found->second;
  return true;
}

bool TakeEntryOf(const std::string& id, std::string_view text,
                 std::vector<RecordedEntry>& entries, std::string& error) {
  if (Blank(text)) return true;
  JsonLine line;
  if (!ReadRecordLine(text, line, error)) return false;
  if (*line.Text("type") != "entry" || *line.Text("run") != id) return true;
  RecordedEntry entry;
  const std::string* action = line.Text("action");
  const std::string* result = line.Text("result");
  if (action == nullptr || result == nullptr) {
    error = "the entry has no \"action\" or \"result\"";
    return false;
  }
  entry.action = *action;
  entry.result = *result;
  if (!DosText(line, "listing", entry.listing, error) ||
      !DosText(line, "file", entry.file, error)) {
    return false;
  }
  if (entry.action == "move" && entry.Acted()) {
    // What a move's undo needs to find its lines and its file.
    if (!DosText(line, "directory", entry.directory, error) ||
        !DosTexts(line, "lines", entry.lines, error) ||
        !DosTexts(line, "written", entry.written, error)) {
      return false;
    }
    if (entry.written.empty()) {
      error = "the entry's \"written\" is empty";
      return false;
    }
    if (entry.result == "done") {
      if (!DosText(line, "offline", entry.offline, error)) return false;
      const std::optional<int64_t> bytes = line.Number("bytes");
      if (!bytes) {
        error = "the entry has no \"bytes\"";
        return false;
      }
      entry.bytes = *bytes;
    }
  }
  entries.push_back(std::move(entry));
  return true;
}

}  // namespace vnt
