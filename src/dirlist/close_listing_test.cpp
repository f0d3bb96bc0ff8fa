/*
 * Closes and commits listings on a fake file system and checks what is left: the bytes under each
 * name, the handles still open, the calls that changed names and the progress events. A case opens
 * a listing, reads it to its end, writes a new text to the temporary file and sets pendingChanges,
 * which decides whether the new text is looked at at all. CloseListing then drops the copy or sets
 * the pair aside, and CommitSetAside has to follow, because a close commits by itself only when
 * the group is full. Failures and changes by a node are put in between these steps.
 */
#include "dirlist/close_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/area_fixture.h"

namespace vnt {
namespace {

using test::AreaFixture;
using test::CrLf;
using test::FsOp;

// kNew is kOld without its entry line, so the two differ in length and NewTextIsOld says no at the
// sizes, before a byte is compared.
const std::string kOld = CrLf({" old heading", "OLD.ZIP 1 01-01-80 old"});
const std::string kNew = CrLf({" old heading"});

// A listing opened, read to its end and copied: its temporary file holds kNew.
void Prepare(AreaFixture& f, const std::string& name = AreaFixture::kListing,
             int16_t pending = 1) {
  // The date given here is what later checks look for to show that a listing was left untouched.
  // The listing is then read to its end because the comparison takes the offsets of both files as
  // the lengths of their texts.
  f.OpenListing(kOld, name, DosFileTime{0x6000, 0x1821, -1});
  while (!f.run.listing.Input.AtEnd()) f.run.listing.Input.ReadLine(100);
  f.run.listing.Output.Write(kNew);
  // CloseListing asks only whether this is 0: with 0 the copy is dropped, whatever was written to
  // it.
  f.run.counters.pendingChanges = pending;
}

// The calls that change names, in order.
std::vector<std::string> NameChanges(const test::FakeFileSystem& fs) {
  // Other logged calls are passed over, so the expected lists hold only deletes, renames,
  // replaces, links and syncs, in the order they were made.
  std::vector<std::string> out;
  for (const std::string& entry : fs.log) {
    // The blank that ends each word keeps "sync " from also taking in "syncfs " and "syncdir ".
    for (const char* op : {"delete ", "rename ", "replace ", "link ", "sync ", "syncfs ", "syncdir "}) {
      if (entry.rfind(op, 0) == 0) out.push_back(entry);
    }
  }
  return out;
}

// The temporary file holds kNew, which differs from the listing, yet it is thrown away: the count
// of 0 decides before the texts are compared. Nothing is set aside, so the commit returns at once.
TEST(CloseListing, NothingActedOnLeavesTheListingAndDropsTheCopy) {
  AreaFixture f;
  Prepare(f, AreaFixture::kListing, 0);
  CloseListing(f.run, ScanKind::kMainBoard);
  CommitSetAside(f.run);
  EXPECT_EQ(f.t.fs.Contents(AreaFixture::kListing), kOld);
  EXPECT_EQ(f.t.fs.TimeOf(AreaFixture::kListing).date, 0x1821);
  EXPECT_FALSE(f.t.fs.Exists(AreaFixture::kTemp));
  EXPECT_EQ(f.t.fs.OpenHandles(), 0);
  // The deleted copy is the only name change; a sync or a backup here would mean that the listing
  // had gone into a group.
  EXPECT_EQ(NameChanges(f.t.fs), std::vector<std::string>{"delete C:\\PCB\\DIR1.$$$"});
  // The fate is told after the closing event, and in the close itself, since an unchanged listing
  // has no commit to wait for.
  EXPECT_EQ(f.t.recorded.events,
            (std::vector<std::string>{"closing main", "step closing unchanged: C:\\PCB\\DIR1",
                                      "step deleting temporary: C:\\PCB\\DIR1.$$$",
                                      "closed main, unchanged",
                                      "listing finished C:\\PCB\\DIR1: unchanged"}));
}

TEST(CloseListing, RewritesWithAndWithoutBackup) {
  const struct {
    const char* what;
    std::string baks;
    bool links;
    std::string listing, backup;
    bool olderBackup;
    // The order is part of the check: the new text is synced before a name changes, the backup
    // gets its name before the listing's is taken, and the directory is synced last. The delete is
    // expected without an older backup too, as MakeBackup does not look first. Without links, the
    // refused link is logged before the rename that stands in for it.
    std::vector<std::string> changes;
    // Told by SetAside while the listing closes, so they come before the calls in changes are
    // made. The backup step adds ".BAK" to the whole name, whereas the file made has its extension
    // replaced.
    std::vector<std::string> steps;
  } cases[] = {
      {"BAKS NO", "NO", true, "C:\\PCB\\DIR1", "C:\\PCB\\DIR1.BAK", false,
       {"syncfs C:\\PCB\\DIR1.$$$",
        "replace C:\\PCB\\DIR1.$$$ C:\\PCB\\DIR1", "syncdir C:\\PCB\\DIR1"},
       {"closing listing: C:\\PCB\\DIR1", "closing temporary: C:\\PCB\\DIR1.$$$",
        "rewriting: C:\\PCB\\DIR1.$$$"}},
      {"BAKS YES", "YES", true, "C:\\PCB\\DIR1", "C:\\PCB\\DIR1.BAK", true,
       {"syncfs C:\\PCB\\DIR1.$$$", "delete C:\\PCB\\DIR1.BAK",
        "link C:\\PCB\\DIR1 C:\\PCB\\DIR1.BAK", "replace C:\\PCB\\DIR1.$$$ C:\\PCB\\DIR1",
        "syncdir C:\\PCB\\DIR1"},
       {"closing listing: C:\\PCB\\DIR1", "closing temporary: C:\\PCB\\DIR1.$$$",
        "backing up: C:\\PCB\\DIR1.BAK", "rewriting: C:\\PCB\\DIR1.$$$"}},
      {"BAKS YES without links", "YES", false, "C:\\PCB\\DIR1", "C:\\PCB\\DIR1.BAK", false,
       {"syncfs C:\\PCB\\DIR1.$$$", "delete C:\\PCB\\DIR1.BAK",
        "link C:\\PCB\\DIR1 C:\\PCB\\DIR1.BAK", "rename C:\\PCB\\DIR1 C:\\PCB\\DIR1.BAK",
        "replace C:\\PCB\\DIR1.$$$ C:\\PCB\\DIR1", "syncdir C:\\PCB\\DIR1"},
       {"closing listing: C:\\PCB\\DIR1", "closing temporary: C:\\PCB\\DIR1.$$$",
        "backing up: C:\\PCB\\DIR1.BAK", "rewriting: C:\\PCB\\DIR1.$$$"}},
      {"an extension: the message adds .BAK, the backup replaces it", "YES", true,
       "C:\\PCB\\DIR1.TXT", "C:\\PCB\\DIR1.BAK", false,
       {"syncfs C:\\PCB\\DIR1.TXT.$$$", "delete C:\\PCB\\DIR1.BAK",
        "link C:\\PCB\\DIR1.TXT C:\\PCB\\DIR1.BAK",
        "replace C:\\PCB\\DIR1.TXT.$$$ C:\\PCB\\DIR1.TXT", "syncdir C:\\PCB\\DIR1.TXT"},
       {"closing listing: C:\\PCB\\DIR1.TXT", "closing temporary: C:\\PCB\\DIR1.TXT.$$$",
        "backing up: C:\\PCB\\DIR1.TXT.BAK", "rewriting: C:\\PCB\\DIR1.TXT.$$$"}},
  };
  for (const auto& c : cases) {
    AreaFixture f;
    f.run.settings.baks = c.baks;
    f.t.fs.linksSupported = c.links;
    // Other contents than kOld, so that finding kOld under this name later proves the older backup
    // was replaced.
    if (c.olderBackup) f.t.fs.AddFile(c.backup, "older backup\r\n");
    Prepare(f, c.listing);
    f.t.fs.log.clear();
    CloseListing(f.run, ScanKind::kMainBoard);
    // One listing need not fill a group; without this call the rename could still be waiting when
    // the checks run.
    CommitSetAside(f.run);
    EXPECT_EQ(f.t.fs.Contents(c.listing), kNew) << c.what;
    EXPECT_FALSE(f.t.fs.Exists(c.listing + ".$$$")) << c.what;
    // With BAKS NO no backup is made, and the empty string stands for the file that is not there.
    EXPECT_EQ(f.t.fs.Contents(c.backup), c.baks == "YES" ? kOld : "") << c.what;
    EXPECT_EQ(f.run.counters.pendingChanges, 0) << c.what;
    EXPECT_EQ(f.t.fs.OpenHandles(), 0) << c.what;
    EXPECT_EQ(NameChanges(f.t.fs), c.changes) << c.what;
    // The expected events are put together in the order of the run: the closing, its steps, the
    // closed event, then the fate.
    std::vector<std::string> told = {"closing main"};
    for (const std::string& step : c.steps) told.push_back("step " + step);
    told.push_back("closed main, set aside");
    told.push_back("listing finished " + c.listing + ": rewritten");  // once its group is committed
    EXPECT_EQ(f.t.recorded.events, told) << c.what;
  }
}

// Entries acted on may leave every byte of a listing as it was: it then stays as it is,
// closed as a listing with nothing acted on. Bytes count, not lines.
TEST(CloseListing, NewTextThatIsTheOldLeavesTheListing) {
  const std::string text = CrLf({" heading", "OLD.ZIP 1 DELETED  cut"});
  const std::string upload = CrLf({"UPLOAD.ZIP 9 01-01-80 just uploaded"});
  // Each case meets a different check. The Ctrl-Z tail is copied to the new text before the
  // comparison, so it does not count as a difference. The line ends without CR make the old text
  // two bytes shorter, which the sizes show. Index 10 is the first byte after " heading\r\n", so
  // OLD.ZIP becomes XLD.ZIP at the same size, and only the bytes can tell. The appended line
  // leaves both offsets equal, but the file is now longer than what was read.
  const struct {
    const char* what;
    std::string old, written;
    bool appended;     // a node appends a line once the text is read
    std::string after;  // the listing afterwards; empty: left as it was
  } cases[] = {
      {"the same bytes", text, text, false, ""},
      {"the same text before its Ctrl-Z tail", text + "\x1A tail", text, false, ""},
      {"other line ends", " heading\nOLD.ZIP 1 DELETED  cut\n", text, false, text},
      {"one byte other, the same size", text, text.substr(0, 10) + "X" + text.substr(11), false,
       text.substr(0, 10) + "X" + text.substr(11)},
      {"the same bytes, then a line appended", text, text, true, text + upload},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AreaFixture f;
    f.run.settings.baks = "YES";
    f.OpenListing(c.old, AreaFixture::kListing, DosFileTime{0x6000, 0x1821, -1});
    while (!f.run.listing.Input.AtEnd()) f.run.listing.Input.ReadLine(100);
    f.run.listing.Output.Write(c.written);
    f.run.counters.pendingChanges = 1;
    // After the read and before the close: the input's offset stays at the end of the text that
    // was read, while the size asked of its handle grows.
    if (c.appended) f.t.fs.Append(AreaFixture::kListing, upload);
    CloseListing(f.run, ScanKind::kMainBoard);
    CommitSetAside(f.run);
    const bool left = c.after.empty();
    EXPECT_EQ(f.t.fs.Contents(AreaFixture::kListing), left ? c.old : c.after);
    // BAKS is YES in all cases, so a backup shows that the listing was rewritten, and none shows
    // that it was left.
    EXPECT_EQ(f.t.fs.Exists("C:\\PCB\\DIR1.BAK"), !left);
    EXPECT_FALSE(f.t.fs.Exists(AreaFixture::kTemp));
    EXPECT_EQ(f.t.fs.OpenHandles(), 0);
    EXPECT_EQ(f.run.counters.pendingChanges, 0);
    if (left) {
      EXPECT_EQ(f.t.fs.TimeOf(AreaFixture::kListing).date, 0x1821);
      // The steps are those of a listing with nothing acted on; only the fate differs, because
      // pendingChanges was not 0 when the close began.
      EXPECT_EQ(f.t.recorded.events,
                (std::vector<std::string>{"closing main", "step closing unchanged: C:\\PCB\\DIR1",
                                          "step deleting temporary: C:\\PCB\\DIR1.$$$",
                                          "closed main, unchanged",
                                          "listing finished C:\\PCB\\DIR1: unchanged, "
                                          "the same text"}));
    } else {
      EXPECT_EQ(f.t.recorded.Lines("closed"), std::vector<std::string>{"closed main, set aside"});
    }
  }
}

// A look that fails while the texts are compared takes nothing away: the listing is
// rewritten as it would have been.
TEST(CloseListing, AFailedSeekWhileComparingRewritesTheListing) {
  // NewTextIsOld first seeks to the start of the old text, then of the new. A failure of the first
  // ends the comparison at once; after a failure of the second both handles are still put back at
  // the ends of their texts.
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    AreaFixture f;
    f.OpenListing(kNew, AreaFixture::kListing, DosFileTime{0x6000, 0x1821, -1});
    while (!f.run.listing.Input.AtEnd()) f.run.listing.Input.ReadLine(100);
    // The same bytes as the listing: without the failure it would be left as it is, so a listing
    // set aside can only come from the failed look.
    f.run.listing.Output.Write(kNew);
    f.run.counters.pendingChanges = 1;
    // The seeks already made are added, so that nth counts from the start of the close.
    f.t.fs.FailNth(FsOp::kSeek, f.t.fs.Calls(FsOp::kSeek) + nth, 5);
    CloseListing(f.run, ScanKind::kMainBoard);
    CommitSetAside(f.run);
    EXPECT_EQ(f.t.fs.Contents(AreaFixture::kListing), kNew);
    // The contents are equal either way; this event is what shows which way was taken.
    EXPECT_EQ(f.t.recorded.Lines("closed"), std::vector<std::string>{"closed main, set aside"});
    EXPECT_EQ(f.t.recorded.Lines("notice"), std::vector<std::string>{});
  }
}

// The window stays on screen when a step fails, which shows its lines and colours.
TEST(CloseListing, FailuresKeepTheListingUnderItsName) {
  const struct {
    const char* what;
    FsOp op;
    std::string baks;
    std::string backup;  // what the backup name holds afterwards
  } cases[] = {
      {"replace fails, BAKS NO", FsOp::kReplace, "NO", ""},
      {"replace fails, BAKS YES", FsOp::kReplace, "YES", kOld},
      {"link fails", FsOp::kLink, "YES", ""},
      {"sync fails", FsOp::kSync, "NO", ""},  // the group's and the listing's own
  };
  for (const auto& c : cases) {
    AreaFixture f;
    f.run.settings.baks = c.baks;
    Prepare(f);
    // A sync has to fail twice to stop the run: after the group's sync fails, the commit tries
    // each listing's own, and a success there would let it go on.
    f.t.fs.FailNth(c.op, 1, 5, c.op == FsOp::kSync ? 2 : 1);
    // The failure's code 5 comes out of a run-time error as 1005.
    EXPECT_EQ(f.t.Halts([&] {
      CloseListing(f.run, ScanKind::kMainBoard);
      CommitSetAside(f.run);
    }), 1005) << c.what;
    EXPECT_EQ(f.t.fs.Contents(AreaFixture::kListing), kOld) << c.what;
    // When the replace fails under BAKS YES the link is already made, so the old text stands under
    // both names. A link refused with 5 is not taken for missing link support, so no rename is
    // tried and no backup appears.
    EXPECT_EQ(f.t.fs.Contents("C:\\PCB\\DIR1.BAK"), c.backup) << c.what;
  }

  // A failed deletion of an earlier backup is ignored; the link then meets it.
  AreaFixture f;
  f.run.settings.baks = "YES";
  f.t.fs.AddFile("C:\\PCB\\DIR1.BAK", "older backup\r\n");
  Prepare(f);
  // Tied to the backup's path, so that deleting another file would still work.
  f.t.fs.FailFile(FsOp::kDelete, "C:\\PCB\\DIR1.BAK", 5);
  EXPECT_EQ(f.t.Halts([&] {
      CloseListing(f.run, ScanKind::kMainBoard);
      CommitSetAside(f.run);
    }), 1005);
  EXPECT_EQ(f.t.fs.Contents(AreaFixture::kListing), kOld);
  EXPECT_EQ(f.t.fs.Contents("C:\\PCB\\DIR1.BAK"), "older backup\r\n");
}

// A listing whose extension is BAK is its own backup name: it is not deleted as an
// earlier backup, the backup step fails, and old and new text both stay.
TEST(CloseListing, ListingNamedAsItsOwnBackupIsNeverDeleted) {
  // The lower-case spelling covers the comparison in MakeBackup, which upper-cases both names. It
  // raises the error before its delete, the call that would have removed the listing itself.
  for (const char* name : {"C:\\PCB\\DIR1.BAK", "C:\\PCB\\dir1.bak"}) {
    AreaFixture f;
    f.run.settings.baks = "YES";
    Prepare(f, name);
    EXPECT_EQ(f.t.Halts([&] {
      CloseListing(f.run, ScanKind::kMainBoard);
      CommitSetAside(f.run);
    }), 1005) << name;
    EXPECT_EQ(f.t.fs.Contents(name), kOld) << name;
    // The stop leaves the temporary file in place, so the new text is not lost with the run.
    EXPECT_EQ(f.t.fs.Contents(std::string(name) + ".$$$"), kNew) << name;
  }
}

}  // namespace
// What a node does between the last line read and the rewrite, and what the rewrite
// then makes of the listing. The handle opened on the listing before it stays open.
TEST(CloseListing, AppendedLinesAreKeptAndOtherChangesLeaveTheListing) {
  // Two lines but one entry: the second is a note that belongs to the first, which is why the
  // appended case counts 1 entry read.
  const std::string upload = CrLf({"UPLOAD.ZIP 9 01-01-80 just uploaded", "  a later note"});
  const struct {
    const char* what;
    // Run once the listing has been read and before it is closed, the time in which a node can
    // still change the file.
    std::function<void(test::FakeFileSystem&)> node;
    std::string listing;  // afterwards
    // Prepare reads its lines straight from the file, outside the count, so this holds just the
    // entries taken from lines appended later.
    int32_t entriesRead;
    std::string told;
    std::string fate;  // what became of the listing
  } cases[] = {
      {"appended",
       [&](test::FakeFileSystem& fs) {
         // The node works through a handle of its own, while the run's handle on the same file
         // stays open.
         DosHandle h = kNoHandle;
         int64_t end = 0;
         size_t written = 0;
         fs.Open(AreaFixture::kListing, 2, h);
         fs.Seek(h, 0, 2, end);
         fs.Write(h, upload.data(), upload.size(), written);
         fs.Close(h);
       },
       kNew + upload, 1, "step rewriting: C:\\PCB\\DIR1.$$$", "rewritten"},
      {"cut short",
       [](test::FakeFileSystem& fs) {
         // Cuts the file at offset 4, so the listing is shorter than what was read and the four
         // bytes left are all that may remain.
         DosHandle h = kNoHandle;
         int64_t at = 0;
         fs.Open(AreaFixture::kListing, 2, h);
         fs.Seek(h, 4, 0, at);
         fs.SetLengthHere(h);
         fs.Close(h);
       },
       kOld.substr(0, 4), 0,
       "notice listing left: Listing changed during the run, left as it was: C:\\PCB\\DIR1",
       "left, changed"},
      {"replaced", [](test::FakeFileSystem& fs) { fs.AddFile(AreaFixture::kListing, "OTHER\r\n"); },
       "OTHER\r\n", 0,
       "notice listing left: Listing changed during the run, left as it was: C:\\PCB\\DIR1",
       "left, changed"},
      {"locked since it was read",
       [](test::FakeFileSystem& fs) { fs.lockedByOthers.insert(AreaFixture::kListing); }, kOld, 0,
       "notice listing left: Listing in use, left as it was: C:\\PCB\\DIR1", "left, in use"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AreaFixture f;
    Prepare(f);
    c.node(f.t.fs);
    CloseListing(f.run, ScanKind::kMainBoard);
    CommitSetAside(f.run);
    EXPECT_EQ(f.t.fs.Contents(AreaFixture::kListing), c.listing);
    // Holds for a listing that is left as well: its copy must go although it never took the
    // listing's name.
    EXPECT_FALSE(f.t.fs.Exists(AreaFixture::kTemp));
    EXPECT_EQ(f.t.fs.OpenHandles(), 0);
    EXPECT_EQ(f.run.counters.entriesRead, c.entriesRead);
    EXPECT_EQ(f.run.counters.pendingChanges, 0);
    const std::vector<std::string>& events = f.t.recorded.events;
    const auto closed = std::find(events.begin(), events.end(), "closed main, set aside");
    const auto told = std::find(events.begin(), events.end(), c.told);
    ASSERT_NE(told, events.end());
    // A listing left is told when its group is committed, after its closing window.
    if (c.told.starts_with("notice")) {
      // For the appended case the line told is a step, which comes before the closed event, so
      // order is checked for notices alone. Were the closed event missing, closed would be the end
      // of the list and this would fail.
      EXPECT_GT(told, closed);
    }
    // Comparing the whole list also shows that the fate is told once.
    EXPECT_EQ(f.t.recorded.Lines("listing finished"),
              std::vector<std::string>{"listing finished C:\\PCB\\DIR1: " + c.fate});
  }
}

}  // namespace vnt
