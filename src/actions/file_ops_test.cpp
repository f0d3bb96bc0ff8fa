#include "actions/file_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "support/area_fixture.h"
#include "support/listing_fixture.h"

namespace vnt::test {
namespace {

TEST(JoinPath, PutsABackslashOnlyWhereNeeded) {
  const struct {
    const char* directory;
    const char* joined;
  } cases[] = {
      {"D:\\OFFLINE\\", "D:\\OFFLINE\\GAME.ZIP"},
      {"D:\\OFFLINE", "D:\\OFFLINE\\GAME.ZIP"},
      {"D:", "D:GAME.ZIP"},
      {"/srv/bbs/offline/", "/srv/bbs/offline/GAME.ZIP"},
      {"", "GAME.ZIP"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.directory, "GAME.ZIP"), c.joined) << c.directory;
}

TEST(SafeFileName, RefusesNamesThatLeaveTheirDirectoryOrMatchOthers) {
  const struct {
    const char* name;
    bool safe;
  } cases[] = {
      {"GAME.ZIP", true}, {"FIXT&D.LBR", true}, {"..", false},        {".", false},
      {"..\\X", false},   {"A/B", false},       {"C:AUTOEXEC.B", false}, {"...", true},
      {"***", false},     {"GAME?.ZIP", false}, {"GAME.ZIP\t", false}, {"A\x01B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSafeFileName(c.name), c.safe) << c.name;
}

const std::string kGame = "GAME.ZIP         1025  01-02-90  A game";
const std::string kGameMoved = "GAME.ZIP         1025  OFF-LINE  A game";
const char* kSource = "C:\\DL1\\GAME.ZIP";
const char* kTarget = "C:\\OFFLINE\\GAME.ZIP";
const char* kTemporaryCopy = "C:\\OFFLINE\\.GAME.ZIP.vnt";
const char* kOtherOffline = "Another file of that name is off-line, kept : GAME.ZIP";
const char* kChanged = "Changed during its move, kept : GAME.ZIP";

std::string Bytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

// The switch that selects the action.
void SwitchFor(vnt::Run& run, Action action) {
  run.options.move = action == MoveEntry;
  run.options.remove = action == RemoveEntry;
  run.options.trunc = action == TruncateEntry;
}

// Runs an action on a one-entry listing, kGame unless told; gives the exit code the
// run stopped with (as TestRun::Halts), or -1.
int ActOnGame(ListingFixture& f, Action action, const std::string& line = kGame) {
  return f.Halts([&] { f.Act(action, line + "\r\n"); });
}

// The notice of a file left as it stands.
std::string Kept(const std::string& line) { return "notice file kept: " + line; }

bool Logged(const FakeFileSystem& fs, const std::string& entry) {
  return std::find(fs.log.begin(), fs.log.end(), entry) != fs.log.end();
}

// The deeds on GAME.ZIP alone, with no listing open: the fake disk, the effects and the
// recorded progress of a run whose one area is SetUpAreaOne's.
class DeedsOnGame : public TestRun {
 public:
  DeedsOnGame() { SetUpAreaOne(*this); }
  /// Looks at the file and, found there, cuts it under /TRUNC or else retires it; gives the
  /// exit code the run stopped with (as TestRun::Halts), or -1.
  int Deed() {
    return Halts([&] {
      FileLook look = LookAtListedFile(deeds, "GAME.ZIP", kSource);
      if (look.state != ListedFile::kThere) return;
      if (run.options.trunc) {
        TruncateFile(deeds, kSource, look);
      } else {
        RetireFile(deeds, "GAME.ZIP", kSource, look);
      }
    });
  }
  ListedFileDeeds deeds{fs,          files,
                        run.effects, run.progress,
                        run.options, run.settings.offlineDir,
                        run.tally};
};

class FileOpsTest : public ::testing::Test {
 protected:
  FileOpsTest() {
    stamp.time = (9 << 11) | (5 << 5) | 1;
    stamp.date = (10 << 9) | (1 << 5) | 2;
    stamp.hostNs = 631'264'503'123'456'789;
  }
  bool Told(const std::string& notice) {
    const std::vector<std::string> notices = f.recorded.Lines("notice");
    return std::find(notices.begin(), notices.end(), notice) != notices.end();
  }
  ListingFixture f;
  DosFileTime stamp;
};

// The copy keeps the source's bytes, stamp, rights, owner and group, all given through
// its own handle: the target is never opened by its name.
TEST_F(FileOpsTest, MoveCopiesBytesStampRightsAndOwnerThenDeletesTheSource) {
  for (bool kernelCopy : {true, false}) {
    for (size_t size : {size_t{0}, size_t{1024}, size_t{1025}, size_t{3} << 20}) {
      SCOPED_TRACE(testing::Message() << size << (kernelCopy ? " kernel copy" : " buffered"));
      ListingFixture g;
      g.run.options.move = true;
      g.fs.copyRangeSupported = kernelCopy;
      g.fs.AddFile(kSource, Bytes(size), stamp);
      g.fs.SetOwnership(kSource, 0600, 1234, 5678);
      const ActionOutcome out = g.Act(MoveEntry, kGame + "\r\n");
      EXPECT_EQ(out.temp, kGameMoved + "\r\n");
      EXPECT_FALSE(g.fs.Exists(kSource));
      EXPECT_EQ(g.fs.Contents(kTarget), Bytes(size));
      EXPECT_EQ(g.fs.TimeOf(kTarget).hostNs, stamp.hostNs);
      EXPECT_EQ(g.fs.TimeOf(kTarget).date, stamp.date);
      const FileIdentity copy = g.fs.IdentityOfName(kTarget);
      EXPECT_EQ(copy.mode, 0600u);
      EXPECT_EQ(copy.owner, 1234u);
      EXPECT_EQ(copy.group, 5678u);
      EXPECT_FALSE(Logged(g.fs, std::string("open ") + kTarget));
      EXPECT_EQ(g.run.tally.filesMoved, 1);
      EXPECT_EQ(g.recorded.events,
                (std::vector<std::string>{"deed moved GAME.ZIP #1", "done moved GAME.ZIP: done, " +
                                                                      std::to_string(size) +
                                                                      " bytes"}));
    }
  }
}

// Only root may give a file away: a refused owner leaves the copy the run's own.
TEST_F(FileOpsTest, OwnerThatMayNotBeGivenIsLeftAndTheMoveGoesOn) {
  DeedsOnGame d;
  d.run.options.move = true;
  d.fs.AddFile(kSource, "data", stamp);
  d.fs.SetOwnership(kSource, 0640, 1234, 5678);
  d.fs.FailNth(FsOp::kOwner, d.fs.Calls(FsOp::kOwner) + 2, 5);  // the rights come first
  EXPECT_EQ(d.Deed(), -1);
  EXPECT_FALSE(d.fs.Exists(kSource));
  EXPECT_EQ(d.fs.Contents(kTarget), "data");
  EXPECT_EQ(d.fs.IdentityOfName(kTarget).mode, 0640u);
}

// On one file system the file takes its new name, keeps its bytes and stamp, and both
// directories are synced; on another file system it is copied.
TEST_F(FileOpsTest, MoveOnOneFileSystemRenamesAndSyncsBothDirectories) {
  for (bool oneFileSystem : {true, false}) {
    SCOPED_TRACE(oneFileSystem ? "one file system" : "two file systems");
    ListingFixture g;
    g.run.options.move = true;
    g.fs.oneFileSystem = oneFileSystem;
    g.fs.AddFile(kSource, "data", stamp);
    g.fs.log.clear();
    EXPECT_EQ(ActOnGame(g, MoveEntry), -1);
    EXPECT_FALSE(g.fs.Exists(kSource));
    EXPECT_EQ(g.fs.Contents(kTarget), "data");
    EXPECT_EQ(g.fs.TimeOf(kTarget).hostNs, stamp.hostNs);
    // A copy is made under a temporary name of the run's own beside its target.
    EXPECT_EQ(Logged(g.fs, std::string("createnew ") + kTemporaryCopy), !oneFileSystem);
    EXPECT_TRUE(Logged(g.fs, std::string("syncdir ") + kTarget));
    EXPECT_EQ(Logged(g.fs, std::string("syncdir ") + kSource), oneFileSystem);
  }
  // A directory that cannot be synced after the rename ends the run.
  ListingFixture g;
  g.run.options.move = true;
  g.fs.oneFileSystem = true;
  g.fs.AddFile(kSource, "data");
  g.fs.FailFile(FsOp::kSyncDir, kSource, 162);
  EXPECT_EQ(ActOnGame(g, MoveEntry), 1162);
}

// The off-line directory is joined with a backslash where it has none; the download
// directory itself, in any spelling, leaves the file where it is.
TEST_F(FileOpsTest, OfflineDirectoryWithoutBackslashOrTheFilesOwnDirectory) {
  const struct {
    const char* offlineDir;
    const char* holder;  // where the file's bytes are after
  } cases[] = {{"C:\\OFFLINE", kTarget}, {"c:\\dl1\\", kSource}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offlineDir);
    DeedsOnGame d;
    d.run.options.move = true;
    d.run.settings.offlineDir = c.offlineDir;
    d.fs.AddFile(kSource, "data");
    EXPECT_EQ(d.Deed(), -1);
    EXPECT_EQ(d.fs.Contents(c.holder), "data");
  }
}

TEST_F(FileOpsTest, MoveWhoseSourceCannotBeDeletedGoesOn) {
  f.run.options.move = true;
  f.fs.AddFile(kSource, "data");
  f.fs.FailFile(FsOp::kDelete, kSource, 5);
  EXPECT_EQ(ActOnGame(f, MoveEntry), -1);
  EXPECT_TRUE(Told(Kept("Could not delete file : C:\\DL1\\GAME.ZIP")));
  // The copy is made; the file stays under its old name all the same.
  EXPECT_EQ(f.recorded.events.back(), "done moved GAME.ZIP: file left, 0 bytes");
  EXPECT_EQ(f.fs.Contents(kSource), "data");
  EXPECT_EQ(f.fs.Contents(kTarget), "data");
}

TEST_F(FileOpsTest, FailedCopyLeavesTheSourceAndNoPartialTarget) {
  const struct {
    const char* label;
    FsOp op;
    const char* file;
    int code;
    bool kernelCopy;
  } cases[] = {
      {"disk full in the kernel copy", FsOp::kCopy, kSource, 101, true},
      {"disk full", FsOp::kWrite, kTemporaryCopy, 101, false},
      {"read error", FsOp::kRead, kSource, 162, false},
      {"sync", FsOp::kSync, kTemporaryCopy, 162, true},
      {"copy cannot be created", FsOp::kCreateNew, kTemporaryCopy, 162, true},
      {"rights cannot be given", FsOp::kOwner, kTemporaryCopy, 162, true},
      {"copy cannot take its name", FsOp::kRename, kTemporaryCopy, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DeedsOnGame d;
    d.run.options.move = true;
    d.fs.copyRangeSupported = c.kernelCopy;
    d.fs.AddFile(kSource, Bytes(300000));
    d.fs.FailFile(c.op, c.file, c.code);
    EXPECT_EQ(d.Deed(), 1000 + c.code);
    EXPECT_EQ(d.fs.Contents(kSource), Bytes(300000));
    EXPECT_FALSE(d.fs.Exists(kTarget));
    EXPECT_FALSE(d.fs.Exists(kTemporaryCopy));
    EXPECT_EQ(d.fs.OpenHandles(), 0);
  }
}

// Once the copy has its name it may be the only copy there is: a failure after that
// ends the run with both the copy and the source kept.
TEST_F(FileOpsTest, FailureOnceTheCopyIsNamedKeepsTheCopyAndTheSource) {
  DeedsOnGame d;
  d.run.options.move = true;
  d.fs.AddFile(kSource, Bytes(1000));
  d.fs.FailFile(FsOp::kSyncDir, kTarget, 162);
  EXPECT_EQ(d.Deed(), 1162);
  EXPECT_EQ(d.fs.Contents(kTarget), Bytes(1000));
  EXPECT_EQ(d.fs.Contents(kSource), Bytes(1000));
  EXPECT_FALSE(d.fs.Exists(kTemporaryCopy));
}

// The copy's temporary name is one no listing holds, and a file found under it is not
// the run's to delete: the next name is taken instead. A listed file whose name ends
// in ".$$$" is moved as any other.
TEST_F(FileOpsTest, TemporaryNameThatIsTakenIsLeftAndAnotherIsUsed) {
  DeedsOnGame d;
  d.run.options.move = true;
  d.fs.AddFile(kSource, "data");
  d.fs.AddFile(kTemporaryCopy, "not the run's");
  d.fs.AddFile("C:\\OFFLINE\\GAME.ZIP.$$$", "moved before");
  EXPECT_EQ(d.Deed(), -1);
  EXPECT_EQ(d.fs.Contents(kTarget), "data");
  EXPECT_FALSE(d.fs.Exists(kSource));
  EXPECT_EQ(d.fs.Contents(kTemporaryCopy), "not the run's");
  EXPECT_EQ(d.fs.Contents("C:\\OFFLINE\\GAME.ZIP.$$$"), "moved before");
  EXPECT_TRUE(Logged(d.fs, "createnew C:\\OFFLINE\\.GAME.ZIP.1.vnt"));
  EXPECT_FALSE(d.fs.Exists("C:\\OFFLINE\\.GAME.ZIP.1.vnt"));
  EXPECT_EQ(d.fs.Calls(FsOp::kDelete), 1);  // the source
}

// A file of that name off-line already is never replaced. Only a copy of the source,
// byte for byte (a run stopped before the source was deleted), lets the move end.
TEST_F(FileOpsTest, FileOfThatNameOfflineIsNeverReplaced) {
  const struct {
    const char* what;
    void (*make)(FakeFileSystem& fs);
    bool moved;
  } cases[] = {
      {"an older file", [](FakeFileSystem& fs) { fs.AddFile(kTarget, "an older file"); }, false},
      {"a file of the same size", [](FakeFileSystem& fs) { fs.AddFile(kTarget, "DATA"); }, false},
      {"a copy of the source", [](FakeFileSystem& fs) { fs.AddFile(kTarget, "data"); }, true},
      {"a directory", [](FakeFileSystem& fs) { fs.AddDirectory(kTarget); }, false},
      {"a link", [](FakeFileSystem& fs) { fs.AddOtherKind(kTarget, FileKind::kLink); }, false},
  };
  for (const auto& c : cases) {
    for (bool oneFileSystem : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (oneFileSystem ? ", one file system" : ""));
      ListingFixture g;
      g.run.options.move = true;
      g.fs.oneFileSystem = oneFileSystem;
      g.fs.AddFile(kSource, "data");
      c.make(g.fs);
      const std::string before = g.fs.Contents(kTarget);
      const ActionOutcome out = g.Act(MoveEntry, kGame + "\r\n");
      EXPECT_EQ(g.fs.Contents(kTarget), before);
      EXPECT_EQ(g.fs.Calls(FsOp::kCreateNew), 1);  // the listing's new text alone
      EXPECT_EQ(g.fs.Calls(FsOp::kRename), 0);
      if (c.moved) {
        EXPECT_EQ(out.temp, kGameMoved + "\r\n");
        EXPECT_FALSE(g.fs.Exists(kSource));
        EXPECT_EQ(g.run.tally.filesMoved, 1);
      } else {
        EXPECT_EQ(out.temp, kGame + "\r\n");
        EXPECT_EQ(g.recorded.Lines("notice"), std::vector<std::string>{Kept(kOtherOffline)});
        EXPECT_EQ(g.fs.Contents(kSource), "data");
        EXPECT_EQ(g.fs.Calls(FsOp::kDelete), 0);
        EXPECT_EQ(g.run.counters.pendingChanges, 0);
      }
    }
  }
}

// What other programs do to the file or the off-line name while the move is under way:
// a move that can no longer end well keeps the entry and loses no file.
TEST_F(FileOpsTest, ChangesDuringTheMoveKeepTheEntryAndEveryFile) {
  struct Case {
    const char* what;
    bool oneFileSystem;
    const char* when;  // the call before which the change is made
    void (*change)(FakeFileSystem& fs);
    const char* line;  // the kept line; nullptr: the move ends as usual
    const char* source;  // what the source holds after, nullptr: gone
    const char* target;  // what the off-line name holds after, nullptr: nothing
  };
  const Case cases[] = {
      {"a new upload under the name once the copy is named", false, "syncdir C:\\OFFLINE\\GAME.ZIP",
       [](FakeFileSystem& fs) { fs.AddFile(kSource, "a new upload"); },
       kChanged, "a new upload", "data"},
      {"a write to the file while it is copied", false, "sync C:\\OFFLINE\\.GAME.ZIP.vnt",
       [](FakeFileSystem& fs) { fs.Append(kSource, " and more"); },
       kChanged, "data and more", nullptr},
      {"another file takes the name during the copy", false,
       "createnew C:\\OFFLINE\\.GAME.ZIP.vnt",
       [](FakeFileSystem& fs) { fs.AddFile(kTarget, "someone else's"); },
       kOtherOffline, "data", "someone else's"},
      {"a copy of the file takes the name during the copy", false,
       "createnew C:\\OFFLINE\\.GAME.ZIP.vnt",
       [](FakeFileSystem& fs) { fs.AddFile(kTarget, "data"); }, nullptr, nullptr, "data"},
      {"another file takes the name before the rename", true,
       "rename C:\\DL1\\GAME.ZIP C:\\OFFLINE\\GAME.ZIP",
       [](FakeFileSystem& fs) { fs.AddFile(kTarget, "someone else's"); },
       kOtherOffline, "data", "someone else's"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingFixture g;
    g.run.options.move = true;
    g.fs.oneFileSystem = c.oneFileSystem;
    g.fs.AddFile(kSource, "data");
    g.fs.onCall = [&](const std::string& entry) {
      if (entry == c.when) c.change(g.fs);
    };
    const ActionOutcome out = g.Act(MoveEntry, kGame + "\r\n");
    g.fs.onCall = nullptr;
    EXPECT_EQ(out.temp, (c.line != nullptr ? kGame : kGameMoved) + "\r\n");
    EXPECT_EQ(g.recorded.Lines("notice"),
              c.line != nullptr ? std::vector<std::string>{Kept(c.line)} : std::vector<std::string>{});
    EXPECT_EQ(g.recorded.events.back(), c.line != nullptr ? "done moved GAME.ZIP: kept, 0 bytes"
                                                          : "done moved GAME.ZIP: done, 4 bytes");
    EXPECT_EQ(g.run.counters.pendingChanges, c.line != nullptr ? 0 : 1);
    EXPECT_EQ(g.fs.Exists(kSource), c.source != nullptr);
    EXPECT_EQ(g.fs.Contents(kSource), c.source != nullptr ? c.source : "");
    EXPECT_EQ(g.fs.Exists(kTarget), c.target != nullptr);
    EXPECT_EQ(g.fs.Contents(kTarget), c.target != nullptr ? c.target : "");
    EXPECT_FALSE(g.fs.Exists(kTemporaryCopy));
  }
}

TEST_F(FileOpsTest, ShortWriteOfTheCopyIsCaught) {
  DeedsOnGame d;
  d.run.options.move = true;
  d.fs.copyRangeSupported = false;
  d.fs.AddFile(kSource, Bytes(300000));
  d.fs.ShortWriteNth(d.fs.Calls(FsOp::kWrite) + 1, 10);
  EXPECT_EQ(d.Deed(), 1101);
  EXPECT_EQ(d.fs.Contents(kSource), Bytes(300000));
  EXPECT_FALSE(d.fs.Exists(kTarget));
}

TEST_F(FileOpsTest, MissingOfflineDirectoryEndsTheRunAtTheFirstMove) {
  DeedsOnGame d;
  d.run.options.move = true;
  d.run.settings.offlineDir = "C:\\NOWHERE\\";
  d.fs.AddFile(kSource, "data");
  EXPECT_EQ(d.Deed(), 1003);
  EXPECT_EQ(d.fs.Contents(kSource), "data");
}

TEST_F(FileOpsTest, StampThatCannotBeReadIsReportedAndTheMoveGoesOn) {
  DeedsOnGame d;
  d.run.options.move = true;
  d.fs.AddFile(kSource, "data");
  d.fs.FailFile(FsOp::kTimes, kSource, 5);
  EXPECT_EQ(d.Deed(), -1);
  EXPECT_EQ(d.recorded.Lines("notice"),
            std::vector<std::string>{"notice failed call:  DOS error [ACCESS DENIED] on file "
                                     "[C:\\DL1\\GAME.ZIP] during [TIMES] (at C:\\DL1\\GAME.ZIP)"});
  EXPECT_EQ(d.fs.Contents(kTarget), "data");
  EXPECT_FALSE(d.fs.Exists(kSource));
}

TEST_F(FileOpsTest, RemoveDeletesAndAFailedDeleteEndsTheRun) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the delete fails" : "the delete succeeds");
    DeedsOnGame d;
    d.run.options.remove = true;
    d.fs.AddFile(kSource, "data");
    if (fails) d.fs.FailFile(FsOp::kDelete, kSource, 5);
    EXPECT_EQ(d.Deed(), fails ? 1005 : -1);
    EXPECT_EQ(d.fs.Exists(kSource), fails);
    EXPECT_EQ(d.run.tally.filesRemoved, fails ? 0 : 1);
    EXPECT_EQ(d.run.tally.bytesFreed, fails ? 0 : 4);
  }
}

// The file is opened once, for reading and writing; its locks are asked through that
// handle and it is cut through it.
TEST_F(FileOpsTest, TruncateCutsToZeroAndAFailedOpenIs103) {
  DeedsOnGame d;
  d.run.options.trunc = true;
  d.fs.AddFile(kSource, Bytes(1000));
  d.fs.log.clear();
  EXPECT_EQ(d.Deed(), -1);
  EXPECT_TRUE(d.fs.Exists(kSource));
  EXPECT_EQ(d.fs.Contents(kSource), "");
  EXPECT_EQ(d.fs.log, (std::vector<std::string>{
                          std::string("identify ") + kSource, std::string("open ") + kSource,
                          std::string("locked ") + kSource, std::string("setlength ") + kSource,
                          std::string("close ") + kSource}));
  EXPECT_EQ(d.run.tally.filesTruncated, 1);
  EXPECT_EQ(d.run.tally.bytesFreed, 1000);

  DeedsOnGame g;
  g.run.options.trunc = true;
  g.fs.AddFile(kSource, Bytes(1000));
  g.fs.FailFile(FsOp::kOpen, kSource, 5);
  EXPECT_EQ(g.Deed(), 1103);
  EXPECT_EQ(g.fs.Contents(kSource), Bytes(1000));
}

// Cut, a file with a second name would be emptied under that name too, wherever it is.
TEST_F(FileOpsTest, TruncateLeavesAFileWithOtherNames) {
  f.run.options.trunc = true;
  f.fs.AddFile(kSource, Bytes(1000));
  f.fs.AddDirectory("C:\\ELSEWHERE");
  ASSERT_EQ(f.fs.Link(kSource, "C:\\ELSEWHERE\\KEEP.ZIP"), 0);
  const ActionOutcome out = f.Act(TruncateEntry, kGame + "\r\n");
  EXPECT_EQ(out.temp, kGame + "\r\n");
  // The entry is left before its deed starts.
  EXPECT_EQ(f.recorded.events, std::vector<std::string>{Kept("Has other names, kept : GAME.ZIP")});
  EXPECT_EQ(f.fs.Contents(kSource), Bytes(1000));
  EXPECT_EQ(f.fs.Calls(FsOp::kSetLength), 0);
  EXPECT_EQ(f.run.counters.pendingChanges, 0);
  EXPECT_EQ(f.fs.OpenHandles(), 0);
}

TEST_F(FileOpsTest, MissingFileIsLeftAloneWithoutAWord) {
  for (auto action : {MoveEntry, RemoveEntry, TruncateEntry}) {
    ListingFixture g;
    SwitchFor(g.run, action);
    EXPECT_EQ(ActOnGame(g, action), -1);
    ASSERT_EQ(g.recorded.events.size(), 2u);  // the deed's start and end only
    EXPECT_TRUE(g.recorded.events.back().ends_with(" GAME.ZIP: no file, 0 bytes"))
        << g.recorded.events.back();
    EXPECT_FALSE(g.fs.Exists(kTarget));
  }
}

// A file that cannot be looked at is not taken for missing: its entry stays as it is.
TEST_F(FileOpsTest, FailedExistenceTestKeepsTheEntryAndTheFile) {
  for (auto action : {MoveEntry, RemoveEntry, TruncateEntry}) {
    ListingFixture g;
    SwitchFor(g.run, action);
    g.fs.AddFile(kSource, "data");
    g.fs.FailFile(FsOp::kIdentify, kSource, 162);
    const ActionOutcome out = g.Act(action, kGame + "\r\n");
    EXPECT_EQ(out.temp, kGame + "\r\n");
    EXPECT_EQ(g.recorded.events,
              (std::vector<std::string>{
                  "notice failed call:  DOS error [162] on file [C:\\DL1\\GAME.ZIP] during [OPEN] "
                  "(at C:\\DL1\\GAME.ZIP)",
                  Kept("Existence test failed, kept : GAME.ZIP")}));
    EXPECT_EQ(g.fs.Contents(kSource), "data");
    EXPECT_FALSE(g.fs.Exists(kTarget));
    EXPECT_EQ(g.run.counters.pendingChanges, 0);
  }
}

TEST_F(FileOpsTest, NoRegularFileAndTheFileItselfAsItsCopyKeepTheirEntries) {
  struct Case {
    const char* what;
    Action action;
    void (*make)(FakeFileSystem& fs);
    const char* line;
  };
  const Case cases[] = {
      {"a link under /REMOVE", RemoveEntry,
       [](FakeFileSystem& fs) { fs.AddOtherKind(kSource, FileKind::kLink); },
       "Not a regular file, kept : GAME.ZIP"},
      {"a device under /TRUNC", TruncateEntry,
       [](FakeFileSystem& fs) { fs.AddOtherKind(kSource, FileKind::kOther); },
       "Not a regular file, kept : GAME.ZIP"},
      {"a directory under /MOVE", MoveEntry,
       [](FakeFileSystem& fs) { fs.AddDirectory(kSource); },
       "Not a regular file, kept : GAME.ZIP"},
      {"the off-line copy is a second name of the file", MoveEntry,
       [](FakeFileSystem& fs) {
         fs.AddFile(kSource, "data");
         fs.Link(kSource, kTarget);
       },
       "Same file as its off-line copy, kept : GAME.ZIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListingFixture g;
    SwitchFor(g.run, c.action);
    g.fs.AddDirectory("C:\\OFFLINE");
    c.make(g.fs);
    const ActionOutcome out = g.Act(c.action, kGame + "\r\n");
    EXPECT_EQ(out.temp, kGame + "\r\n");
    EXPECT_EQ(g.recorded.events, std::vector<std::string>{Kept(c.line)});
    // Nothing is deleted, copied or cut.
    EXPECT_EQ(g.fs.Calls(FsOp::kDelete), 0);
    EXPECT_EQ(g.fs.Calls(FsOp::kCreateNew), 1);  // the listing's new text alone
    EXPECT_EQ(g.fs.Calls(FsOp::kSetLength), 0);
    EXPECT_EQ(g.run.counters.pendingChanges, 0);
  }
}

TEST_F(FileOpsTest, UnsafeNameTouchesNoFileButTheListingChanges) {
  const std::string line = "A\\..\\..\\X      1025  01-02-90  Climbs out of C:\\DL1";
  for (auto action : {MoveEntry, RemoveEntry, TruncateEntry}) {
    ListingFixture g;
    SwitchFor(g.run, action);
    g.fs.AddFile("C:\\X", "keep me");
    EXPECT_EQ(ActOnGame(g, action, line), -1);
    EXPECT_EQ(g.recorded.Lines("notice"),
              std::vector<std::string>{Kept("Unsafe file name skipped : A\\..\\..\\X")});
    // Not a missing file: the file, if any, is left where it is.
    EXPECT_TRUE(g.recorded.events.back().ends_with(": file left, 0 bytes")) << g.recorded.events.back();
    EXPECT_EQ(g.fs.Contents("C:\\X"), "keep me");
    EXPECT_EQ(g.run.counters.pendingChanges, 1);
  }
}

}  // namespace
}  // namespace vnt::test
