#include "platform/host_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vnt {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A board on drive C: inside a temporary directory.
struct Board {
  Board()
      : fs([this](const std::string& name) -> std::optional<std::string> {
          if (name == "VNT_DRIVE_C") return dir.path().string();
          return std::nullopt;
        }) {}
  TempDir dir;
  HostFileSystem fs;
};

TEST(HostFileSystemTest, OnlyRegularFilesOpenAndNewFilesAreMadeWhereNothingStands) {
  Board b;
  WriteFile(b.dir / "FILE", "data");
  WriteFile(b.dir / "OUTSIDE", "keep");
  std::filesystem::create_symlink(b.dir / "OUTSIDE", b.dir / "LINK");
  std::filesystem::create_symlink(b.dir / "NOWHERE", b.dir / "DANGLING");
  std::filesystem::create_directory(b.dir / "DIR");
  ASSERT_EQ(mkfifo((b.dir / "PIPE").c_str(), 0644), 0);
  const struct {
    const char* name;
    FileKind kind;
    int open;        // Open for reading and writing
    int openNoLink;  // the same with kOpenNoLink
    int createNew;
  } cases[] = {
      {"C:\\FILE", FileKind::kRegular, 0, 0, 5},
      {"C:\\LINK", FileKind::kLink, 0, 5, 5},
      {"C:\\DANGLING", FileKind::kLink, 2, 5, 5},
      {"C:\\DIR", FileKind::kDirectory, 5, 5, 5},
      {"C:\\PIPE", FileKind::kOther, 5, 5, 5},
      {"/dev/zero", FileKind::kOther, 5, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileIdentity identity;
    ASSERT_EQ(b.fs.Identify(c.name, identity), 0);
    EXPECT_EQ(identity.kind, c.kind);
    DosHandle h = kNoHandle;
    EXPECT_EQ(b.fs.Open(c.name, 2, h), c.open);
    if (h != kNoHandle) b.fs.Close(h);
    EXPECT_EQ(b.fs.Open(c.name, 2 | kOpenNoLink, h), c.openNoLink);
    if (h != kNoHandle) b.fs.Close(h);
    EXPECT_EQ(b.fs.CreateNew(c.name, h), c.createNew);
    // What an open saw is the file the name stands for.
    std::optional<FileIdentity> seen;
    EXPECT_EQ(b.fs.OpenIdentified(c.name, 0, h, seen), c.open);
    EXPECT_EQ(seen.has_value(), h != kNoHandle);
    if (h != kNoHandle && seen) {
      ASSERT_EQ(b.fs.IdentifyName(c.name, identity), 0);
      EXPECT_TRUE(seen->SameFile(identity));
      EXPECT_EQ(seen->size, 4);
      b.fs.Close(h);
    }
  }
  EXPECT_EQ(ReadFile(b.dir / "OUTSIDE"), "keep");
  EXPECT_FALSE(std::filesystem::exists(b.dir / "NOWHERE"));

  // One file under two names is one identity; a deleted link leaves what it named.
  FileIdentity file, second, opened;
  std::filesystem::create_hard_link(b.dir / "FILE", b.dir / "SECOND");
  ASSERT_EQ(b.fs.Identify("C:\\FILE", file), 0);
  ASSERT_EQ(b.fs.Identify("c:\\.\\second", second), 0);
  EXPECT_TRUE(file.SameFile(second));
  DosHandle h = kNoHandle;
  ASSERT_EQ(b.fs.CreateNew("C:\\NEW", h), 0);
  ASSERT_EQ(b.fs.IdentifyHandle(h, opened), 0);
  EXPECT_FALSE(opened.SameFile(file));
  b.fs.Close(h);
  EXPECT_EQ(b.fs.Identify("C:\\MISSING", file), 2);
  EXPECT_EQ(b.fs.Delete("C:\\LINK"), 0);
  EXPECT_EQ(ReadFile(b.dir / "OUTSIDE"), "keep");
}

// Whether a file could be made beside a name is asked of the directory, which keeps its
// entries and its time; the name shown for a message goes as far as the path is there.
TEST(HostFileSystemTest, MayCreateBesideChangesNothingAndShownPathsReachTheHost) {
  Board b;
  const std::filesystem::path area = b.dir.path() / "Area";
  std::filesystem::create_directories(area);
  WriteFile(area / "FILE", "x");
  struct stat before{};
  ASSERT_EQ(stat(area.c_str(), &before), 0);
  EXPECT_EQ(b.fs.MayCreateBeside("C:\\AREA\\DIR1.$$$"), 0);
  EXPECT_EQ(b.fs.MayCreateBeside("C:\\NOPE\\DIR1.$$$"), 3);
  EXPECT_EQ(b.fs.MayCreateBeside("D:\\DIR1.$$$"), 3);
  EXPECT_EQ(b.fs.MayCreateBeside("C:\\AREA\\FILE\\X"), 3);  // a file is no directory
  struct stat after{};
  ASSERT_EQ(stat(area.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  if (std::system(("chattr +i '" + area.string() + "' 2>/dev/null").c_str()) == 0) {
    EXPECT_EQ(b.fs.MayCreateBeside("C:\\AREA\\DIR1.$$$"), 5);
    (void)!std::system(("chattr -i '" + area.string() + "'").c_str());
  }

  const std::string root = b.dir.path().string();
  EXPECT_EQ(b.fs.ShownPath("C:\\area\\file"), root + "/Area/FILE");
  EXPECT_EQ(b.fs.ShownPath("C:\\AREA\\NEW\\OLD.ZIP"), root + "/Area/NEW/OLD.ZIP");
  EXPECT_EQ(b.fs.ShownPath("C:\\NOPE\\DEEP\\OLD.ZIP"), root + "/NOPE/DEEP/OLD.ZIP");
  EXPECT_EQ(b.fs.ShownPath("D:\\X"), "");
  const std::string relative = b.fs.ShownPath("SUPPROT");
  EXPECT_TRUE(relative.starts_with('/') && relative.ends_with("/SUPPROT")) << relative;
}

// The free space of the file system that holds a directory, as statvfs gives it to the
// process, and its device, asked by a DOS name with or without its last "\\".
TEST(HostFileSystemTest, FreeSpaceIsAskedOfTheDirectorysFileSystem) {
  Board b;
  std::filesystem::create_directories(b.dir.path() / "Area");
  WriteFile(b.dir.path() / "Area" / "FILE", "x");
  const std::filesystem::space_info space = std::filesystem::space(b.dir.path());
  struct stat st{};
  ASSERT_EQ(stat(b.dir.path().c_str(), &st), 0);
  for (const char* dir : {"C:\\AREA", "c:\\area\\", "C:\\"}) {
    int64_t bytes = -1;
    uint64_t device = 0;
    EXPECT_EQ(b.fs.FreeSpace(dir, bytes, device), 0) << dir;
    EXPECT_EQ(device, st.st_dev) << dir;
    // Other processes write meanwhile: near enough is the same file system.
    EXPECT_NEAR(static_cast<double>(bytes), static_cast<double>(space.available), 64e6) << dir;
  }
  int64_t bytes = -1;
  uint64_t device = 0;
  EXPECT_EQ(b.fs.FreeSpace("C:\\NOPE", bytes, device), 3);
  EXPECT_EQ(b.fs.FreeSpace("C:\\AREA\\FILE", bytes, device), 3);  // a file is no directory
  EXPECT_EQ(b.fs.FreeSpace("D:\\", bytes, device), 3);
}

TEST(HostFileSystemTest, ErrnoBecomesDosCodes) {
  const std::map<int, int> cases = {
      {ENOENT, 2},   {ENOTDIR, 3}, {EACCES, 5},   {EPERM, 5},   {EISDIR, 5},  {EMFILE, 4},
      {ENFILE, 4},   {EBADF, 6},   {EBUSY, 32},   {ETXTBSY, 32}, {EAGAIN, 32}, {EROFS, 150},
      {ENXIO, 152},  {ENODEV, 152}, {EIO, 162},   {ENOSPC, 101}, {EDQUOT, 101}, {EXDEV, 17},
  };
  for (const auto& [err, code] : cases) EXPECT_EQ(DosCodeFromErrno(err), code) << "errno " << err;
}

TEST(HostFileSystemTest, OpenResults) {
  Board b;
  WriteFile(b.dir / "PCB/dir1", "text");
  std::filesystem::create_directories(b.dir / "PCB/sub");
  const struct {
    const char* name;
    int access;
    int code;
  } cases[] = {
      {"C:\\PCB\\DIR1", 0, 0}, {"C:\\PCB\\DIR1", 2, 0}, {"C:\\PCB\\NONE", 0, 2},
      {"C:\\NODIR\\DIR1", 0, 3}, {"C:\\PCB\\DIR1\\X", 0, 3}, {"C:\\PCB\\SUB", 0, 5},
      {"Q:\\PCB\\DIR1", 0, 3}, {"C:\\PCB\\DIR1", 7, 12},
  };
  for (const auto& c : cases) {
    DosHandle h = 12345;
    EXPECT_EQ(b.fs.Open(c.name, c.access, h), c.code) << c.name << " access " << c.access;
    if (c.code == 0) {
      EXPECT_GE(h, 0);
      EXPECT_NE(fcntl(h, F_GETFD) & FD_CLOEXEC, 0);
      EXPECT_EQ(b.fs.Close(h), 0);
    } else {
      EXPECT_EQ(h, kNoHandle) << c.name;
    }
  }
}

TEST(HostFileSystemTest, CreateWriteSeekReadAndCut) {
  Board b;
  std::filesystem::create_directories(b.dir / "pcb");
  DosHandle h;
  ASSERT_EQ(b.fs.CreateNew("C:\\PCB\\DIR1.$$$", h), 0);
  size_t n = 0;
  EXPECT_EQ(b.fs.Write(h, "hello world", 11, n), 0);
  EXPECT_EQ(n, 11u);
  int64_t pos = -1;
  EXPECT_EQ(b.fs.Seek(h, -5, 2, pos), 0);
  EXPECT_EQ(pos, 6);
  char buffer[16];
  EXPECT_EQ(b.fs.Read(h, buffer, sizeof buffer, n), 0);
  EXPECT_EQ(std::string(buffer, n), "world");
  EXPECT_EQ(b.fs.Read(h, buffer, sizeof buffer, n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(b.fs.Seek(h, 5, 0, pos), 0);
  EXPECT_EQ(b.fs.SetLengthHere(h), 0);
  EXPECT_EQ(b.fs.Sync(h), 0);
  EXPECT_EQ(b.fs.Close(h), 0);
  EXPECT_EQ(ReadFile(b.dir / "pcb/DIR1.$$$"), "hello");

  EXPECT_EQ(b.fs.CreateNew("C:\\PCB\\DIR1.$$$", h), 5);  // the name is taken
  EXPECT_EQ(b.fs.CreateNew("C:\\NODIR\\X", h), 3);
  EXPECT_EQ(b.fs.Close(h), 6);
}

// An unnamed file lives in memory and in no directory; it is opened again with a position
// of its own, and nothing else is: a board file's handle never becomes a path to reopen.
TEST(HostFileSystemTest, UnnamedFilesAreOpenedAgainAndNothingElseIs) {
  Board b;
  DosHandle file = kNoHandle, again = kNoHandle;
  ASSERT_EQ(b.fs.CreateUnnamed(file), 0);
  size_t n = 0;
  ASSERT_EQ(b.fs.Write(file, "new text", 8, n), 0);
  ASSERT_EQ(b.fs.ReopenUnnamed(file, again), 0);
  char buffer[16];
  ASSERT_EQ(b.fs.Read(again, buffer, sizeof buffer, n), 0);
  EXPECT_EQ(std::string(buffer, n), "new text");
  EXPECT_EQ(b.fs.Close(again), 0);
  EXPECT_EQ(b.fs.Close(file), 0);
  EXPECT_TRUE(std::filesystem::is_empty(b.dir.path()));

  WriteFile(b.dir / "DIR1", "old text");
  DosHandle board = kNoHandle;
  ASSERT_EQ(b.fs.Open("C:\\DIR1", 0, board), 0);
  EXPECT_EQ(b.fs.ReopenUnnamed(board, again), 5);
  EXPECT_EQ(b.fs.Close(board), 0);
  EXPECT_EQ(b.fs.ReopenUnnamed(board, again), 6);
}

TEST(HostFileSystemTest, WriteOnAFullDiskIsDiskFull) {
  HostFileSystem fs;
  const DosHandle h = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(h, 0);
  size_t n = 99;
  EXPECT_EQ(fs.Write(h, "x", 1, n), 101);
  EXPECT_EQ(n, 0u);
  fs.Close(h);
}

// A rewritten listing replaces the old one for the board's nodes too: a run as root
// must not leave a listing that the board's own user can no longer write.
TEST(HostFileSystemTest, ReplaceKeepsTheOwnerAndRightsOfTheFileItReplaces) {
  Board b;
  WriteFile(b.dir / "dir1", "old");
  WriteFile(b.dir / "dir1.$$$", "new");
  ASSERT_EQ(chmod((b.dir / "dir1").c_str(), 0664), 0);
  ASSERT_EQ(chmod((b.dir / "dir1.$$$").c_str(), 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((b.dir / "dir1").c_str(), 1234, 5678), 0);
  }
  EXPECT_EQ(b.fs.Replace("C:\\DIR1.$$$", "C:\\DIR1"), 0);
  struct stat st{};
  ASSERT_EQ(stat((b.dir / "dir1").c_str(), &st), 0);
  EXPECT_EQ(ReadFile(b.dir / "dir1"), "new");
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }

  // The same for a new text this run has just created.
  WriteFile(b.dir / "dir2", "old");
  ASSERT_EQ(chmod((b.dir / "dir2").c_str(), 0604), 0);
  DosHandle h = kNoHandle;
  ASSERT_EQ(b.fs.CreateNew("C:\\DIR2.$$$", h), 0);
  b.fs.Close(h);
  EXPECT_EQ(b.fs.Replace("C:\\DIR2.$$$", "C:\\DIR2"), 0);
  ASSERT_EQ(stat((b.dir / "dir2").c_str(), &st), 0);
  EXPECT_EQ(ReadFile(b.dir / "dir2"), "");
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST(HostFileSystemTest, RenameReplaceLinkDelete) {
  Board b;
  WriteFile(b.dir / "a", "A");
  WriteFile(b.dir / "b", "B");
  EXPECT_EQ(b.fs.Rename("C:\\A", "C:\\B"), 5);  // DOS rename never replaces
  EXPECT_EQ(ReadFile(b.dir / "a"), "A");
  EXPECT_EQ(ReadFile(b.dir / "b"), "B");
  EXPECT_EQ(b.fs.Rename("C:\\NONE", "C:\\C"), 2);
  EXPECT_EQ(b.fs.Rename("C:\\A", "C:\\NODIR\\A"), 3);
  EXPECT_EQ(b.fs.Rename("C:\\A", "C:\\C"), 0);
  EXPECT_EQ(ReadFile(b.dir / "C"), "A");

  EXPECT_EQ(b.fs.Replace("C:\\C", "C:\\B"), 0);
  EXPECT_EQ(ReadFile(b.dir / "b"), "A");
  EXPECT_FALSE(std::filesystem::exists(b.dir / "C"));

  EXPECT_EQ(b.fs.Link("C:\\B", "C:\\B.BAK"), 0);
  EXPECT_EQ(ReadFile(b.dir / "B.BAK"), "A");
  EXPECT_EQ(b.fs.Link("C:\\B", "C:\\B.BAK"), 5);
  EXPECT_EQ(b.fs.SyncDirectoryOf("C:\\B.BAK"), 0);

  EXPECT_EQ(b.fs.Delete("C:\\B"), 0);
  EXPECT_EQ(b.fs.Delete("C:\\B"), 2);
  EXPECT_EQ(b.fs.Delete("C:\\NODIR\\B"), 3);
  std::filesystem::create_directories(b.dir / "sub");
  EXPECT_EQ(b.fs.Delete("C:\\SUB"), 5);
  EXPECT_EQ(ReadFile(b.dir / "B.BAK"), "A");
}

TEST(HostFileSystemTest, RenameAcrossFileSystemsIsAcrossDrives) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  Board b;
  TempDir other;  // usually on the same file system; /dev/shm is not
  const std::string shm = "/dev/shm/vnt-test-" + std::to_string(getpid());
  WriteFile(b.dir / "a", "A");
  struct stat here{}, there{};
  stat(b.dir.path().c_str(), &here);
  stat("/dev/shm", &there);
  if (here.st_dev == there.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";
  EXPECT_EQ(b.fs.Rename("C:\\A", shm), 17);
  EXPECT_EQ(b.fs.Replace("C:\\A", shm), 17);
  EXPECT_EQ(b.fs.Link("C:\\A", shm), 1);
  EXPECT_EQ(ReadFile(b.dir / "a"), "A");
}

TEST(HostFileSystemTest, FindFollowsDosRules) {
  Board b;
  for (const char* name : {"files/game.zip", "files/README", "files/Read.me", "files/file.txt",
                           "files/file1.txt", "files/.hidden", "files/sub/x"}) {
    WriteFile(b.dir / name, "");
  }
  using Names = std::vector<std::string>;
  const struct {
    const char* pattern;
    int attributes;
    int code;
    Names names;
  } cases[] = {
      {"C:\\FILES\\*.*", 0, 0, {"FILE.TXT", "FILE1.TXT", "GAME.ZIP", "READ.ME", "README"}},
      {"C:\\FILES\\*.*", kAttrDirectory, 0, {"FILE.TXT", "FILE1.TXT", "GAME.ZIP", "READ.ME", "README", "SUB"}},
      {"C:\\FILES\\*.*", kAttrHidden, 0, {".HIDDEN", "FILE.TXT", "FILE1.TXT", "GAME.ZIP", "READ.ME", "README"}},
      {"C:\\FILES\\*", 0, 0, {"README"}},
      {"C:\\FILES\\FILE?.TXT", 0, 0, {"FILE.TXT", "FILE1.TXT"}},
      {"C:\\FILES\\*.TXT", 0, 0, {"FILE.TXT", "FILE1.TXT"}},
      {"c:\\files\\game.zip", 63, 0, {"GAME.ZIP"}},
      {"C:\\FILES\\SUB", 63, 0, {"SUB"}},
      {"C:\\FILES\\SUB", 0, 2, {}},
      {"C:\\FILES\\NONE.ZIP", 63, 2, {}},
      {"C:\\FILES\\*.EXE", 63, 18, {}},
      {"C:\\NODIR\\*.*", 63, 3, {}},
      {"Q:\\*.*", 63, 3, {}},
  };
  for (const auto& c : cases) {
    Names names = {"stale"};
    EXPECT_EQ(b.fs.Find(c.pattern, c.attributes, names), c.code) << c.pattern << " mask " << c.attributes;
    EXPECT_EQ(names, c.names) << c.pattern << " mask " << c.attributes;
  }
}

TEST(HostFileSystemTest, WildcardMatching) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},    {"*.*", "A.B", true},         {"*", "README", true},
      {"*", "A.B", false},        {"*.ZIP", "game.zip", true},  {"G*.ZIP", "GAME.ZIP", true},
      {"G*X.ZIP", "GAME.ZIP", true},  // the rest of a part after "*" is not looked at
      {"FILE?.TXT", "FILE.TXT", true}, {"FILE?.TXT", "FILE12.TXT", false},
      {"?.?", "A", true},         {"GAME.ZIP", "GAME.ZIP", true}, {"GAME.ZIP", "GAME.ZIPX", false},
      {"GAME", "GAME.ZIP", false}, {"*.", "README", true},      {"*.", "A.B", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(HostFileSystemTest, FileTimesPackedAndPrecise) {
  Board b;
  DosHandle h;
  ASSERT_EQ(b.fs.CreateNew("C:\\STAMPED", h), 0);
  // 1994-09-05 13:45:30 local time, as DOS packs it.
  const uint16_t time = (13 << 11) | (45 << 5) | 15;
  const uint16_t date = ((1994 - 1980) << 9) | (9 << 5) | 5;
  EXPECT_EQ(b.fs.SetFileTime(h, DosFileTime{time, date, -1}), 0);
  DosFileTime got;
  EXPECT_EQ(b.fs.GetFileTime(h, got), 0);
  EXPECT_EQ(got.time, time);
  EXPECT_EQ(got.date, date);

  const int64_t precise = 1700000000123456789;
  EXPECT_EQ(b.fs.SetFileTime(h, DosFileTime{0, 0, precise}), 0);
  EXPECT_EQ(b.fs.GetFileTime(h, got), 0);
  EXPECT_EQ(got.hostNs, precise);
  b.fs.Close(h);
  struct stat st{};
  stat((b.dir / "STAMPED").c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

TEST(HostFileSystemTest, CopyRangeCopiesFromTheCurrentPositions) {
  Board b;
  WriteFile(b.dir / "src", "0123456789");
  DosHandle in, out;
  ASSERT_EQ(b.fs.Open("C:\\SRC", 0, in), 0);
  ASSERT_EQ(b.fs.CreateNew("C:\\DST", out), 0);
  int64_t pos;
  b.fs.Seek(in, 2, 0, pos);
  size_t copied = 0, total = 0;
  int code;
  while ((code = b.fs.CopyRange(in, out, 100, copied)) == 0 && copied > 0) total += copied;
  if (code == 1) GTEST_SKIP() << "no kernel copy here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(total, 8u);
  b.fs.Close(in);
  b.fs.Close(out);
  EXPECT_EQ(ReadFile(b.dir / "DST"), "23456789");
}

// The directory's time set on, as the clock moves it for a change made a moment later.
void TouchDirectory(const std::filesystem::path& dir, time_t seconds) {
  const timespec at[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), at, 0), 0);
}

TEST(HostFileSystemTest, LetterCaseFollowsTheProgramsOwnChangesAndThoseOfOthers) {
  Board b;
  const std::string files = (b.dir / "files").string();
  WriteFile(b.dir / "files/old.zip", "");
  WriteFile(b.dir / "files/both.txt", "lower");
  WriteFile(b.dir / "files/Both.txt", "mixed");
  TouchDirectory(b.dir / "files", 1000000000);
  auto host = [&](const std::string& dos) { return b.fs.ShownPath(dos); };
  EXPECT_EQ(host("C:\\FILES\\OLD.ZIP"), files + "/old.zip");

  // The program's own changes.
  ASSERT_EQ(b.fs.Rename("C:\\FILES\\OLD.ZIP", "C:\\FILES\\kept.zip"), 0);
  EXPECT_EQ(host("C:\\FILES\\KEPT.ZIP"), files + "/kept.zip");
  EXPECT_EQ(host("C:\\FILES\\OLD.ZIP"), files + "/OLD.ZIP");
  DosHandle h = kNoHandle;
  ASSERT_EQ(b.fs.CreateNew("C:\\FILES\\new.zip", h), 0);
  b.fs.Close(h);
  EXPECT_EQ(host("C:\\FILES\\NEW.ZIP"), files + "/new.zip");
  ASSERT_EQ(b.fs.Delete("C:\\FILES\\NEW.ZIP"), 0);
  EXPECT_FALSE(std::filesystem::exists(b.dir / "files/new.zip"));
  EXPECT_EQ(host("C:\\FILES\\NEW.ZIP"), files + "/NEW.ZIP");
  // Of two spellings the first in byte order is found; once it is gone, the other.
  EXPECT_EQ(host("C:\\FILES\\BOTH.TXT"), files + "/Both.txt");
  ASSERT_EQ(b.fs.Delete("C:\\FILES\\BOTH.TXT"), 0);
  EXPECT_EQ(ReadFile(b.dir / "files/both.txt"), "lower");
  EXPECT_EQ(host("C:\\FILES\\BOTH.TXT"), files + "/both.txt");

  // Another program's changes, made after the program's own.
  WriteFile(b.dir / "files/other.zip", "");
  std::filesystem::rename(b.dir / "files/kept.zip", b.dir / "files/KEPT.zip");
  TouchDirectory(b.dir / "files", 1000000100);
  EXPECT_EQ(host("C:\\FILES\\OTHER.ZIP"), files + "/other.zip");
  EXPECT_EQ(host("C:\\FILES\\KEPT.ZIP"), files + "/KEPT.zip");
}

size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A directory's sync is made through a descriptor of its own, closed at once: a board
// of thousands of listings uses no descriptors up. A missing directory is told.
TEST(HostFileSystemTest, DirectorySyncsLeaveNoDescriptorOpen) {
  Board b;
  WriteFile(b.dir / "PCB/DIR1", "text");
  // The directories that the name is found through are held from its first look on.
  FileIdentity seen;
  ASSERT_EQ(b.fs.Identify("C:\\PCB\\DIR1", seen), 0);
  const size_t openBefore = OpenDescriptors();
  for (int k = 0; k < 2000; ++k) ASSERT_EQ(b.fs.SyncDirectoryOf("C:\\PCB\\DIR1"), 0) << k;
  EXPECT_EQ(OpenDescriptors(), openBefore);
  EXPECT_EQ(b.fs.SyncDirectoryOf("C:\\NONE\\DIR1"), 3);
}

// A file made in a directory that was found before and has since been taken away is
// made in the directory that now stands at its name, or fails as a path not found.
TEST(HostFileSystemTest, ANewFileGoesWhereItsDirectoryStandsNow) {
  Board b;
  WriteFile(b.dir / "PCB/DIR1", "text");
  DosHandle h = kNoHandle;
  ASSERT_EQ(b.fs.Open("C:\\PCB\\DIR1", 0, h), 0);
  b.fs.Close(h);
  std::filesystem::remove_all(b.dir / "PCB");
  EXPECT_EQ(b.fs.CreateNew("C:\\PCB\\DIR1.$$$", h), 3);
  std::filesystem::create_directory(b.dir / "PCB");
  ASSERT_EQ(b.fs.CreateNew("C:\\PCB\\DIR1.$$$", h), 0);
  b.fs.Close(h);
  EXPECT_TRUE(std::filesystem::exists(b.dir / "PCB/DIR1.$$$"));
}

// The run's lock belongs to the open file: a second file system in the same process
// is refused like another process, and the lock goes when its holder does.
TEST(HostFileSystemTest, RunLockIsExclusiveAndGoesWithItsHolder) {
  TempDir dir;
  WriteFile(dir / "PCB/PCBOARD.DAT", "0\r\n");
  const EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "VNT_DRIVE_C") return dir.path().string();
    return std::nullopt;
  };
  HostFileSystem other(env);
  EXPECT_EQ(other.LockedByOthers("C:\\PCB\\PCBOARD.DAT", kNoHandle), 0);
  // Asked through a handle opened before the lock was taken, the same answers.
  DosHandle opened = kNoHandle;
  ASSERT_EQ(other.Open("C:\\PCB\\PCBOARD.DAT", 0, opened), 0);
  EXPECT_EQ(other.LockedByOthers("C:\\PCB\\PCBOARD.DAT", opened), 0);
  {
    HostFileSystem holder(env);
    EXPECT_EQ(holder.HoldRunLock("C:\\PCB\\PCBOARD.DAT"), 0);
    // The run's own reads and closes of the file keep the lock.
    DosHandle handle = kNoHandle;
    ASSERT_EQ(holder.Open("C:\\PCB\\PCBOARD.DAT", 0, handle), 0);
    holder.Close(handle);
    EXPECT_EQ(other.HoldRunLock("c:\\pcb\\pcboard.dat"), kLockViolation);
    EXPECT_EQ(other.LockedByOthers("C:\\PCB\\PCBOARD.DAT", kNoHandle), kLockViolation);
    EXPECT_EQ(other.LockedByOthers("C:\\PCB\\PCBOARD.DAT", opened), kLockViolation);
  }
  EXPECT_EQ(other.LockedByOthers("C:\\PCB\\PCBOARD.DAT", opened), 0);
  other.Close(opened);
  EXPECT_EQ(other.HoldRunLock("C:\\PCB\\PCBOARD.DAT"), 0);
  EXPECT_EQ(other.HoldRunLock("C:\\PCB\\MISSING.DAT"), 2);
  EXPECT_EQ(other.LockedByOthers("C:\\PCB\\MISSING.DAT", kNoHandle), 2);
}

TEST(HostFileSystemTest, IdentityTellsAReplacedFileFromAGrownOne) {
  Board board;
  WriteFile(board.dir / "DIR1", "one\r\n");
  DosHandle handle = kNoHandle;
  ASSERT_EQ(board.fs.Open("C:\\DIR1", 0, handle), 0);
  FileIdentity opened, named;
  ASSERT_EQ(board.fs.IdentifyHandle(handle, opened), 0);
  EXPECT_EQ(opened.size, 5);
  {
    const int fd = open((board.dir / "DIR1").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "two\r\n", 5), 5);
    close(fd);
  }
  ASSERT_EQ(board.fs.IdentifyName("C:\\dir1", named), 0);
  EXPECT_TRUE(named.SameFile(opened));
  EXPECT_EQ(named.size, 10);
  WriteFile(board.dir / "DIR1.NEW", "other\r\n");
  std::filesystem::rename(board.dir / "DIR1.NEW", board.dir / "DIR1");
  ASSERT_EQ(board.fs.IdentifyName("C:\\DIR1", named), 0);
  EXPECT_FALSE(named.SameFile(opened));
  EXPECT_EQ(board.fs.IdentifyName("C:\\NONE", named), 2);
  board.fs.Close(handle);
}

}  // namespace
}  // namespace vnt
