// Whole runs on listed files that are not what they seem, or that other programs change
// while they are moved or cut: a file with a second name, a file of that name in the
// off-line directory already, a listed name like a temporary file's, an upload under the
// name in the middle of its move. No file is lost, emptied or replaced.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/board_run.h"
#include "support/fault_run.h"

namespace vnt::test {
namespace {

namespace fs = std::filesystem;

const char* kListing = "C:\\PCB\\DIR1";
const char* kFiles = "C:\\FILES\\ONE\\";

// One area whose expired files go off-line: to D:\OFFLINE\, drive D: standing on
// another file system than the board (the move copies), or to C:\OFFLINE\ (it renames).
struct OfflineBoard : BoardRun {
  explicit OfflineBoard(bool elsewhere = true) {
    area = &board.AddMainArea(kListing, kFiles, "One");
    area->Heading(" Files of area one");
    if (elsewhere) {
      disk.emplace(OtherFileSystem().value());
      env["VNT_DRIVE_D"] = disk->path().string();
      offline = disk->path() / "OFFLINE";
      board.config.extraLines = {"OFFLINE_DIR D:\\OFFLINE\\"};
    } else {
      offline = dir / "OFFLINE";
      board.config.offlineDir = "C:\\OFFLINE\\";
    }
    fs::create_directories(offline);
  }
  void Add(const std::string& name) {
    area->Add({.name = name, .size = 40, .daysOld = 800, .description = "Old one"});
  }
  fs::path Listed(const std::string& name) const { return board.HostPath(kFiles + name); }
  std::vector<std::string> Args(const std::string& action) const {
    return {board.configPath.string(), action};
  }
  EnvVars Env() const {
    EnvVars all = env;
    all["VNT_DRIVE_C"] = dir.path().string();
    all["RETRY_COUNT"] = "1";
    return all;
  }
  // The names in the off-line directory.
  std::set<std::string> OfflineNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(offline)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::optional<TempDir> disk;
  fs::path offline;
  Area* area = nullptr;
};

const char* kNoOtherFileSystem = "no second file system (/dev/shm) here";

bool Traced() { return StraceUnavailable().empty(); }

// A file of the listed file's name off-line already is replaced by no move: an older,
// different file keeps the entry and both files as they are. Only the file's own copy
// (a run stopped before it could delete the source) lets the move end.
TEST(OfflineName, AFileOfThatNameOfflineIsNeverReplaced) {
  if (!OtherFileSystem()) GTEST_SKIP() << kNoOtherFileSystem;
  for (bool elsewhere : {false, true}) {
    for (bool ownCopy : {false, true}) {
      SCOPED_TRACE(std::string(elsewhere ? "another file system" : "the board's file system") +
                   (ownCopy ? ", its own copy" : ", an older file"));
      OfflineBoard b(elsewhere);
      b.Add("OLD.ZIP");
      b.board.Write();
      const std::string bytes = ReadFile(b.Listed("OLD.ZIP"));
      const std::string older = ownCopy ? bytes : "An older OLD.ZIP, sent off-line in 2019\r\n";
      WriteFile(b.offline / "OLD.ZIP", older);
      const std::string listing = b.Text(kListing);

      const ProgramResult r = b.Run({"/MOVE"}, false);
      ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(ReadFile(b.offline / "OLD.ZIP"), older);
      EXPECT_EQ(b.OfflineNames(), std::set<std::string>{"OLD.ZIP"});
      if (ownCopy) {
        EXPECT_FALSE(fs::exists(b.Listed("OLD.ZIP")));
        EXPECT_NE(b.Text(kListing).find("OLD.ZIP            40  OFF-LINE"), std::string::npos);
      } else {
        EXPECT_TRUE(HasLine(r, "Another file of that name is off-line, kept : OLD.ZIP")) << r.out;
        EXPECT_EQ(ReadFile(b.Listed("OLD.ZIP")), bytes);
        EXPECT_EQ(b.Text(kListing), listing);
      }
    }
  }
}

// The copy's temporary file has a name of the run's own, one that no listing holds: a
// listed file whose name ends like a temporary file's is moved whole, however the names
// follow each other, and a file found at the temporary name is left to its owner.
TEST(OfflineName, ListedNamesThatEndLikeTemporaryFilesAreMovedWhole) {
  if (!OtherFileSystem()) GTEST_SKIP() << kNoOtherFileSystem;
  OfflineBoard b;
  for (const char* name : {"CHART.$$$", "CHART", "OLD.ZIP"}) b.Add(name);
  b.board.Write();
  std::map<std::string, std::string> bytes;
  for (const char* name : {"CHART.$$$", "CHART", "OLD.ZIP"}) bytes[name] = ReadFile(b.Listed(name));
  WriteFile(b.offline / ".OLD.ZIP.vnt", "Not the run's\r\n");

  const ProgramResult r = b.Run({"/MOVE"}, false);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const auto& [name, moved] : bytes) {
    EXPECT_EQ(ReadFile(b.offline / name), moved) << name;
    EXPECT_FALSE(fs::exists(b.Listed(name))) << name;
  }
  EXPECT_EQ(ReadFile(b.offline / ".OLD.ZIP.vnt"), "Not the run's\r\n");
  EXPECT_EQ(b.OfflineNames(),
            (std::set<std::string>{"CHART", "CHART.$$$", "OLD.ZIP", ".OLD.ZIP.vnt"}));
}

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// The copy is the source's in all but its place: rights, owner, group and time of the
// last write, given through the copy's own handle; the off-line name is never opened.
TEST(OfflineCopy, KeepsTheRightsOwnerAndTimeOfItsSource) {
  if (!OtherFileSystem()) GTEST_SKIP() << kNoOtherFileSystem;
  OfflineBoard b;
  b.Add("OLD.ZIP");
  b.board.Write();
  const fs::path source = b.Listed("OLD.ZIP");
  const std::string bytes = ReadFile(source);
  ASSERT_EQ(chmod(source.c_str(), 0600), 0);
  ASSERT_EQ(chown(source.c_str(), 1234, 5678), 0) << "the test runs as root";
  const timespec written{1'500'000'000, 123'456'789};
  const timespec times[2] = {written, written};
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  TempDir scratch;
  const fs::path copy = b.offline / "OLD.ZIP";
  const FaultResult r = Traced() ? RunVntTraced({"trace=openat"}, b.Args("/MOVE"), b.dir.path(),
                                                b.Env(), scratch.path())
                                 : RunCommand({VNT_BINARY, b.board.configPath.string(), "/MOVE"},
                                              b.dir.path(), b.Env(), scratch / "out.txt");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadFile(copy), bytes);
  EXPECT_FALSE(fs::exists(source));
  struct stat st {};
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(Nanoseconds(st.st_mtim), Nanoseconds(written));
  for (const std::string& line : SplitLines(r.trace)) {
    EXPECT_EQ(line.find("\"" + copy.string() + "\""), std::string::npos) << line;
  }
}

// Once the copy has its name it may be the only copy there is: a failed sync of the
// off-line directory ends the run with the copy and the source both kept. Beside an
// older file of that name no copy is made at all, and the older file stays whole.
TEST(OfflineCopy, FailedSyncOfTheOfflineDirectoryLosesNoCopy) {
  if (!OtherFileSystem()) GTEST_SKIP() << kNoOtherFileSystem;
  if (!Traced()) GTEST_SKIP() << StraceUnavailable();
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "an older file off-line" : "nothing off-line");
    OfflineBoard b;
    b.Add("OLD.ZIP");
    b.board.Write();
    const std::string bytes = ReadFile(b.Listed("OLD.ZIP"));
    const std::string before = older ? "An older OLD.ZIP\r\n" : bytes;
    if (older) WriteFile(b.offline / "OLD.ZIP", before);
    TempDir scratch;
    const FaultResult r = RunVntTraced({"trace=fsync", "inject=fsync:error=EIO:when=1"},
                                       b.Args("/MOVE"), b.dir.path(), b.Env(), scratch.path());
    if (!older) {
      EXPECT_EQ(r.exitCode, 162) << r.output;
      EXPECT_NE(r.FaultLine("fsync").find(b.offline.string() + ">"), std::string::npos) << r.trace;
    }
    EXPECT_EQ(ReadFile(b.offline / "OLD.ZIP"), before);
    EXPECT_EQ(ReadFile(b.Listed("OLD.ZIP")), bytes);
    EXPECT_EQ(b.OfflineNames(), std::set<std::string>{"OLD.ZIP"});
  }
}

// A node that puts a new upload in the place of the listed file while its copy is made
// off-line: the new file is not the one copied, so it stays, and so does its entry.
TEST(OfflineCopy, ANewUploadUnderTheNameDuringItsMoveIsKept) {
  if (!OtherFileSystem()) GTEST_SKIP() << kNoOtherFileSystem;
  if (!Traced()) GTEST_SKIP() << StraceUnavailable();
  OfflineBoard b;
  b.Add("OLD.ZIP");
  b.board.Write();
  const fs::path source = b.Listed("OLD.ZIP");
  const std::string bytes = ReadFile(source);
  const std::string listing = b.Text(kListing);
  const std::string upload = "A new upload under an old name\r\n";
  TempDir scratch;
  // The run stands still once the copy has its name and its directory is synced.
  const FaultResult r = RunVntStopped(
      {"trace=fsync", "inject=fsync:signal=STOP:when=1"}, b.Args("/MOVE"), b.dir.path(), b.Env(),
      scratch.path(), [&] {
        WriteFile(source.string() + ".part", upload);
        fs::rename(source.string() + ".part", source);
      });
  ASSERT_NE(StoppedAfter(r).find(b.offline.string() + ">"), std::string::npos) << r.trace;
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Changed during its move, kept : OLD.ZIP"), std::string::npos)
      << r.output;
  EXPECT_EQ(ReadFile(source), upload);
  EXPECT_EQ(ReadFile(b.offline / "OLD.ZIP"), bytes);
  EXPECT_EQ(b.Text(kListing), listing);
}

// A cut file would be emptied under every name it has, also outside the board.
TEST(CutFile, AFileWithASecondNameIsNotCut) {
  OfflineBoard b(false);
  b.Add("OLD.ZIP");
  b.board.Write();
  TempDir outside;
  const fs::path source = b.Listed("OLD.ZIP");
  const std::string bytes = ReadFile(source);
  fs::create_hard_link(source, outside / "kept-elsewhere.zip");
  const std::string listing = b.Text(kListing);

  const ProgramResult r = b.Run({"/TRUNC"}, false);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(HasLine(r, "Has other names, kept : OLD.ZIP")) << r.out;
  EXPECT_EQ(ReadFile(source), bytes);
  EXPECT_EQ(ReadFile(outside / "kept-elsewhere.zip"), bytes);
  EXPECT_EQ(b.Text(kListing), listing);
}

// The file is cut through the handle it was looked at by: a second name put in the
// listed file's place after the look (here a name of a file outside the board) is never
// opened, and the file outside keeps its bytes.
TEST(CutFile, WhatIsCutIsTheFileThatWasLookedAt) {
  if (!Traced()) GTEST_SKIP() << StraceUnavailable();
  OfflineBoard b(false);
  b.Add("OLD.ZIP");
  b.board.Write();
  TempDir outside;
  const fs::path source = b.Listed("OLD.ZIP");
  const fs::path kept = outside / "kept-elsewhere.zip";
  WriteFile(kept, "A file outside the board\r\n");
  TempDir scratch;
  // The run stands still after its first open of the listed file.
  const FaultResult r = RunVntStopped(
      {"trace=openat", "inject=openat:signal=STOP:when=1"}, b.Args("/TRUNC"),
      b.dir.path(), b.Env(), scratch.path(),
      [&] {
        fs::create_hard_link(kept, source.string() + ".link");
        fs::rename(source.string() + ".link", source);
      },
      {source});
  ASSERT_NE(StoppedAfter(r).find(source.string()), std::string::npos) << r.trace;
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(ReadFile(kept), "A file outside the board\r\n");
  EXPECT_EQ(ReadFile(source), "A file outside the board\r\n");
}

}  // namespace
}  // namespace vnt::test
