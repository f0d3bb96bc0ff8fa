/*
 * Runs the line loop over small listings and checks what it leaves behind: the temporary file's
 * text, the count of entries read and the lines the fixture recorded from the run's progress.
 * Options, exclusions and the clock are set on the fixture first, then the listing is opened,
 * processed and closed, and only then is the temporary file read. Process does these steps for
 * most tests; those that act between entries or need other settings call ProcessListing
 * themselves. The field test needs no fixture and calls TakeEntryFields directly.
 */
#include "dirlist/process_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/area_fixture.h"

namespace vnt {
namespace {

using test::AreaFixture;
using test::CrLf;
using test::EntryText;

struct Outcome {
  // Text of the temporary file, taken after Output was closed.
  std::string temp;
  std::vector<int> passes;  // entries read when the scan's per-entry step ran
  int entries = 0;
};

// Opens, processes and closes one listing on the caller's fixture. The remove argument overwrites
// options.remove, so a value set there earlier is lost, while other settings, such as the exclude
// list, stay in force. Use a new fixture for each call, since the entry count is not reset here.
Outcome Process(AreaFixture& f, const std::string& listing, bool writeEmptyFirstLine,
                bool remove = false) {
  f.run.options.remove = remove;
  f.OpenListing(listing);
  Outcome outcome;
  // The step runs before an entry is judged and counted, so it notes how many entries came before
  // it.
  ProcessListing(f.run, writeEmptyFirstLine,
                 [&] { outcome.passes.push_back(f.run.counters.entriesRead); });
  // Both files are closed before the text is compared, as Output may still hold lines in its
  // buffer.
  f.run.listing.Input.Close();
  f.run.listing.Output.Close();
  outcome.temp = f.t.fs.Contents(AreaFixture::kTemp);
  outcome.entries = f.run.counters.entriesRead;
  return outcome;
}

TEST(ProcessListing, CopiesEveryLineAroundTheEntriesOnceAndInPlace) {
  // Used only to make dates. Every case runs on its own fixture, so the ages hold only while all
  // fixtures start on the same day.
  AreaFixture dates;
  const std::string kept = EntryText("KEPT.ZIP", dates.DaysAgo(10));
  const std::string kept2 = EntryText("KEPT2.ZIP", dates.DaysAgo(20));
  const std::string old = EntryText("OLD.ZIP", dates.DaysAgo(800));
  const std::string old2 = EntryText("OLD2.ZIP", dates.DaysAgo(900));
  const std::string more = "                               | more about it";
  // The leading space keeps this from being an entry line: 1 + 149 = 150 characters of plain text.
  const std::string long150 = " " + std::string(149, 'x');
  // writeEmptyFirstLine matters only when the first line is empty: an empty listing gives a bare
  // CR LF with it and nothing without. An entry that is removed takes its continuation lines
  // along, but a plain line after it, even an empty one, is copied.
  const struct {
    const char* what;
    std::string in;
    bool writeEmptyFirstLine;
    bool remove;
    std::string want;
    int entries;
  } cases[] = {
      {"headings only", CrLf({" Name  Size  Date", "-----", ""}), false, false,
       CrLf({" Name  Size  Date", "-----", ""}), 0},
      {"entry first, kept", CrLf({kept, more}), false, false, CrLf({kept, more}), 1},
      {"entry first, removed", CrLf({old, more, kept}), false, true, CrLf({kept}), 2},
      {"empty listing, main board", "", false, false, "", 0},
      {"empty listing, conference", "", true, false, "\r\n", 0},
      {"empty first line, main board", CrLf({"", " head", kept}), false, false,
       CrLf({" head", kept}), 1},
      {"empty first line, conference", CrLf({"", " head", kept}), true, false,
       CrLf({"", " head", kept}), 1},
      {"lines between entries and after the last", CrLf({old, "", " sub-heading", old2, more,
                                                          "-- end --", "trailer"}),
       false, true, CrLf({"", " sub-heading", "-- end --", "trailer"}), 2},
      {"look-alikes are never entries",
       CrLf({"old.zip 1 01-01-80 x", " OLD.ZIP 1 01-01-80 x", "-OLD.ZIP 1 01-01-80",
             "_OLD.ZIP 1 01-01-80"}),
       false, true,
       CrLf({"old.zip 1 01-01-80 x", " OLD.ZIP 1 01-01-80 x", "-OLD.ZIP 1 01-01-80",
             "_OLD.ZIP 1 01-01-80"}),
       0},
      {"a bar line before any entry is copied", CrLf({" head", more, kept}), false, false,
       CrLf({" head", more, kept}), 1},
      {"long lines are copied whole", CrLf({long150, kept + std::string(120, 'd')}), false, false,
       CrLf({long150, kept + std::string(120, 'd')}), 1},
      {"Ctrl-Z ends the listing", CrLf({kept, " after"}) + "\x1A" + CrLf({old, " lost"}), false,
       true, CrLf({kept, " after"}), 1},
      {"Ctrl-Z right after an entry", CrLf({old}) + "\x1A" + CrLf({kept}), false, true, "", 1},
      {"trailing empty line after the last entry is dropped", CrLf({kept, ""}), false, false,
       CrLf({kept}), 1},
      {"an empty line in the middle is kept", CrLf({kept, "", kept2}), false, false,
       CrLf({kept, "", kept2}), 2},
      {"last line without a line end", CrLf({kept}) + " tail", false, false,
       CrLf({kept, " tail"}), 1},
      {"entry as the last line without a line end", CrLf({" head"}) + kept, false, false,
       CrLf({" head", kept}), 1},
      {"lone LF ends a line, written back with CR LF", " a\nb\n", false, false, CrLf({" a", "b"}), 0},
  };
  for (const auto& c : cases) {
    AreaFixture f;
    const Outcome out = Process(f, c.in, c.writeEmptyFirstLine, c.remove);
    EXPECT_EQ(out.temp, c.want) << c.what << "\n--- in:\n" << c.in;
    EXPECT_EQ(out.entries, c.entries) << c.what;
    // Before the first line and after every entry that did not end the listing, so
    // that every entry has its title and ESC test.
    ASSERT_GE(out.passes.size(), static_cast<size_t>(c.entries)) << c.what;
    ASSERT_LE(out.passes.size(), static_cast<size_t>(c.entries + 1)) << c.what;
    // One entry is counted between two passes, so pass k must see k entries. Two entries with a
    // trailer after them give 0, 1, 2; two entries that end the listing give 0, 1.
    for (size_t k = 0; k < out.passes.size(); ++k)
      EXPECT_EQ(out.passes[k], static_cast<int>(k)) << c.what << ", pass " << k;
  }
}

// Fields that are too long are cut, not refused: 12 characters for the name, 8 for the date.
// Missing words leave an empty field. A tab does not part words, so "A.ZIP\t1" is one name, the
// date becomes the second word and DateField stays empty.
TEST(ProcessListing, EntryFieldsAreTheFirstAndThirdWords) {
  const struct {
    std::string line;
    std::string name, date;
  } cases[] = {
      {"TEST.ZIP      1234  01-02-90  A test file", "TEST.ZIP", "01-02-90"},
      {"FOURTEENCHARS.Z 1 01-02-90", "FOURTEENCHAR", "01-02-90"},
      {"TWO.ZIP 1234", "TWO.ZIP", ""},
      {"ONE.ZIP", "ONE.ZIP", ""},
      {"A.ZIP 1 01-02-1990x", "A.ZIP", "01-02-19"},
      {"A.ZIP  1   OFF-LINE  gone", "A.ZIP", "OFF-LINE"},
      {"A.ZIP\t1 01-02-90", "A.ZIP\t1", ""},
  };
  for (const auto& c : cases) {
    DirEntry entry;
    TakeEntryFields(c.line, entry);
    EXPECT_EQ(entry.Name, c.name) << "'" << c.line << "'";
    EXPECT_EQ(entry.DateField, c.date) << "'" << c.line << "'";
  }
}

// A listing shaped like the real ones: six heading lines, entries with and without
// continuation lines, one bar-only line that the keep action drops.
TEST(ProcessListing, RealListingKeptWholeExceptBarOnlyLines) {
  const std::string listing = CrLf({
      "CP/M.  Sep. 1994.  Walnut Creek CDROM.",
      "Beehive collection",
      "path: \\beehive",
      "---------------------------------------------------------------------------",
      "Name          Size    Date     Description",
      "============  ========  ========  ===========================================",
      "ACCESS.LBR     12672  06-30-94  ",
      "ADVENT.LBR    190208  06-30-94  Adventure game",
      "                               | the original, for CP/M",
      "                               |",
      "ALIEN.LBR      24832  06-30-94  ",
  });
  AreaFixture f;
  // One day after the entries' date, so that they are judged young.
  f.t.clock.Set(1994, 7, 1, 12, 0, 0);
  const Outcome out = Process(f, listing, false);
  std::string want = listing;
  // The search text includes the line end, so it passes over the bar line that has words after it.
  // 34 is 31 spaces, the bar and CR LF.
  want.erase(want.find("                               |\r\n"), 34);
  // "Name" and the upper-case title lines begin like entries and are kept as such.
  EXPECT_EQ(out.temp, want);
  // Three files and three headings that start with a capital: the CP/M, Beehive and Name lines.
  EXPECT_EQ(out.entries, 6);
}

// Each entry is judged as it is reached, against the day of that moment, and told with
// its verdict once counted.
TEST(ProcessListing, EachEntryIsJudgedAndToldAsItIsReached) {
  AreaFixture f;
  f.run.settings.excludeFile = "C:\\PCB\\EXCLUDE.TXT";
  f.run.excludeList.Add("KEEP.ZIP");
  // 730 days is the last age still judged young here; a day more and the entry expires.
  const std::string date = f.DaysAgo(730);
  const std::string first = EntryText("FIRST.ZIP", date);
  const std::string second = EntryText("SECOND.ZIP", date);
  // Far past the limit, so only the exclusion can keep it.
  const std::string keep = EntryText("KEEP.ZIP", f.DaysAgo(5000));
  const std::string gone = EntryText("GONE.ZIP", "DELETED");
  f.run.options.remove = true;
  f.OpenListing(CrLf({first, keep, gone, second}));
  // The count is 1 in just one pass, the one before KEEP.ZIP, so the clock moves once. SECOND.ZIP
  // has the same date as FIRST.ZIP and expires only because the day is asked for anew at each
  // entry.
  ProcessListing(f.run, false, [&] {
    // Midnight passes after the first entry: the last one is a day older.
    if (f.run.counters.entriesRead == 1) f.t.clock.Advance(24LL * 3600 * 1000);
  });
  f.run.listing.Input.Close();
  f.run.listing.Output.Close();
  EXPECT_EQ(f.t.fs.Contents(AreaFixture::kTemp), CrLf({first, keep}));
  EXPECT_EQ(f.run.counters.entriesRead, 4);
  // The number after # is the count including the entry itself, as it is raised before the verdict
  // is told. Excluded and marked entries are told without an age.
  EXPECT_EQ(f.t.recorded.Lines("judged"),
            (std::vector<std::string>{"judged FIRST.ZIP young 730 #1", "judged KEEP.ZIP excluded #2",
                                      "judged GONE.ZIP marked #3",
                                      "judged SECOND.ZIP aged 731 #4"}));
}

// A name the download list holds is told, and judged like any other.
TEST(ProcessListing, ANameOnTheDownloadListIsToldAndJudgedAsEver) {
  AreaFixture f;
  f.run.downloadFiles = {"LISTED.ZIP"};
  f.run.options.remove = true;
  const std::string listed = EntryText("LISTED.ZIP", f.DaysAgo(800));
  const std::string kept = EntryText("KEPT.ZIP", f.DaysAgo(10));
  // The young entry comes first and must be told without the word listed, which shows that the
  // mark belongs to the one name.
  f.OpenListing(CrLf({kept, listed}));
  ProcessListing(f.run, false, [] {});
  f.run.listing.Input.Close();
  f.run.listing.Output.Close();
  EXPECT_EQ(f.t.fs.Contents(AreaFixture::kTemp), CrLf({kept}));
  EXPECT_EQ(f.t.recorded.Lines("judged"),
            (std::vector<std::string>{"judged KEPT.ZIP young 10 #1",
                                      "judged LISTED.ZIP aged 800 listed #2"}));
}

// For a listener that asks, an expired or excluded entry is told once its action is done,
// an expired one with its lines as read, whole, and as written; a young one not at all.
TEST(ProcessListing, TellsExpiredAndExcludedEntriesWithTheirLines) {
  AreaFixture dates;
  const std::string kept = EntryText("KEPT.ZIP", dates.DaysAgo(10));
  const std::string old = EntryText("OLD.ZIP", dates.DaysAgo(800));
  const std::string skip = EntryText("SKIP.ZIP", dates.DaysAgo(900));
  const std::string last = EntryText("LAST.ZIP", dates.DaysAgo(900));
  const std::string bar = "                               |";
  const std::string longer = "                               | " + std::string(120, 'x');
  // The bar after KEPT.ZIP must turn up in no told entry. The bar and the long line after OLD.ZIP
  // belong to it, and must come back uncut.
  std::string listing = CrLf({" head", kept, bar, old, bar, longer, skip, " sub-heading", last});
  // LAST.ZIP then ends the listing, and the loop returns right after its action; it must still be
  // told before that.
  listing.resize(listing.size() - 2);  // the last line without its line end
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "removed" : "copied as it stands");
    AreaFixture f;
    // Set before processing, because the loop asks once, ahead of the first entry, whether
    // finished entries are wanted.
    f.t.recorded.takesFinishedEntries = true;
    f.run.settings.excludeFile = "C:\\PCB\\VNT.EXC";
    f.run.excludeList.Add("SKIP.ZIP");
    Process(f, listing, false, remove);
    const std::string at = " in C:\\PCB\\DIR1 at C:\\DL1\\: lines ";
    const std::string oldLines = "[" + old + "|" + bar + "|" + longer + "]";
    // SKIP.ZIP follows OLD.ZIP, whose lines are still held when it is told, so its empty lists
    // show that they are cleared for an excluded entry. Without removal an expired entry is
    // written as it was read, so both lists are equal.
    EXPECT_EQ(f.t.recorded.Lines("finished"),
              (std::vector<std::string>{
                  "finished OLD.ZIP aged" + at + oldLines + " written " + (remove ? "[]" : oldLines),
                  "finished SKIP.ZIP excluded" + at + "[] written []",
                  "finished LAST.ZIP aged" + at + "[" + last + "] written " +
                      (remove ? "[]" : "[" + last + "]"),
              }));
  }
}

}  // namespace
}  // namespace vnt
