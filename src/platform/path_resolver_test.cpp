#include "platform/path_resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <map>
#include <string>

#include "support/temp_dir.h"

namespace vnt {
namespace {

using test::TempDir;
using test::WriteFile;

EnvLookup FixedEnvironment(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::string HostPathOf(const PathResolver& resolver, const std::string& dos) {
  std::string host;
  resolver.Resolve(dos, host);
  return host;
}

// A directory last changed long ago, so that what was read of it is trusted.
void SetLongAgo(const std::filesystem::path& dir) {
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), past, 0), 0);
}

// One name in another letter case, and one in two spellings.
void WriteLetterCaseNames(const TempDir& dir) {
  WriteFile(dir / "c/PCB/dir1", "");
  WriteFile(dir / "c/PCB/Both", "");
  WriteFile(dir / "c/PCB/BOTH", "");
}

TEST(PathResolverTest, DrivesSeparatorsAndLetterCase) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteLetterCaseNames(dir);
  WriteFile(dir / "d/files/Game.Zip", "");
  const PathResolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root + "/c"}, {"VNT_DRIVE_D", root + "/d/"}}));
  const struct {
    std::string dos;
    int code;
    std::string host;
  } cases[] = {
      {"C:\\PCB\\DIR1", 0, root + "/c/PCB/dir1"},
      {"c:\\pcb\\Dir1", 0, root + "/c/PCB/dir1"},
      {"C:/PCB/DIR1", 0, root + "/c/PCB/dir1"},
      {"\\PCB\\DIR1", 0, root + "/c/PCB/dir1"},     // the current drive is C:
      {"C:PCB\\DIR1", 0, root + "/c/PCB/dir1"},
      {"C:\\PCB\\Both", 0, root + "/c/PCB/Both"},   // an exact match wins
      {"C:\\PCB\\BOTH", 0, root + "/c/PCB/BOTH"},
      {"C:\\PCB\\DIR1.$$$", 0, root + "/c/PCB/DIR1.$$$"},  // created as spelled
      {"C:\\pcb\\NEW\\X", 0, root + "/c/PCB/NEW/X"},
      {"D:\\FILES\\GAME.ZIP", 0, root + "/d/files/Game.Zip"},
      {"d:\\files\\", 0, root + "/d/files"},
      {"C:\\", 0, root + "/c"},
      {"E:\\FILES\\GAME.ZIP", 3, ""},
      {root + "/C/pcb/DIR1", 0, root + "/c/PCB/dir1"},  // a host path, letter case still found
      {"C:\\PCB\\DIR1.", 0, root + "/c/PCB/dir1"},  // one ending dot is no part of a name
      {"C:\\PCB\\NEW.", 0, root + "/c/PCB/NEW"},
      {"C:\\PCB\\DIR1..", 0, root + "/c/PCB/DIR1.."},
      {"C:\\PCB\\...", 0, root + "/c/PCB/..."},
      // ".." takes a component off and stays at the drive's root, as on DOS.
      {"C:\\..\\PCB\\DIR1", 0, root + "/c/PCB/dir1"},
      {"C:\\PCB\\..\\..\\..\\PCB\\DIR1", 0, root + "/c/PCB/dir1"},
      {"C:\\NEW\\..\\PCB\\DIR1", 0, root + "/c/PCB/dir1"},
      {"\\..\\PCB", 0, root + "/c/PCB"},
      {"C:..\\PCB", 0, root + "/c/PCB"},
      {"..\\A\\..\\B", 0, "../B"},  // a relative name may climb above the working directory
      {std::string("C:\\PCB\\DIR1\0.$$$", 16), 3, ""},  // a NUL would end the name early
  };
  for (const auto& c : cases) {
    std::string host;
    EXPECT_EQ(resolver.Resolve(c.dos, host), c.code) << c.dos;
    if (c.code == 0) {
      EXPECT_EQ(host, c.host) << c.dos;
    }
  }
}

// What a resolution saw of the path it gave: the path's own look serves a caller that
// would look again; where it looked elsewhere, nothing is said.
TEST(PathResolverTest, TellsWhatItsLastLookSawOfThePath) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteFile(dir / "c/PCB/dir1", "");
  WriteFile(dir / "c/PCB/Both", "");
  const PathResolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root + "/c"}}));
  using What = PathResolver::Seen::What;
  const struct {
    const char* dos;
    What what;
  } cases[] = {
      {"C:\\PCB\\Both", What::kThere},         // as spelled
      {"C:\\PCB\\DIR1.$$$", What::kMissing},   // not there, its directory is
      {"C:\\PCB\\DIR1", What::kNotLooked},     // found in another letter case
      {"C:\\pcb\\NEW\\X", What::kNotLooked},  // the directory too
      {"C:\\PCB\\NEW.", What::kNotLooked},      // the name without its dot
      {"C:\\NONE\\X", What::kNotLooked},        // no such directory
      {"C:\\NEW\\..\\PCB\\Both", What::kNotLooked},
  };
  for (const auto& c : cases) {
    std::string host;
    PathResolver::Seen seen;
    seen.what = What::kThere;
    ASSERT_EQ(resolver.Resolve(c.dos, host, &seen), 0) << c.dos;
    EXPECT_EQ(seen.what, c.what) << c.dos;
    if (c.what == What::kThere) {
      struct stat st{};
      ASSERT_EQ(lstat(host.c_str(), &st), 0);
      EXPECT_EQ(seen.st.st_ino, st.st_ino) << c.dos;
    }
  }
}

// What a caller knows of a name spares looks, never what a resolution finds.
TEST(PathResolverTest, HintsSpareLooksButFindTheSame) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteLetterCaseNames(dir);
  const PathResolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root + "/c"}}));
  using Hint = PathResolver::Hint;
  using What = PathResolver::Seen::What;
  // A name to be created is looked for in its directory first: an exact match still wins
  // over the spelling that comes first in byte order ("BOTH").
  for (const char* dos : {"C:\\PCB\\DIR1.$$$", "C:\\PCB\\DIR1", "C:\\PCB\\Both", "C:\\PCB\\BOTH",
                          "C:\\pcb\\NEW\\X", "C:\\NONE\\X", "C:\\PCB\\DIR1."}) {
    std::string plain, toCreate;
    PathResolver::Seen seen;
    ASSERT_EQ(resolver.Resolve(dos, toCreate, &seen, Hint::kToCreate), 0) << dos;
    ASSERT_EQ(resolver.Resolve(dos, plain), 0) << dos;
    EXPECT_EQ(toCreate, plain) << dos;
    EXPECT_EQ(seen.what == What::kMissing, std::string(dos) == "C:\\PCB\\DIR1.$$$") << dos;
  }

  // The look just made at a name serves the next resolution of it that is told so, once.
  const auto inode = [&](const char* dos, Hint hint) {
    std::string host;
    PathResolver::Seen seen;
    EXPECT_EQ(resolver.Resolve(dos, host, &seen, hint), 0);
    EXPECT_EQ(seen.what, What::kThere) << dos;
    return seen.st.st_ino;
  };
  const auto replace = [&] {
    WriteFile(dir / "c/PCB/Both.new", "");
    std::filesystem::rename(dir / "c/PCB/Both.new", dir / "c/PCB/Both");
  };
  const ino_t before = inode("C:\\PCB\\Both", Hint::kNone);
  replace();
  EXPECT_EQ(inode("C:\\PCB\\Both", Hint::kJustSeen), before);
  const ino_t after = inode("C:\\PCB\\Both", Hint::kJustSeen);
  EXPECT_NE(after, before);
  replace();
  inode("C:\\PCB\\BOTH", Hint::kNone);  // another name in between: a fresh look
  const ino_t third = inode("C:\\PCB\\Both", Hint::kJustSeen);
  EXPECT_NE(third, after);

  // What the program created serves, once, until it changes anything.
  struct stat made{};
  made.st_ino = 4242;
  resolver.Created("C:\\PCB\\Both", root + "/c/PCB/Both", made);
  EXPECT_EQ(inode("C:\\PCB\\Both", Hint::kCreatedHere), 4242u);
  EXPECT_EQ(inode("C:\\PCB\\Both", Hint::kCreatedHere), third);
  resolver.Created("C:\\PCB\\Both", root + "/c/PCB/Both", made);
  resolver.Changing(root + "/c/PCB/dir1");
  EXPECT_EQ(inode("C:\\PCB\\Both", Hint::kCreatedHere), third);

  // The path a name is as spelled, without a look.
  std::string host;
  EXPECT_TRUE(resolver.AsSpelled("C:\\pcb\\DIR1", host));
  EXPECT_EQ(host, root + "/c/pcb/DIR1");
  EXPECT_FALSE(resolver.AsSpelled("C:\\PCB\\..\\DIR1", host));
  EXPECT_FALSE(resolver.AsSpelled("Q:\\DIR1", host));
}

TEST(PathResolverTest, EachUnmappedDriveIsNoticedAtItsFirstName) {
  PathResolver resolver(FixedEnvironment({{"VNT_DRIVE_C", "/tmp"}, {"VNT_DRIVE_E", ""}}));
  std::string noticed;
  resolver.OnUnmappedDrive([&](char drive) { noticed += drive; });
  std::string host;
  for (const char* name : {"C:\\A", "d:\\X", "D:\\Y", "\\B", "E:FILE", "REL", "e:\\", "C:\\Z"}) {
    resolver.Resolve(name, host);
  }
  EXPECT_EQ(noticed, "DE");  // an empty value maps nothing either
}

TEST(PathResolverTest, WithoutDriveCTheRootIsTheHostRoot) {
  const PathResolver resolver(FixedEnvironment({}));
  std::string host;
  EXPECT_EQ(resolver.Resolve("\\TMP", host), 0);
  EXPECT_EQ(host, "/tmp");
  EXPECT_EQ(resolver.Resolve("C:\\TMP", host), 3);
  EXPECT_EQ(resolver.Resolve("/TMP", host), 0);
  EXPECT_EQ(host, "/tmp");
}

TEST(PathResolverTest, NamesWithoutADriveAreRelativeToTheWorkingDirectory) {
  TempDir dir;
  WriteFile(dir / "Conf/dir1", "");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  const PathResolver resolver(FixedEnvironment({}));
  std::string host;
  EXPECT_EQ(resolver.Resolve("CONF\\DIR1", host), 0);
  EXPECT_EQ(host, "Conf/dir1");
  EXPECT_EQ(resolver.Resolve("NEWFILE", host), 0);
  EXPECT_EQ(host, "NEWFILE");
  EXPECT_EQ(resolver.Resolve("", host), 0);
  EXPECT_EQ(host, ".");
  ASSERT_EQ(chdir(saved), 0);
}

TEST(PathResolverTest, ChangedDirectoriesAreReadAgain) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteFile(dir / "files/old.zip", "");
  WriteFile(dir / "files/gone.zip", "");
  SetLongAgo(dir / "files");
  const PathResolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root}}));
  const auto resolve = [&](const std::string& dos) { return HostPathOf(resolver, dos); };
  EXPECT_EQ(resolve("C:\\FILES\\OLD.ZIP"), root + "/files/old.zip");
  EXPECT_EQ(resolve("C:\\FILES\\NEW.ZIP"), root + "/files/NEW.ZIP");

  WriteFile(dir / "files/new.zip", "");
  std::filesystem::remove(dir / "files/gone.zip");
  EXPECT_EQ(resolve("C:\\FILES\\NEW.ZIP"), root + "/files/new.zip");
  EXPECT_EQ(resolve("C:\\FILES\\GONE.ZIP"), root + "/files/GONE.ZIP");
  EXPECT_EQ(resolve("C:\\FILES\\OLD.ZIP"), root + "/files/old.zip");

  // A name found missing and asked for again at once: another spelling put there in
  // between is found all the same.
  WriteFile(dir / "PCB/DIR1", "");
  SetLongAgo(dir / "PCB");
  EXPECT_EQ(resolve("C:\\PCB\\DIR1.$$$"), root + "/PCB/DIR1.$$$");
  WriteFile(dir / "PCB/dir1.$$$", "");
  EXPECT_EQ(resolve("C:\\PCB\\DIR1.$$$"), root + "/PCB/dir1.$$$");
}

// The looks around the program's own changes go through the directory it holds open;
// a directory put in its place by another program is still found, and read.
TEST(PathResolverTest, ADirectoryPutInThePlaceOfOneKeptIsReadAgain) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteFile(dir / "files/old.zip", "");
  SetLongAgo(dir / "files");
  const PathResolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root}}));
  const auto resolve = [&](const std::string& dos) { return HostPathOf(resolver, dos); };
  auto create = [&](const std::string& dos) {
    const std::string host = resolve(dos);
    resolver.Changing(host);
    WriteFile(host, "");
    resolver.Changed(host, true);
  };
  create("C:\\FILES\\NEW.ZIP");
  EXPECT_EQ(resolve("C:\\FILES\\NEW.ZIP"), root + "/files/NEW.ZIP");

  std::filesystem::rename(dir / "files", dir / "files.old");
  WriteFile(dir / "files/other.zip", "");
  SetLongAgo(dir / "files");
  create("C:\\FILES\\MORE.ZIP");
  EXPECT_TRUE(std::filesystem::exists(dir / "files/MORE.ZIP"));
  EXPECT_EQ(resolve("C:\\FILES\\OTHER.ZIP"), root + "/files/other.zip");
  EXPECT_EQ(resolve("C:\\FILES\\OLD.ZIP"), root + "/files/OLD.ZIP");
}

}  // namespace
}  // namespace vnt
