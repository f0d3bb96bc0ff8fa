/*
 * Checks how the lines of a run record are read back for an undo: which recorded run is chosen,
 * and which of its entries are collected. The first test feeds a whole record into RecordedRuns,
 * line by line in the order written, and then asks ToUndo for its choice. The second hands single
 * lines to TakeEntryOf, which adds to one vector, and then compares the error texts of lines it
 * refuses. Small helpers build the JSON lines, so that a case shows little besides run IDs and the
 * fields that decide it.
 */
#include "run/recorded_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vnt {
namespace {

// The text in more goes in just before the closing brace, so it must bring its own leading comma,
// as in ,"test":true.
std::string RunLine(const std::string& id, const std::string& more = "") {
  return R"({"type":"run","run":")" + id + R"(","switches":["/MOVE"])" + more + "}";
}
// The result decides whether the run counts as having acted: "done" and "missing" do, "kept" does
// not.
std::string Moved(const std::string& id, const std::string& result = "done") {
  return R"({"type":"entry","run":")" + id + R"(","action":"move","result":")" + result + "\"}";
}
std::string End(const std::string& id) { return R"({"type":"end","run":")" + id + R"(","exit":0})"; }

TEST(RecordedRuns, TheNewestRunThatActedAndIsNoTestNoUndoAndNotUndone) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* chosen;  // nullptr: nothing to undo
  } cases[] = {
      {"the newest of two", {RunLine("A"), Moved("A"), RunLine("B"), Moved("B")}, "B"},
      {"a test run is passed over", {RunLine("A"), Moved("A"), RunLine("B", R"(,"test":true)"), Moved("B")}, "A"},
      {"a run that acted on nothing", {RunLine("A"), Moved("A"), RunLine("B"), Moved("B", "kept")}, "A"},
      {"an entry whose file was missing was acted on", {RunLine("A"), Moved("A", "missing")}, "A"},
      {"an undo that ended took its run back",
       {RunLine("A"), Moved("A"), RunLine("B"), Moved("B"), RunLine("U", R"(,"undoes":"B")"), End("U")}, "A"},
      {"two undos took back two runs",
       {RunLine("A"), Moved("A"), RunLine("B"), Moved("B"), RunLine("U", R"(,"undoes":"B")"), End("U"),
        RunLine("V", R"(,"undoes":"A")"), End("V")}, nullptr},
      {"a test undo took nothing back",
       {RunLine("A"), Moved("A"), RunLine("U", R"(,"undoes":"A","test":true)"), End("U")}, "A"},
      {"an undo stopped before it came to an entry took its run back only in part",
       {RunLine("A"), Moved("A"), RunLine("U", R"(,"undoes":"A")"),
        R"({"type":"undo","run":"U","undoes":"A","result":"left","why":"the run stopped"})", End("U")}, "A"},
      {"an undo killed before its end took nothing back",
       {RunLine("A"), Moved("A"), RunLine("U", R"(,"undoes":"A")")}, "A"},
      {"an undo is not itself undone", {RunLine("U", R"(,"undoes":"X")"), Moved("U"), End("U")}, nullptr},
      {"blank lines and other types", {"", RunLine("A"), "  ", Moved("A"), R"({"type":"listing","run":"A"})"}, "A"},
      {"an empty record", {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that no run of an earlier record can be chosen.
    RecordedRuns runs;
    std::string error;
    for (const std::string& line : c.lines) ASSERT_TRUE(runs.Take(line, error)) << error;
    const RecordedRun* chosen = runs.ToUndo();
    if (c.chosen == nullptr) {
      EXPECT_EQ(chosen, nullptr);
    } else {
      // ASSERT, not EXPECT, because the next line reads through the pointer.
      ASSERT_NE(chosen, nullptr);
      EXPECT_EQ(chosen->id, c.chosen);
    }
  }
}

TEST(RecordedRuns, EntriesOfTheRunChosenWithTheirDosBytes) {
  std::vector<RecordedEntry> entries;
  std::string error;
  // These are raw strings: the doubled backslashes reach the JSON reader as they stand, and it
  // makes one of each pair.
  const std::string entry =
      R"({"type":"entry","run":"A","listing":"C:\\PCB\\DIR1","directory":"C:\\FILES","file":"OLD.ZIP",)"
      R"("action":"move","result":"done","bytes":12,"offline":"C:\\OFF\\OLD.ZIP",)"
      R"("lines":["OLD.ZIP  12  01-01-20  caf\u00e9 \u00012"],"written":["OLD.ZIP  12  OFF-LINE  x","| y"]})";
  ASSERT_TRUE(TakeEntryOf("A", entry, entries, error)) << error;
  ASSERT_TRUE(TakeEntryOf("B", entry, entries, error)) << error;  // another run's: passed over
  // A line of another type is accepted too but adds nothing, which the count of 1 below confirms.
  ASSERT_TRUE(TakeEntryOf("A", RunLine("A"), entries, error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  const RecordedEntry& e = entries[0];
  EXPECT_EQ(e.listing, "C:\\PCB\\DIR1");
  EXPECT_EQ(e.offline, "C:\\OFF\\OLD.ZIP");
  EXPECT_EQ(e.bytes, 12);
  // The é comes back as the DOS byte 0x82. The literal is split after \x01 because a hex escape
  // takes every hex digit that follows, and would swallow the "2".
  EXPECT_EQ(e.lines, std::vector<std::string>{"OLD.ZIP  12  01-01-20  caf\x82 \x01" "2"});
  EXPECT_EQ(e.written.size(), 2u);

  // Each line breaks one rule that its message names; the first has a "type" but no "run", and one
  // message serves for both.
  const struct {
    std::string line;
    const char* error;
  } refused[] = {
      {R"({"type":"entry"})", "not a line of the run record: no \"type\" or \"run\""},
      {R"({"type":"entry","run":"A","listing":"D","file":"F","action":"move","result":"done",)"
       R"("directory":"D","lines":["a"],"written":[]})",
       "the entry's \"written\" is empty"},
      {R"({"type":"entry","run":"A","listing":"D","file":"F","action":"move","result":"done",)"
       R"("directory":"D","lines":["a"],"written":["b"],"offline":"O"})",
       "the entry has no \"bytes\""},
      {R"({"type":"entry","run":"A","listing":"D","file":"\u4e00","action":"trunc","result":"done"})",
       "\"file\" holds a character that is no DOS text"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.line);
    EXPECT_FALSE(TakeEntryOf("A", c.line, entries, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace vnt
