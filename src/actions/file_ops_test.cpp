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
const char* kSource = "C:\\DL1\\GAME.ZIP";
const char* kTarget = "C:\\OFFLINE\\GAME.ZIP";
const char* kTemporaryCopy = "C:\\OFFLINE\\GAME.ZIP.$$$";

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

class FileOpsTest : public ::testing::Test {
 protected:
  FileOpsTest() {
    stamp.time = (9 << 11) | (5 << 5) | 1;
    stamp.date = (10 << 9) | (1 << 5) | 2;
    stamp.hostNs = 631'264'503'123'456'789;
  }
  bool ConsoleShows(const std::string& text) {
    for (const std::string& line : f.display.lines) {
      if (line == text) return true;
    }
    return false;
  }
  ListingFixture f;
  DosFileTime stamp;
};

TEST_F(FileOpsTest, MoveCopiesBytesAndStampThenDeletesTheSource) {
  for (bool kernelCopy : {true, false}) {
    for (size_t size : {size_t{0}, size_t{1024}, size_t{1025}, size_t{3} << 20}) {
      SCOPED_TRACE(testing::Message() << size << (kernelCopy ? " kernel copy" : " buffered"));
      ListingFixture g;
      g.run.options.move = true;
      g.fs.copyRangeSupported = kernelCopy;
      g.fs.AddFile(kSource, Bytes(size), stamp);
      g.fs.AddFile(kTarget, "an older copy");
      EXPECT_EQ(ActOnGame(g, MoveEntry), -1);
      EXPECT_FALSE(g.fs.Exists(kSource));
      EXPECT_EQ(g.fs.Contents(kTarget), Bytes(size));
      EXPECT_EQ(g.fs.TimeOf(kTarget).hostNs, stamp.hostNs);
      EXPECT_EQ(g.fs.TimeOf(kTarget).date, stamp.date);
    }
  }
}

// On one file system the file takes its new name, keeps its bytes and stamp, and both
// directories are synced; a taken name, or another file system, has it copied.
TEST_F(FileOpsTest, MoveOnOneFileSystemRenamesAndSyncsBothDirectories) {
  const struct {
    const char* what;
    bool oneFileSystem;
    bool targetTaken;
    bool renamed;
  } cases[] = {
      {"one file system", true, false, true},
      {"one file system, the name taken", true, true, false},
      {"two file systems", false, false, false},
  };
  for (const auto& c : cases) {
    ListingFixture g;
    g.run.options.move = true;
    g.fs.oneFileSystem = c.oneFileSystem;
    g.fs.AddFile(kSource, "data", stamp);
    if (c.targetTaken) g.fs.AddFile(kTarget, "an older copy");
    g.fs.log.clear();
    EXPECT_EQ(ActOnGame(g, MoveEntry), -1) << c.what;
    EXPECT_FALSE(g.fs.Exists(kSource)) << c.what;
    EXPECT_EQ(g.fs.Contents(kTarget), "data") << c.what;
    EXPECT_EQ(g.fs.TimeOf(kTarget).hostNs, stamp.hostNs) << c.what;
    const auto logged = [&](const std::string& entry) {
      return std::find(g.fs.log.begin(), g.fs.log.end(), entry) != g.fs.log.end();
    };
    // A copy is made under a temporary name beside its target.
    EXPECT_EQ(logged(std::string("createnew ") + kTarget + ".$$$"), !c.renamed) << c.what;
    if (c.renamed) {
      EXPECT_TRUE(logged(std::string("syncdir ") + kTarget)) << c.what;
      EXPECT_TRUE(logged(std::string("syncdir ") + kSource)) << c.what;
    }
  }
  // A directory that cannot be synced after the rename ends the run.
  ListingFixture g;
  g.run.options.move = true;
  g.fs.oneFileSystem = true;
  g.fs.AddFile(kSource, "data");
  g.fs.FailFile(FsOp::kSyncDir, kSource, 162);
  EXPECT_EQ(ActOnGame(g, MoveEntry), 1162);
}

TEST_F(FileOpsTest, MoveWithoutTrailingBackslashJoinsWithOne) {
  f.run.options.move = true;
  f.run.settings.offlineDir = "C:\\OFFLINE";
  f.fs.AddFile(kSource, "data");
  EXPECT_EQ(ActOnGame(f, MoveEntry), -1);
  EXPECT_EQ(f.fs.Contents(kTarget), "data");
}

TEST_F(FileOpsTest, MoveIntoItsOwnDirectoryLeavesTheFile) {
  f.run.options.move = true;
  f.run.settings.offlineDir = "c:\\dl1\\";
  f.fs.AddFile(kSource, "data");
  EXPECT_EQ(ActOnGame(f, MoveEntry), -1);
  EXPECT_EQ(f.fs.Contents(kSource), "data");
}

TEST_F(FileOpsTest, MoveWhoseSourceCannotBeDeletedGoesOn) {
  f.run.options.move = true;
  f.fs.AddFile(kSource, "data");
  f.fs.FailFile(FsOp::kDelete, kSource, 5);
  EXPECT_EQ(ActOnGame(f, MoveEntry), -1);
  EXPECT_TRUE(ConsoleShows("Could not delete file : C:\\DL1\\GAME.ZIP"));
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
      {"copy cannot be created", FsOp::kCreateNew, kTemporaryCopy, 5, true},
      {"copy cannot take its name", FsOp::kReplace, kTemporaryCopy, 5, true},
      {"off-line directory cannot be synced", FsOp::kSyncDir, kTarget, 162, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ListingFixture g;
    g.run.options.move = true;
    g.fs.copyRangeSupported = c.kernelCopy;
    g.fs.AddFile(kSource, Bytes(300000));
    g.fs.FailFile(c.op, c.file, c.code);
    EXPECT_EQ(ActOnGame(g, MoveEntry), 1000 + c.code);
    EXPECT_EQ(g.fs.Contents(kSource), Bytes(300000));
    EXPECT_FALSE(g.fs.Exists(kTarget));
    EXPECT_FALSE(g.fs.Exists(kTemporaryCopy));
    EXPECT_EQ(g.fs.OpenHandles(), 2);  // the listing and its temporary file
  }
}

TEST_F(FileOpsTest, FailedCopyKeepsAnOlderCopyInTheOfflineDirectory) {
  f.run.options.move = true;
  f.fs.AddFile(kSource, Bytes(1000));
  f.fs.AddFile(kTarget, "an older copy");
  f.fs.FailFile(FsOp::kCopy, kSource, 101);
  EXPECT_EQ(ActOnGame(f, MoveEntry), 1101);
  EXPECT_EQ(f.fs.Contents(kTarget), "an older copy");
  EXPECT_EQ(f.fs.Contents(kSource), Bytes(1000));
  EXPECT_FALSE(f.fs.Exists(kTemporaryCopy));
}

TEST_F(FileOpsTest, ShortWriteOfTheCopyIsCaught) {
  f.run.options.move = true;
  f.fs.copyRangeSupported = false;
  f.fs.AddFile(kSource, Bytes(300000));
  f.fs.ShortWriteNth(f.fs.Calls(FsOp::kWrite) + 1, 10);
  EXPECT_EQ(ActOnGame(f, MoveEntry), 1101);
  EXPECT_EQ(f.fs.Contents(kSource), Bytes(300000));
  EXPECT_FALSE(f.fs.Exists(kTarget));
}

TEST_F(FileOpsTest, MissingOfflineDirectoryEndsTheRunAtTheFirstMove) {
  f.run.options.move = true;
  f.run.settings.offlineDir = "C:\\NOWHERE\\";
  f.fs.AddFile(kSource, "data");
  EXPECT_EQ(ActOnGame(f, MoveEntry), 1003);
  EXPECT_EQ(f.fs.Contents(kSource), "data");
}

TEST_F(FileOpsTest, StampThatCannotBeReadIsReportedAndTheMoveGoesOn) {
  f.run.options.move = true;
  f.fs.AddFile(kSource, "data");
  f.fs.FailFile(FsOp::kTimes, kSource, 5);
  EXPECT_EQ(ActOnGame(f, MoveEntry), -1);
  EXPECT_TRUE(ConsoleShows(" DOS error [ACCESS DENIED] on file [C:\\DL1\\GAME.ZIP] during [TIMES]"));
  EXPECT_EQ(f.fs.Contents(kTarget), "data");
  EXPECT_FALSE(f.fs.Exists(kSource));
}

TEST_F(FileOpsTest, RemoveDeletesAndAFailedDeleteEndsTheRun) {
  f.run.options.remove = true;
  f.fs.AddFile(kSource, "data");
  EXPECT_EQ(ActOnGame(f, RemoveEntry), -1);
  EXPECT_FALSE(f.fs.Exists(kSource));

  ListingFixture g;
  g.run.options.remove = true;
  g.fs.AddFile(kSource, "data");
  g.fs.FailFile(FsOp::kDelete, kSource, 5);
  EXPECT_EQ(ActOnGame(g, RemoveEntry), 1005);
  EXPECT_EQ(g.fs.Contents(kSource), "data");
}

TEST_F(FileOpsTest, TruncateCutsToZeroAndAFailedOpenIs103) {
  f.run.options.trunc = true;
  f.fs.AddFile(kSource, Bytes(1000));
  EXPECT_EQ(ActOnGame(f, TruncateEntry), -1);
  EXPECT_TRUE(f.fs.Exists(kSource));
  EXPECT_EQ(f.fs.Contents(kSource), "");

  ListingFixture g;
  g.run.options.trunc = true;
  g.fs.AddFile(kSource, Bytes(1000));
  g.fs.FailFile(FsOp::kOpen, kSource, 5);
  EXPECT_EQ(ActOnGame(g, TruncateEntry), 1103);
  EXPECT_EQ(g.fs.Contents(kSource), Bytes(1000));
}

TEST_F(FileOpsTest, MissingFileIsLeftAloneWithoutAWord) {
  for (auto action : {MoveEntry, RemoveEntry, TruncateEntry}) {
    ListingFixture g;
    SwitchFor(g.run, action);
    EXPECT_EQ(ActOnGame(g, action), -1);
    EXPECT_EQ(g.display.lines.size(), 1u);  // the action's own log line only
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
    EXPECT_EQ(g.display.lines,
              (std::vector<std::string>{" DOS error [162] on file [C:\\DL1\\GAME.ZIP] during [OPEN]",
                                        "Existence test failed, kept : GAME.ZIP"}));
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
    EXPECT_EQ(g.display.lines, std::vector<std::string>{c.line});
    // Nothing is deleted, copied or cut.
    EXPECT_EQ(g.fs.Calls(FsOp::kDelete), 0);
    EXPECT_EQ(g.fs.Calls(FsOp::kCreateNew), 0);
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
    EXPECT_EQ(g.display.lines.back(), "Unsafe file name skipped : A\\..\\..\\X");
    EXPECT_EQ(g.fs.Contents("C:\\X"), "keep me");
    EXPECT_EQ(g.run.counters.pendingChanges, 1);
  }
}

}  // namespace
}  // namespace vnt::test
